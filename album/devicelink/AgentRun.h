#pragma once
// One run of a device agent (the device tool Navdrop, or GPSBabel) as a child process: started
// with an argument list, its output pipes read while it runs, its notifications received, and
// ended by the watchdog when it gives no sign of life for too long. The caller's thread keeps
// handling its events meanwhile (the album's windows stay responsive).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class NotificationReceiver;
}

// Seconds without a notification (or output) after which an agent is ended.
constexpr int kAgentSilenceLimitS = 600;
// The exit status given to an agent the watchdog ended.
constexpr int kWatchdogExitCode = 2;

// The clock of the watchdog [ms]; tests set one that jumps. Null restores the steady clock.
void SetAgentClock(std::function<qint64()> clock);
qint64 AgentClockNow();

// The album process's one notification channel, listening under a name of its own from its
// first use on; null when no channel could be made (runs then go without progress).
platform::NotificationReceiver* AlbumNotifications();

struct TAgentHooks {
  // Each notification of this run (session number as given to the agent).
  std::function<void(const QString&)> notification;
  // Each piece of output as it arrives.
  std::function<void(const QByteArray&)> output;
};

struct TAgentResult {
  bool started = false;
  QString startError;     // why it did not start
  bool crashed = false;   // ended by a signal (not by the watchdog)
  bool watchdog = false;  // ended by the watchdog
  int exitCode = -1;
  QByteArray out, err;  // all it wrote
  QStringList notifications;
  bool listened = false;  // the notification channel was open for this run
};

// Runs program with arguments until it ends. session: the number the agent sends with its
// notifications (only those count); 0 when it sends none.
TAgentResult RunAgent(const QString& program, const QStringList& arguments, quint32 session,
                      const TAgentHooks& hooks = {});

// A fresh session number for a Navdrop run.
quint32 NextAgentSession();

// The verdict on a Navdrop run: success needs exit status 0 after "Transfer completed" (and,
// when expected, the result file); otherwise reason says why, in the words Navdrop wrote on
// standard error when it wrote any.
struct TAgentVerdict {
  bool ok = false;
  QString reason;
};
TAgentVerdict JudgeNavdropRun(const TAgentResult& run, bool resultFileExists);
