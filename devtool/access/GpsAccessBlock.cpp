#include "devtool/access/GpsAccessBlock.h"

#include "devtool/access/Pause.h"

#include <chrono>

void AccessContext::SetStatus(std::string_view text) {
  if (fOwner) fOwner->SetStatus(text);
}

void AccessContext::SetProduct(std::string_view text) {
  if (fOwner) fOwner->SetProduct(text);
}

void AccessContext::Notify(std::string_view text) {
  if (fOwner) fOwner->Notify(text);
}

// Boxes and host notifications go through the owner when there is one (a window or a test
// may take them), else the program's own.
void AccessContext::ShowError(std::string_view caption, std::string_view text) {
  if (fOwner)
    fOwner->ShowError(caption, text);
  else
    ITransferContext::ShowError(caption, text);
}

void AccessContext::StartPositions() {
  if (fOwner)
    fOwner->StartPositions();
  else
    ITransferContext::StartPositions();
}

void AccessContext::NotifyPosition(const TrackPointRecord& point) {
  if (fOwner)
    fOwner->NotifyPosition(point);
  else
    ITransferContext::NotifyPosition(point);
}

void AccessContext::StartWaypointCounts() {
  if (fOwner)
    fOwner->StartWaypointCounts();
  else
    ITransferContext::StartWaypointCounts();
}

void AccessContext::NotifyWaypointCount(int count) {
  if (fOwner)
    fOwner->NotifyWaypointCount(count);
  else
    ITransferContext::NotifyWaypointCount(count);
}

bool AccessContext::Aborted() {
  return ITransferContext::Aborted() || (fOwner && fOwner->Aborted());
}

void GpsAccessBlock::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(fPauseMutex);
    context.RequestAbort();
  }
  fPauseWake.notify_all();
}

void PauseWorker(GpsAccessBlock& block, std::uint32_t milliseconds) {
  if (PauseSourceInstalled()) {
    PauseFor(milliseconds);
    return;
  }
  std::unique_lock<std::mutex> lock(block.fPauseMutex);
  block.fPauseWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [&] { return block.StopRequested(); });
}

void ShowAccessStatus(GpsAccessBlock& block, std::string_view text) {
  block.context.SetStatus(text);
}

void ShowAccessProduct(GpsAccessBlock& block, std::string_view text) {
  block.context.SetProduct(text);
}

void ReportAccessError(GpsAccessBlock& block, std::string_view text, std::string_view caption) {
  if (block.context.Aborted()) {
    ShowAccessStatus(block, "Transfer aborted");
    return;
  }
  block.context.ShowError(caption, text);
}

int FailAccess(GpsAccessBlock& block, std::string_view text, std::string_view caption) {
  ReportAccessError(block, text, caption);
  return -1;
}
