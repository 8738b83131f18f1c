#include "devtool/access/GpsAccess.h"

#include "devtool/access/AccessTable.h"
#include "devtool/access/AccessTypes.h"
#include "devtool/access/DebugTrace.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

struct AccessState {
  std::mutex lock;  // guards active and worker
  GpsAccessBlock* active = nullptr;
  std::jthread worker;  // the last worker started; joined before the next starts or at exit
};

AccessState& State() {
  static AccessState state;
  return state;
}

std::atomic<bool> gLastTransferFailed{false};
std::atomic<int> gCommandLineTimeout{0};

struct Routines {
  std::mutex mutex;
  std::map<std::pair<int, int>, TransferRoutine> table;
};

Routines& TheRoutines() {
  static Routines routines;
  return routines;
}

TransferRoutine RoutineFor(int function, int type) {
  Routines& routines = TheRoutines();
  std::lock_guard<std::mutex> lock(routines.mutex);
  const auto it = routines.table.find({function, type});
  return it == routines.table.end() ? TransferRoutine() : it->second;
}

void JoinUnlessSelf(std::jthread& thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id())
    thread.detach();  // a worker starting the next transfer from its own end
  else
    thread.join();
}

// Clean-up at the end of every worker: closes the port, frees what the block still holds,
// frees the block and frees the transfer slot; then runs the block's afterEnd.
void EndGpsAccess(std::unique_ptr<GpsAccessBlock> block) {
  CloseSerialPort(*block);
  std::function<void()> afterEnd = std::move(block->afterEnd);
  block->data.reset();
  block->task.reset();
  {
    AccessState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    block.reset();
    state.active = nullptr;
  }
  if (afterEnd) afterEnd();
}

void WorkerMain(GpsAccessBlock* raw, const TransferRoutine& routine) {
  std::unique_ptr<GpsAccessBlock> block(raw);
  int result = -1;
  try {
    result = routine(*block);
  } catch (...) {
    result = -1;  // a routine must not throw; the transfer simply fails
  }
  block->result = result;
  if (block->completion) {
    try {
      block->completion(*block);
    } catch (...) {
    }
  }
  EndGpsAccess(std::move(block));
}

enum class Refusal { None, Busy, NoThread };

// Publishes block as the running transfer and starts its worker. On a refusal the block stays
// with the caller.
Refusal Launch(std::unique_ptr<GpsAccessBlock>& block, const TransferRoutine& routine,
               const std::function<void(GpsAccessBlock&)>& prepare) {
  AccessState& state = State();
  std::jthread previous;
  {
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.active) return Refusal::Busy;
    if (prepare) prepare(*block);
    GpsAccessBlock* raw = block.get();
    try {
      previous = std::move(state.worker);
      state.worker = std::jthread(WorkerMain, raw, routine);
    } catch (const std::system_error&) {
      state.worker = std::move(previous);
      return Refusal::NoThread;
    }
    block.release();  // the worker owns it now; it cannot end before the slot is published
    state.active = raw;
  }
  JoinUnlessSelf(previous);  // ended already: its block is gone, the slot was free
  return Refusal::None;
}

void ReportRefusal(Refusal refusal) {
  if (refusal == Refusal::Busy) ShowErrorBox("GPS access", "Port/USB is being used");
  if (refusal == Refusal::NoThread)
    ShowErrorBox("API32 call", "Could not create GPS access thread");
}

}  // namespace

TransferRoutine SetTransferRoutine(int function, int type, TransferRoutine routine) {
  Routines& routines = TheRoutines();
  std::lock_guard<std::mutex> lock(routines.mutex);
  TransferRoutine& slot = routines.table[{function, type}];
  TransferRoutine previous = std::move(slot);
  slot = std::move(routine);
  if (!slot) routines.table.erase({function, type});
  return previous;
}

int StartGpsAccess(ITransferContext* owner, int function, int type, int subParameter,
                   CompletionCallback completion, std::any&& data) {
  SetLastTransferFailed(false);
  const char* error = AccessRequestError(function, type);
  TransferRoutine routine = error ? TransferRoutine() : RoutineFor(function, type);
  if (!error && !routine) error = "Unsupported access function";
  if (error) {
    ShowErrorBox("GPS access", error);
    return -1;
  }

  std::unique_ptr<GpsAccessBlock> block;
  try {
    block = std::make_unique<GpsAccessBlock>(owner);
  } catch (const std::bad_alloc&) {
    ShowSystemError("Access data block memory allocation", ENOMEM);
    return -1;
  }
  // Read on this (the main) thread: the worker gets its own copy.
  const std::string portName =
      type == protocol_type::kGarminUsb ? std::string() : SettingText(Setting::PortName);

  const Refusal refusal = Launch(block, routine, [&](GpsAccessBlock& b) {
    ClearDebugTrace();
    b.function = function;
    b.type = type;
    b.subParameter = subParameter;
    b.completion = std::move(completion);
    b.data = std::move(data);
    b.portName = portName;
    b.connectTries = ConnectTries();
  });
  if (refusal == Refusal::None) return 0;
  if (block->data.has_value()) data = std::move(block->data);  // the caller keeps its records
  ReportRefusal(refusal);
  return -1;
}

int StartAccessWorker(std::unique_ptr<GpsAccessBlock> block, TransferRoutine routine) {
  const Refusal refusal = Launch(block, routine, {});
  if (refusal == Refusal::None) return 0;
  ReportRefusal(refusal);
  return -1;
}

int AbortGpsAccess() {
  AccessState& state = State();
  {
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.active) {
      ShowAccessStatus(*state.active, "Aborting transfer");
      state.active->RequestStop();
      return 0;
    }
  }
  ShowErrorBox("Abort GPS access", "Port not in use");
  return -1;
}

bool GpsAccessRunning() {
  AccessState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  return state.active != nullptr;
}

void WaitForAccessEnd() {
  AccessState& state = State();
  std::jthread worker;
  {
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.active) state.active->RequestStop();
    worker = std::move(state.worker);
  }
  if (!worker.joinable()) return;
  // This is usually the thread that shows the boxes: a box the worker asks for now (or waits
  // for already) must not wait for it, or neither would ever go on.
  IDriverUi& ui = DriverUi();
  ui.SetClosing(true);
  JoinUnlessSelf(worker);
  ui.SetClosing(false);
}

bool LastTransferFailed() {
  return gLastTransferFailed.load();
}

void SetLastTransferFailed(bool failed) {
  gLastTransferFailed.store(failed);
}

void SetCommandLineTimeout(int seconds) {
  gCommandLineTimeout.store(seconds);
}

int ConnectTries() {
  return ConnectTries(30);
}

int ConnectTries(int defaultTries) {
  const int timeout = gCommandLineTimeout.load();
  return timeout > 0 ? timeout : defaultTries;
}
