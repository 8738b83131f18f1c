#pragma once
// The action the command line asked for, while it runs. The command-line parser creates it and
// fills it option by option; the driver's other code reads it: message boxes (WIN), dialog
// placement (POSX, POSY), host notifications (NOTIFY, SESSION, SENDLOG) and the flight split
// (NOSPLIT). Without one the program runs interactively.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class HostLink;

// The WIN values.
enum class WindowState { Hidden = 0, Minimised = 1, Normal = 2 };

struct BatchCommand {
  WindowState windowState = WindowState::Normal;  // WIN; Hidden also means no message boxes
  bool exitWhenDone = false;                      // EXIT
  bool noSplit = false;                           // NOSPLIT

  int posX = 0;  // POSX, 0 = not given
  int posY = 0;  // POSY, 0 = not given

  // NOTIFY: the host looked up by name when the option was read (null: none found, or no
  // NOTIFY), the tick count of that look-up, or a file path for the flight list.
  std::string notifyName;
  std::shared_ptr<HostLink> host;
  std::uint32_t lookupTick = 0;
  std::string notifyPath;

  std::uint32_t session = 0;  // SESSION
  bool sessionGiven = false;

  std::uint32_t sendLogInterval = 0;  // SENDLOG [s], 0 = no live positions
};

// The running command, or null.
BatchCommand* CurrentBatchCommand();
// Installs command (replacing and freeing any previous one); null ends batch mode, after which
// nothing is sent to the host and every message box shows. Safe against NotifyHost running on
// another thread.
void SetBatchCommand(std::unique_ptr<BatchCommand> command);

// True while the command line asked for a hidden window (WIN 0): error, notice and information
// boxes are then suppressed.
bool MessageBoxesSuppressed();

// The dwData of every notification: the session number when SESSION was given, otherwise the
// tick count taken when the host was looked up.
std::uint32_t NotificationTag(const BatchCommand& command);

// Held while a notification goes out and while the command is replaced, so that sends from the
// main thread and the GPS worker never interleave and never see a freed command.
std::mutex& NotifyMutex();
