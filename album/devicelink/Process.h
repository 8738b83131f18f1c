#pragma once
// A child process: the component every call of an outside program goes through (the device
// agents Navdrop and GPSBabel, ExifTool). One TProcess starts one child, with or without pipes
// for its standard input, output and error, and lets the caller poll whether it still runs,
// wait for it, suspend, resume or end it.
//
// Programs are started with an argument list and never through a shell, so a file name with
// blanks, quotes or a leading "-" reaches the child as it is.

#include <QProcess>
#include <QStringList>

#include <memory>
#include <stdexcept>

enum TProcessOption : unsigned {
  poRunSuspended = 1u << 0,
  poWaitOnExit = 1u << 1,
  poUsePipes = 1u << 2,
  poStderrToOutPut = 1u << 3,
  poNoConsole = 1u << 4,
  poNewConsole = 1u << 5,
  poDefaultErrorMode = 1u << 6,
  poNewProcessGroup = 1u << 7,
  poDebugProcess = 1u << 8,
  poDebugOnlyThisProcess = 1u << 9,
};
using TProcessOptions = unsigned;

// Window state of the child's window; a program without windows ignores it.
enum TShowWindowOptions {
  swoNone, swoHIDE, swoMaximize, swoMinimize, swoRestore, swoShow, swoShowDefault,
  swoShowMaximized, swoShowMinimized, swoshowMinNOActive, swoShowNA, swoShowNoActivate,
  swoShowNormal
};
enum TProcessPriority { ppHigh, ppIdle, ppNormal, ppRealTime };

// A child that could not be started: "Failed to execute <command line> : <system error code>".
class EProcessError : public std::runtime_error {
 public:
  EProcessError(const QString& commandLine, int code);
  int Code() const { return fCode; }

 private:
  int fCode;
};

// Misuse of a pipe stream.
class EPipeError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
class ENoReadPipe : public EPipeError {
  using EPipeError::EPipeError;
};
class ENoWritePipe : public EPipeError {
  using EPipeError::EPipeError;
};
class EPipeSeek : public EPipeError {
  using EPipeError::EPipeError;
};

class TProcess;

// The parent's reading end of the child's standard output or error.
class TInputPipeStream {
 public:
  TInputPipeStream(TProcess& owner, QProcess::ProcessChannel channel)
      : fOwner(owner), fChannel(channel) {}
  // Bytes that can be read now without waiting (poll this before reading).
  qint64 NumBytesAvailable();
  // Reads up to count bytes; waits until the child writes something or closes its end. Gives
  // the bytes read (0 at the end).
  qint64 Read(char* buffer, qint64 count);
  QByteArray ReadAvailable();
  [[noreturn]] void Write(const char*, qint64) {
    throw ENoWritePipe("Cannot write to InputPipeStream.");
  }
  enum Origin { FromBeginning, FromCurrent, FromEnd };
  // Only forward: reads and discards up to the new position. Gives the position.
  qint64 Seek(qint64 offset, Origin origin);
  qint64 Position() const { return fPos; }

 private:
  TProcess& fOwner;
  QProcess::ProcessChannel fChannel;
  qint64 fPos = 0;
};

// The parent's writing end of the child's standard input.
class TOutputPipeStream {
 public:
  explicit TOutputPipeStream(TProcess& owner) : fOwner(owner) {}
  qint64 Write(const char* data, qint64 count);
  void Close();  // the child sees the end of its input
  [[noreturn]] qint64 Read(char*, qint64) {
    throw ENoReadPipe("Cannot read from OuputPipeStream.");
  }
  [[noreturn]] qint64 Seek(qint64, int) { throw EPipeSeek("Cannot seek on pipes"); }

 private:
  TProcess& fOwner;
};

class TProcess {
 public:
  TProcess();
  ~TProcess();  // a child still running is ended, so that none is left behind
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  QString ApplicationName;  // the program (a path, or a name looked up on the PATH)
  QStringList Arguments;
  QString CurrentDirectory;  // empty: the album's
  QStringList Environment;   // "NAME=value" entries; empty: the album's own environment
  TShowWindowOptions ShowWindow = swoNone;
  TProcessPriority Priority = ppNormal;

  TProcessOptions Options() const { return fOptions; }
  // poNewConsole removes poNoConsole; poRunSuspended removes poWaitOnExit.
  void SetOptions(TProcessOptions options);
  // The command line for messages: the program and the arguments, quoted where needed.
  QString CommandLine() const;

  // Starts the child; throws EProcessError when it cannot be started. With poWaitOnExit (and
  // not poRunSuspended) returns only when the child has ended.
  void Execute();
  // Whether the child still runs; when it has ended its exit code becomes ExitStatus.
  bool Running();
  bool Active() { return Running(); }
  // Waits without limit for the end of the child; gives its exit status.
  int WaitOnExit();
  // Ends the child with code as its exit status, only while it runs; gives whether it did.
  bool Terminate(int code);
  void Suspend();
  void Resume();
  int ExitStatus() const { return fExitCode; }
  qint64 ProcessID() const { return fPid; }

  // The pipes (with poUsePipes): Input is the child's standard input, OutPut its output and
  // StdErr its error output (none with poStderrToOutPut).
  TOutputPipeStream* Input() { return fInput.get(); }
  TInputPipeStream* OutPut() { return fOutput.get(); }
  TInputPipeStream* StdErr() { return fStdErr.get(); }

  QProcess& Child() { return fProcess; }

 private:
  void WaitUntilStopped();
  QProcess fProcess;
  TProcessOptions fOptions = 0;
  bool fRunning = false;
  int fExitCode = 0;
  qint64 fPid = 0;
  std::unique_ptr<TOutputPipeStream> fInput;
  std::unique_ptr<TInputPipeStream> fOutput, fStdErr;
};
