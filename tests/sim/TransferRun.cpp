#include "tests/sim/TransferRun.h"

#include "devtool/protocols/DeviceTable.h"

#include <chrono>
#include <memory>
#include <thread>

bool WaitForIdle(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (GpsAccessRunning() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool idle = !GpsAccessRunning();
  WaitForAccessEnd();
  return idle;
}

TransferRun RunTransfer(TransferRoutine routine, TransferRequest request, int timeoutMs) {
  InstallDeviceTable();  // the access functions the requests are checked against
  auto run = std::make_shared<TransferRun>();
  TransferRoutine previous = SetTransferRoutine(request.function, request.type, std::move(routine));
  const bool take = request.takeData;
  run->started = StartGpsAccess(
      request.owner, request.function, request.type, request.subParameter,
      [run, take](GpsAccessBlock& block) {
        run->result = block.result;
        ++run->completions;
        if (take) run->data = std::move(block.data);
      },
      std::move(request.data));
  if (run->started != 0) run->data = std::move(request.data);  // still the caller's
  WaitForIdle(timeoutMs);
  SetTransferRoutine(request.function, request.type, std::move(previous));
  return std::move(*run);
}
