#include "album/devicelink/AgentRun.h"

#include "album/devicelink/Process.h"
#include "platform/NotificationReceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <memory>

namespace {

std::function<qint64()>& Clock() {
  static std::function<qint64()> clock;
  return clock;
}

QString LastErrorLine(const QByteArray& err) {
  const QList<QByteArray> lines = err.split('\n');
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    QString line = QString::fromLocal8Bit(lines[i]).trimmed();
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1String("Navdrop: "))) line = line.mid(9);
    return line;
  }
  return {};
}

}  // namespace

void SetAgentClock(std::function<qint64()> clock) {
  Clock() = std::move(clock);
}

qint64 AgentClockNow() {
  if (Clock()) return Clock()();
  static QElapsedTimer steady = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return steady.elapsed();
}

platform::NotificationReceiver* AlbumNotifications() {
  static QPointer<platform::NotificationReceiver> receiver;
  static bool tried = false;
  if (!receiver && QCoreApplication::instance() && !tried) {
    tried = true;
    // Owned by the application: gone with it, never after it.
    auto* r = new platform::NotificationReceiver(QCoreApplication::instance());
    if (r->ListenUnique(QStringLiteral("odyssa")))
      receiver = r;
    else
      delete r;
  }
  return receiver;
}

quint32 NextAgentSession() {
  static quint32 session = 0;
  return ++session;
}

TAgentResult RunAgent(const QString& program, const QStringList& arguments, quint32 session,
                      const TAgentHooks& hooks) {
  TAgentResult r;
  qint64 lastSign = AgentClockNow();
  QMetaObject::Connection link;
  platform::NotificationReceiver* receiver = session ? AlbumNotifications() : nullptr;
  r.listened = receiver != nullptr;
  if (receiver)
    link = QObject::connect(receiver, &platform::NotificationReceiver::Received,
                            [&](quint32 dwData, const QByteArray& text) {
                              // A notification of an earlier run (ended by the watchdog) is
                              // not this run's.
                              if (dwData != session) return;
                              const QString t = QString::fromLatin1(text);
                              r.notifications.append(t);
                              lastSign = AgentClockNow();
                              if (hooks.notification) hooks.notification(t);
                            });
  struct Disconnect {
    QMetaObject::Connection& c;
    ~Disconnect() { QObject::disconnect(c); }
  } disconnect{link};

  TProcess p;
  p.ApplicationName = program;
  p.Arguments = arguments;
  p.SetOptions(poUsePipes | poNewConsole);
  p.ShowWindow = swoHIDE;
  try {
    p.Execute();
  } catch (const EProcessError& e) {
    r.startError = QString::fromLocal8Bit(e.what());
    return r;
  }
  r.started = true;
  // Both pipes are read all the time, so the agent never blocks on a full pipe.
  const auto drain = [&] {
    const QByteArray out = p.OutPut()->ReadAvailable();
    const QByteArray err = p.StdErr()->ReadAvailable();
    if (!out.isEmpty() || !err.isEmpty()) lastSign = AgentClockNow();
    r.out += out;
    r.err += err;
    if (hooks.output && !out.isEmpty()) hooks.output(out);
    if (hooks.output && !err.isEmpty()) hooks.output(err);
  };
  while (p.Running()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    p.Child().waitForFinished(30);
    drain();
    if (AgentClockNow() - lastSign > qint64(kAgentSilenceLimitS) * 1000 && p.Running()) {
      p.Terminate(kWatchdogExitCode);
      r.watchdog = true;
      break;
    }
  }
  drain();
  // Notifications sent just before the end are still queued.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  r.exitCode = p.ExitStatus();
  r.crashed = !r.watchdog && p.Child().exitStatus() == QProcess::CrashExit;
  return r;
}

TAgentVerdict JudgeNavdropRun(const TAgentResult& run, bool resultFileExists) {
  const auto no = [](const QString& reason) { return TAgentVerdict{false, reason}; };
  if (!run.started) return no(QStringLiteral("Navdrop could not be started: ") + run.startError);
  if (run.watchdog)
    return no(QStringLiteral("Navdrop gave no sign of life for %1 s and was ended")
                  .arg(kAgentSilenceLimitS));
  const QString said = LastErrorLine(run.err);
  if (run.crashed)
    return no(QStringLiteral("Navdrop ended abnormally") +
              (said.isEmpty() ? QString() : QStringLiteral(": ") + said));
  // Without a notification channel only the exit status and the file can tell.
  const bool completed =
      !run.listened || run.notifications.contains(QStringLiteral("Transfer completed"));
  if (run.exitCode == 0 && completed && resultFileExists) return {true, {}};
  if (!said.isEmpty()) return no(said);
  if (run.notifications.contains(QStringLiteral("Transfer completed (error)")))
    return no(QStringLiteral("The transfer failed"));
  if (run.exitCode != 0)
    return no(QStringLiteral("Navdrop ended with exit status %1").arg(run.exitCode));
  if (!completed) return no(QStringLiteral("Navdrop did not report the end of the transfer"));
  return no(QStringLiteral("Navdrop wrote no result file"));
}
