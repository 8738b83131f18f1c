/*
 * Runs one outside program through a QProcess held inside TProcess, optionally started stopped
 * behind a shell so that it does nothing before Resume. Execute sets the channels from the
 * options, throws EProcessError with an errno value guessed from the program on a failed start,
 * and then creates the pipe streams, which read and write through the owner's QProcess instead of
 * holding a channel of their own. Running polls the child and records its exit code once;
 * WaitOnExit and Terminate go through it, and Terminate and the destructor resume a stopped child
 * before killing it. Suspend and Resume send signals only on Unix and do nothing elsewhere.
 */
#include "album/devicelink/Process.h"

#include "platform/CpuState.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif

namespace {

// The system error a failed start stands for: the program is missing, or may not be run.
int StartErrorCode(const QString& program) {
  // A name with a slash is taken as a path; otherwise it is looked up on the PATH, giving ENOENT
  // when absent, EACCES when not executable or a folder, and EIO for any other failure.
  const QString found = program.contains('/') ? program : QStandardPaths::findExecutable(program);
  if (found.isEmpty() || !QFileInfo::exists(found)) return ENOENT;
  if (!QFileInfo(found).isExecutable() || QFileInfo(found).isDir()) return EACCES;
  return EIO;
}

// For messages only: "my file" becomes "\"my file\"", a"b becomes "\"a\\\"b\"", an empty word
// becomes two quotes.
QString Quoted(const QString& word) {
  if (!word.isEmpty() && !word.contains(' ') && !word.contains('"') && !word.contains('\t'))
    return word;
  QString escaped = word;
  escaped.replace('"', QLatin1String("\\\""));
  return '"' + escaped + '"';
}

}  // namespace

EProcessError::EProcessError(const QString& commandLine, int code)
    : std::runtime_error(
          QStringLiteral("Failed to execute %1 : %2").arg(commandLine).arg(code).toStdString()),
      fCode(code) {}

// ---- pipes --------------------------------------------------------------------------------

qint64 TInputPipeStream::NumBytesAvailable() {
  QProcess& p = fOwner.Child();
  p.setReadChannel(fChannel);
  // A zero wait lets QProcess move data already in the pipe into its buffer without blocking.
  if (p.bytesAvailable() == 0 && p.state() != QProcess::NotRunning) p.waitForReadyRead(0);
  return p.bytesAvailable();
}

qint64 TInputPipeStream::Read(char* buffer, qint64 count) {
  QProcess& p = fOwner.Child();
  p.setReadChannel(fChannel);
  while (p.bytesAvailable() == 0 && p.state() != QProcess::NotRunning) p.waitForReadyRead(100);
  const qint64 n = p.read(buffer, count);
  // A failed read counts as the end, so callers see 0 and the position stays.
  if (n <= 0) return 0;
  fPos += n;
  return n;
}

QByteArray TInputPipeStream::ReadAvailable() {
  NumBytesAvailable();
  QProcess& p = fOwner.Child();
  p.setReadChannel(fChannel);
  const QByteArray bytes = p.readAll();
  fPos += bytes.size();
  return bytes;
}

qint64 TInputPipeStream::Seek(qint64 offset, Origin origin) {
  qint64 target = -1;
  // Only forward: FromEnd and backward targets throw; e.g. position 50 and FromBeginning 120 read
  // and drop 70 bytes, while FromBeginning 30 throws.
  if (origin == FromCurrent && offset >= 0) target = fPos + offset;
  if (origin == FromBeginning && offset >= fPos) target = offset;
  if (target < 0) throw EPipeSeek("Cannot seek on pipes");
  char block[100];
  while (fPos < target) {
    // Stops early at the end of the output, so the position returned may be short of the target.
    if (Read(block, std::min<qint64>(sizeof block, target - fPos)) == 0) break;
  }
  return fPos;
}

qint64 TOutputPipeStream::Write(const char* data, qint64 count) {
  QProcess& p = fOwner.Child();
  const qint64 n = p.write(data, count);
  // Blocks until the bytes have gone into the pipe; gives what write accepted (-1 on failure).
  p.waitForBytesWritten(-1);
  return n;
}

void TOutputPipeStream::Close() { fOwner.Child().closeWriteChannel(); }

// ---- process ------------------------------------------------------------------------------

TProcess::TProcess() = default;

TProcess::~TProcess() {
  if (fProcess.state() != QProcess::NotRunning) {
    Resume();  // a stopped child could not see the end
    fProcess.kill();
    fProcess.waitForFinished(-1);
  }
}

void TProcess::SetOptions(TProcessOptions options) {
  // E.g. poNewConsole|poNoConsole keeps only poNewConsole, and poRunSuspended|poWaitOnExit only
  // poRunSuspended, since waiting on a stopped child would never end.
  if (options & poNewConsole) options &= ~unsigned(poNoConsole);
  if (options & poRunSuspended) options &= ~unsigned(poWaitOnExit);
  fOptions = options;
}

QString TProcess::CommandLine() const {
  QStringList words{Quoted(ApplicationName)};
  for (const QString& a : Arguments) words << Quoted(a);
  return words.join(' ');
}

void TProcess::Execute() {
  if (fOptions & poRunSuspended) {
    // A suspended start: a shell stops itself and, once resumed, becomes the program (same
    // process, same id), so the program runs nothing before Resume.
    fProcess.setProgram(QStringLiteral("/bin/sh"));
    // ApplicationName becomes "$0" and Arguments "$@", passed quoted so that each word reaches the
    // program unchanged.
    fProcess.setArguments(QStringList{QStringLiteral("-c"), QStringLiteral("kill -STOP $$; exec \"$0\" \"$@\""),
                                      ApplicationName} +
                          Arguments);
  } else {
    fProcess.setProgram(ApplicationName);
    fProcess.setArguments(Arguments);
  }
  if (!CurrentDirectory.isEmpty()) fProcess.setWorkingDirectory(CurrentDirectory);
  if (!Environment.isEmpty()) fProcess.setEnvironment(Environment);
  if (fOptions & poUsePipes) {
    fProcess.setProcessChannelMode((fOptions & poStderrToOutPut) ? QProcess::MergedChannels
                                                                 : QProcess::SeparateChannels);
    fProcess.setInputChannelMode(QProcess::ManagedInputChannel);
  } else {
    fProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    fProcess.setInputChannelMode(QProcess::ForwardedInputChannel);
  }
  fProcess.start();
  if (!fProcess.waitForStarted(-1))
    throw EProcessError(CommandLine(), StartErrorCode(ApplicationName));
  // With poRunSuspended this is the shell's id, which after exec is the program's, so Suspend,
  // Resume and WaitUntilStopped reach the right process.
  fPid = fProcess.processId();
  fRunning = true;
  // Starting a child leaves this thread's vector unit in a state that slows every later
  // floating-point instruction down on some machines; clear it here, once for all callers.
  platform::ClearUpperVectorState();
  // Waiting for the stop keeps a Resume right after Execute from arriving before the shell stops
  // itself, which would leave it stopped.
  if (fOptions & poRunSuspended) WaitUntilStopped();
  fExitCode = 0;
  if (fOptions & poUsePipes) {
    fInput = std::make_unique<TOutputPipeStream>(*this);
    fOutput = std::make_unique<TInputPipeStream>(*this, QProcess::StandardOutput);
    if (!(fOptions & poStderrToOutPut))
      fStdErr = std::make_unique<TInputPipeStream>(*this, QProcess::StandardError);
  }
  if ((fOptions & poWaitOnExit) && !(fOptions & poRunSuspended)) WaitOnExit();
}

void TProcess::WaitUntilStopped() {
#ifdef Q_OS_LINUX
  // The shell stops itself a moment after it started; Execute returns once it has.
  for (int i = 0; i < 500 && fProcess.state() != QProcess::NotRunning; ++i) {
    // The state letter follows ") " after the command name; the last ')' is taken because the name
    // may hold one, and 'T' means stopped. At most 500 tries of 10 ms, ending early when the child
    // exits.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(fPid));
    if (stat.open(QIODevice::ReadOnly)) {
      const QByteArray text = stat.readAll();
      const qsizetype close = text.lastIndexOf(')');
      if (close >= 0 && close + 2 < text.size() && text[close + 2] == 'T') return;
    }
    fProcess.waitForFinished(10);
  }
#endif
}

bool TProcess::Running() {
  if (!fRunning) return false;
  // A zero wait lets QProcess notice an exit that has already happened.
  if (fProcess.state() != QProcess::NotRunning) fProcess.waitForFinished(0);
  if (fProcess.state() != QProcess::NotRunning) return true;
  fRunning = false;
  // A crash or kill records -1.
  fExitCode = fProcess.exitStatus() == QProcess::NormalExit ? fProcess.exitCode() : -1;
  return false;
}

int TProcess::WaitOnExit() {
  if (fRunning) fProcess.waitForFinished(-1);
  Running();
  return fExitCode;
}

bool TProcess::Terminate(int code) {
  // A child that has already ended keeps its real exit code and gives false.
  if (!Running()) return false;
  Resume();
  fProcess.kill();
  fProcess.waitForFinished(-1);
  fRunning = false;
  fExitCode = code;
  return true;
}

void TProcess::Suspend() {
#ifdef Q_OS_UNIX
  // Checking the state keeps a signal from going to the id after the child has ended.
  if (fPid > 0 && fProcess.state() != QProcess::NotRunning) ::kill(pid_t(fPid), SIGSTOP);
#endif
}

void TProcess::Resume() {
#ifdef Q_OS_UNIX
  if (fPid > 0 && fProcess.state() != QProcess::NotRunning) ::kill(pid_t(fPid), SIGCONT);
#endif
}
