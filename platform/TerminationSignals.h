#pragma once
// The signals that ask a program to end (SIGTERM from a log-out or kill, SIGINT from the
// terminal, SIGHUP when the terminal goes), turned into a Qt signal on the main thread so the
// program can end as at a normal close. The handler itself only writes the signal's number to a
// pipe (the one thing a handler may safely do); the event loop reads it.

#include <QObject>

class QSocketNotifier;

namespace platform {

class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers for the process; one object at a time. Without a way to install them
  // (another platform) nothing happens and the signals keep their default action.
  explicit TerminationSignals(QObject* parent = nullptr);
  // Restores the default action of the signals.
  ~TerminationSignals() override;

 Q_SIGNALS:
  // A termination signal arrived (its number); emitted on the thread of the event loop.
  void Received(int signalNumber);

 private:
  void Read();
  QSocketNotifier* fNotifier = nullptr;
};

}  // namespace platform
