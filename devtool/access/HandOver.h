#pragma once
// Hands a finished transfer's results to the main thread. The completion runs on the worker;
// the one HandOverTo builds only moves the results out of the block there and queues a call on
// the receiver's thread, which runs once the transfer slot is free again (a new transfer may
// start from it). Nothing the worker produced is stored into the window's state from the worker.

#include "devtool/access/GpsAccessBlock.h"

#include <any>
#include <functional>
#include <memory>

class QObject;

// What a transfer hands back.
struct TransferResult {
  int function = 0;
  int type = 0;
  int subParameter = 0;
  int result = 0;  // negative: failed
  std::any data;   // the block's records
  std::unique_ptr<DeclaredTask> task;
  TrackLogDescription description;
  std::string signedIgc;  // the instrument's own IGC file, when it signs its flights
  int selection[2] = {-1, -1};
};

// A completion that, on the worker, takes the block's results (LastTransferFailed is set when
// the result is negative) and calls onMainThread with them on receiver's thread. When the
// receiver is gone before the call runs, the results are freed without it.
CompletionCallback HandOverTo(QObject* receiver, std::function<void(TransferResult&)> onMainThread);
