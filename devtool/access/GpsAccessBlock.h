#pragma once
// Request and state of the one device transfer. StartGpsAccess fills the request; from then on
// the worker thread alone touches the block, except for the stop request (AbortGpsAccess). The
// worker frees it at the end (EndGpsAccess).

#include "devtool/access/DeclaredTask.h"
#include "devtool/access/SerialPort.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/TransferContext.h"
#include "devtool/tracklog/TrackLog.h"

#include <any>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

struct GpsAccessBlock;

// Called on the worker thread when the transfer has ended, with the result code stored. It may
// take the block's data and task (move them out); it must not keep the block.
using CompletionCallback = std::function<void(GpsAccessBlock&)>;

// The transfer's view of the owner's lines: status and product texts and host notifications
// go to the owner (none when it is null); a stop is asked for through the block
// (RequestStop) or through the owner itself.
class AccessContext final : public ITransferContext {
 public:
  explicit AccessContext(ITransferContext* owner) : fOwner(owner) {}
  void SetStatus(std::string_view text) override;
  void SetProduct(std::string_view text) override;
  void Notify(std::string_view text) override;
  void ShowError(std::string_view caption, std::string_view text) override;
  void StartPositions() override;
  void NotifyPosition(const TrackPointRecord& point) override;
  void StartWaypointCounts() override;
  void NotifyWaypointCount(int count) override;
  bool Aborted() override;

 private:
  ITransferContext* fOwner;
};

// What a running download knows for its remaining-time estimate.
struct TransferProgress {
  int expectedCount = 0;         // records the unit announced, 0 when unknown
  std::uint64_t startTick = 0;   // [ms] TickCount when the download started
  GpsTime firstPointTime = 0;    // time of the first point received
  std::uint32_t flightSpan = 0;  // [s] time span the flight covers, when the unit tells it
};

struct GpsAccessBlock {
  explicit GpsAccessBlock(ITransferContext* owner) : owner(owner), context(owner) {}
  GpsAccessBlock(const GpsAccessBlock&) = delete;
  GpsAccessBlock& operator=(const GpsAccessBlock&) = delete;

  // Request.
  ITransferContext* owner;  // the main window's lines or the host notifier; may be null
  int function = 0;         // access function (AccessTypes.h)
  int type = 0;             // protocol type
  int subParameter = 0;
  CompletionCallback completion;  // may be empty
  // The records: input of a write, output of a read (TrackPoints for a track log; the record
  // vectors of waypoints, airspaces, flight lists for the others). Freed with the block unless
  // the completion takes them.
  std::any data;
  int selection[2] = {-1, -1};  // filled by the competition-mode waypoint check
  std::string portName;         // the selected port; empty for Garmin USB
  int connectTries = 30;        // tries of the connection (TIMEOUT when given, else 30)

  // Thread: status, product, notifications and the stop flag of this transfer.
  AccessContext context;

  // Port.
  std::unique_ptr<SerialPort> port;  // null while closed
  std::uint32_t portSpeed = 0;       // [baud] the speed the port runs at

  // Results.
  int result = 0;  // 0 or positive: success
  std::unique_ptr<DeclaredTask> task;
  TrackLogDescription description;
  // The IGC file an instrument signed itself, beside the points of a track log read; kept
  // unchanged for saving. Empty for the other units.
  std::string signedIgc;

  // Progress of a download.
  TransferProgress progress;

  // Asks the transfer to stop: sets the flag the protocol polls and ends a pause early.
  void RequestStop();
  // Whether RequestStop was called (the owner's own stop is not counted here).
  bool StopRequested() { return context.ITransferContext::Aborted(); }

  // Run by the worker after the block has been freed and the transfer slot is free (set by a
  // completion that hands results on).
  std::function<void()> afterEnd;

 private:
  friend void PauseWorker(GpsAccessBlock& block, std::uint32_t milliseconds);
  std::mutex fPauseMutex;
  std::condition_variable fPauseWake;
};

// A timed pause of the worker [ms]; a stop request ends it early. Goes through the installed
// pause source (Pause.h) when there is one.
void PauseWorker(GpsAccessBlock& block, std::uint32_t milliseconds);

// Shown on the owner's status line, product line, and as an error box.
void ShowAccessStatus(GpsAccessBlock& block, std::string_view text);
void ShowAccessProduct(GpsAccessBlock& block, std::string_view text);
// After a stop request no box shows: a failure then is the stop's doing (the port refuses to
// wait any longer), so the status line says "Transfer aborted" instead.
void ReportAccessError(GpsAccessBlock& block, std::string_view text, std::string_view caption);
// ReportAccessError, then -1 for the failing step to return.
int FailAccess(GpsAccessBlock& block, std::string_view text, std::string_view caption);
