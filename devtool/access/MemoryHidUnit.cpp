#include "devtool/access/MemoryHidUnit.h"

#include <cerrno>

class MemoryHidUnit::HostEnd final : public HidDevice {
 public:
  explicit HostEnd(std::shared_ptr<MemoryHidUnit> unit) : fUnit(std::move(unit)) {}
  ~HostEnd() override {
    std::lock_guard lock(fUnit->fMutex);
    fUnit->fOpen = false;
  }
  int Write(std::span<const std::uint8_t, kHidReportSize> report) override {
    if (!fUnit->Count()) return -1;
    WriteHandler handler;
    {
      std::lock_guard lock(fUnit->fMutex);
      handler = fUnit->fHandler;
    }
    Report copy;
    std::copy(report.begin(), report.end(), copy.begin());
    if (handler) handler(copy, *fUnit);
    return 0;
  }
  int Read(std::span<std::uint8_t, kHidReportSize> report, int) override {
    if (!fUnit->Count()) return -1;
    std::lock_guard lock(fUnit->fMutex);
    if (fUnit->fAnswers.empty()) return 0;
    std::copy(fUnit->fAnswers.front().begin(), fUnit->fAnswers.front().end(), report.begin());
    fUnit->fAnswers.pop_front();
    return static_cast<int>(kHidReportSize);
  }
  std::string ProductString() override { return "Syride"; }

 private:
  std::shared_ptr<MemoryHidUnit> fUnit;
};

void MemoryHidUnit::SetWriteHandler(WriteHandler handler) {
  std::lock_guard lock(fMutex);
  fHandler = std::move(handler);
}

void MemoryHidUnit::QueueAnswer(const Report& answer) {
  std::lock_guard lock(fMutex);
  fAnswers.push_back(answer);
}

std::unique_ptr<HidDevice> MemoryHidUnit::OpenHostEnd() {
  std::lock_guard lock(fMutex);
  if (fOpen) return nullptr;
  fOpen = true;
  fAnswers.clear();
  return std::make_unique<HostEnd>(shared_from_this());
}

bool MemoryHidUnit::HostOpen() const {
  std::lock_guard lock(fMutex);
  return fOpen;
}

void MemoryHidUnit::FailFrom(int failAt) {
  std::lock_guard lock(fMutex);
  fFailAt = failAt;
  fOperations = 0;
}

int MemoryHidUnit::Operations() const {
  std::lock_guard lock(fMutex);
  return fOperations;
}

bool MemoryHidUnit::Count() {
  std::lock_guard lock(fMutex);
  const int index = fOperations++;
  return fFailAt < 0 || index < fFailAt;
}

std::unique_ptr<HidDevice> MemoryHidOpener::OpenSyride(int& model, int& error) {
  error = 0;
  if (!fUnit) return nullptr;
  std::unique_ptr<HidDevice> device = fUnit->OpenHostEnd();
  if (!device) {
    error = EBUSY;
    return nullptr;
  }
  model = fModel;
  return device;
}
