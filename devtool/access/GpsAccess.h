#pragma once
// The GPS access worker: every conversation with a unit runs on a worker thread of its own,
// started here, one at a time in the whole process.
//
// Data ownership: a caller that passes records (data) gives them to the transfer only when
// StartGpsAccess returns 0; on -1 they stay with the caller, untouched. At the end the
// completion may move the data and the declared task out of the block; whatever the block
// still holds is freed with it.

#include "devtool/access/GpsAccessBlock.h"

#include <any>
#include <functional>
#include <memory>

// The protocol part of a transfer: connects, runs the conversation, fills the block's results
// and gives the result code (negative for a failure, reported already).
using TransferRoutine = std::function<int(GpsAccessBlock&)>;

// Installs the routine of a (function, type) pair of the access table and gives the one it
// replaces; an empty routine removes it. A supported pair without a routine is refused like an
// unsupported one. Install routines before transfers start.
TransferRoutine SetTransferRoutine(int function, int type, TransferRoutine routine);

// Starts the transfer on its worker and returns 0 at once; -1 after an error box (caption "GPS
// access": "Bad access type", "Bad protocol type", "Unsupported access function", "Port/USB is
// being used"; "Could not create GPS access thread" with caption "API32 call"; the system's text
// with caption "Access data block memory allocation"). Nothing is opened before the request has
// been checked. Clears LastTransferFailed first, and the debug trace once the transfer starts.
// owner (may be null) gets the status and product texts and the notifications, from the worker
// thread (and "Aborting transfer" from the thread that aborts): it must be callable from there.
int StartGpsAccess(ITransferContext* owner, int function, int type, int subParameter,
                   CompletionCallback completion, std::any&& data);

// Starts a worker for a block built by the caller (device detection): the one-transfer rule,
// the thread and the end as for StartGpsAccess, without the request checks. -1 after an error
// box; the block is freed then.
int StartAccessWorker(std::unique_ptr<GpsAccessBlock> block, TransferRoutine routine);

// Asks the running transfer to stop ("Aborting transfer" on its status line) and returns 0 at
// once; -1 with the error box "Port not in use" (caption "Abort GPS access") when none runs.
int AbortGpsAccess();

// Whether a transfer is running (its block exists).
bool GpsAccessRunning();

// At program exit (and after a test): asks a running transfer to stop and waits until its
// worker has ended, so nothing it uses is freed under it. Returns at once when none ran. While it
// waits, boxes of the worker do not wait for the GUI thread (IDriverUi::SetClosing): they close
// with their escape button, so a worker that meets an error as the program ends cannot hold the
// exit.
void WaitForAccessEnd();

// The exit status of a command-line run: cleared by every StartGpsAccess, set by completions
// whose transfer failed.
bool LastTransferFailed();
void SetLastTransferFailed(bool failed);

// The TIMEOUT of the command line [s], 0 when none was given; a transfer tries to connect that
// many times when it is positive, else 30 times.
void SetCommandLineTimeout(int seconds);
int ConnectTries();
// The tries of a family whose own default differs from 30: the TIMEOUT when given, else
// defaultTries.
int ConnectTries(int defaultTries);
