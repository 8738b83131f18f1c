#include "devtool/core/TransferContext.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Notify.h"

void HostNotifier::Notify(std::string_view text) {
  NotifyHost(text);
}

void StatusLines::SetStatus(std::string_view text) {
  if (fStatus) fStatus(text);
}

void StatusLines::SetProduct(std::string_view text) {
  if (fProduct) fProduct(text);
}

void StatusLines::Notify(std::string_view text) {
  NotifyHost(text);
}

bool TransferRecorder::Aborted() {
  const bool requested = ITransferContext::Aborted();
  std::lock_guard<std::mutex> lock(fMutex);
  ++fPolls;
  return requested || (fAbortAt > 0 && fPolls >= fAbortAt);
}

void TransferRecorder::AbortAfterPolls(int polls) {
  std::lock_guard<std::mutex> lock(fMutex);
  fAbortAt = polls;
}

int TransferRecorder::Polls() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fPolls;
}

std::vector<TransferRecorder::Entry> TransferRecorder::Entries() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fEntries;
}

std::vector<std::string> TransferRecorder::Texts(Kind kind) const {
  std::lock_guard<std::mutex> lock(fMutex);
  std::vector<std::string> texts;
  for (const Entry& e : fEntries)
    if (e.kind == kind) texts.push_back(e.text);
  return texts;
}

void TransferRecorder::Add(Kind kind, std::string_view text) {
  std::lock_guard<std::mutex> lock(fMutex);
  fEntries.push_back({kind, std::string(text)});
}

void ITransferContext::ShowError(std::string_view caption, std::string_view text) {
  ShowErrorBox(caption, text);
}

void ITransferContext::StartPositions() { StartPositionNotifications(); }

void ITransferContext::NotifyPosition(const TrackPointRecord& point) { ::NotifyPosition(point); }

void ITransferContext::StartWaypointCounts() { StartWaypointCountNotifications(); }

void ITransferContext::NotifyWaypointCount(int count) { ::NotifyWaypointCount(count); }
