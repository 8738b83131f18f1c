#pragma once
// Runs one transfer through the GPS access worker and waits for its end, for tests.

#include "devtool/access/GpsAccess.h"

#include <any>

struct TransferRun {
  int started = -1;     // what StartGpsAccess gave
  int result = 0;       // the result code the completion saw
  int completions = 0;  // how often the completion ran
  std::any data;        // the records the completion took (when asked to take them)
};

struct TransferRequest {
  int function = 1;  // read track log
  int type = 0;      // Garmin serial
  int subParameter = 0;
  std::any data;
  ITransferContext* owner = nullptr;
  bool takeData = true;  // the completion moves the records out of the block
};

// Installs routine for the request's pair, starts the transfer, waits until its worker has
// ended (after timeoutMs [ms] it is asked to stop) and puts the previous routine back.
TransferRun RunTransfer(TransferRoutine routine, TransferRequest request = {},
                        int timeoutMs = 10000);

// Waits until no transfer runs (at most timeoutMs [ms]) and joins the ended worker; false when
// one still ran and had to be stopped.
bool WaitForIdle(int timeoutMs = 10000);
