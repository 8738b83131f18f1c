/*
 * Owns the single running BatchCommand and swaps it under NotifyMutex, so a sender holding that
 * mutex never sees the command freed; the readers below take no lock.
 */
#include "devtool/core/BatchCommand.h"

#include "devtool/core/HostLink.h"

namespace {
std::unique_ptr<BatchCommand>& Installed() {
  static std::unique_ptr<BatchCommand> command;
  return command;
}
}  // namespace

std::mutex& NotifyMutex() {
  static std::mutex mutex;
  return mutex;
}

BatchCommand* CurrentBatchCommand() {
  return Installed().get();
}

void SetBatchCommand(std::unique_ptr<BatchCommand> command) {
  std::unique_ptr<BatchCommand> previous;
  {
    std::lock_guard<std::mutex> lock(NotifyMutex());
    // Moving the old command into a local delays its destruction, and its host link's, until the
    // lock is released.
    previous = std::move(Installed());
    Installed() = std::move(command);
  }
  // previous (and its host link) goes here, outside the lock.
}

bool MessageBoxesSuppressed() {
  const BatchCommand* command = CurrentBatchCommand();
  return command && command->windowState == WindowState::Hidden;
}

std::uint32_t NotificationTag(const BatchCommand& command) {
  return command.sessionGiven ? command.session : command.lookupTick;
}
