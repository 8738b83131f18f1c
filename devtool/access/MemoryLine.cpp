#include "devtool/access/MemoryLine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

class MemoryLine::HostEnd final : public SerialPort {
 public:
  explicit HostEnd(std::shared_ptr<MemoryLine> line) : fLine(std::move(line)) {}
  ~HostEnd() override {
    std::lock_guard<std::mutex> lock(fLine->fMutex);
    fLine->fHostOpen = false;
  }
  HostEnd(const HostEnd&) = delete;
  HostEnd& operator=(const HostEnd&) = delete;

  int Configure(const SerialSettings& settings) override {
    std::lock_guard<std::mutex> lock(fLine->fMutex);
    if (fLine->fCut) return Fail(kPortStateUnreadable);
    fLine->fConfigurations.push_back(settings);
    return 0;
  }
  int Purge() override {
    std::lock_guard<std::mutex> lock(fLine->fMutex);
    if (fLine->fCut) return Fail(-1);
    fLine->fToHost.clear();
    return 0;
  }
  int Write(std::span<const std::uint8_t> bytes) override {
    {
      std::lock_guard<std::mutex> lock(fLine->fMutex);
      if (fLine->fCut) return Fail(-1);
      fLine->fToDevice.insert(fLine->fToDevice.end(), bytes.begin(), bytes.end());
      fLine->fHostWritten.insert(fLine->fHostWritten.end(), bytes.begin(), bytes.end());
    }
    fLine->fChanged.notify_all();
    return 0;
  }
  int Read(std::span<std::uint8_t> buffer, int timeoutMs) override {
    std::unique_lock<std::mutex> lock(fLine->fMutex);
    const int n = fLine->Take(fLine->fToHost, buffer, timeoutMs, lock);
    return n < 0 ? Fail(-1) : n;
  }
  int LastError() const override { return fError; }

 private:
  int Fail(int result) {
    fError = EIO;
    return result;
  }
  std::shared_ptr<MemoryLine> fLine;
  int fError = 0;
};

std::unique_ptr<SerialPort> MemoryLine::OpenHostEnd() {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fHostOpen) return nullptr;
  fHostOpen = true;
  ++fOpens;
  return std::make_unique<HostEnd>(shared_from_this());
}

bool MemoryLine::HostOpen() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fHostOpen;
}

int MemoryLine::Opens() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fOpens;
}

SerialSettings MemoryLine::Settings() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fConfigurations.empty() ? SerialSettings{} : fConfigurations.back();
}

std::vector<SerialSettings> MemoryLine::Configurations() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fConfigurations;
}

int MemoryLine::Take(std::deque<std::uint8_t>& from, std::span<std::uint8_t> buffer, int timeoutMs,
                     std::unique_lock<std::mutex>& lock) {
  fChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [&] { return fCut || !from.empty(); });
  if (fCut) return -1;
  const std::size_t n = std::min(buffer.size(), from.size());
  std::copy_n(from.begin(), n, buffer.begin());
  from.erase(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
  return static_cast<int>(n);
}

int MemoryLine::DeviceRead(std::span<std::uint8_t> buffer, int timeoutMs) {
  std::unique_lock<std::mutex> lock(fMutex);
  return Take(fToDevice, buffer, timeoutMs, lock);
}

int MemoryLine::DeviceWrite(std::span<const std::uint8_t> bytes) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fCut) return -1;
    fToHost.insert(fToHost.end(), bytes.begin(), bytes.end());
  }
  fChanged.notify_all();
  return 0;
}

std::vector<std::uint8_t> MemoryLine::HostWritten() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fHostWritten;
}

void MemoryLine::Cut() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fCut = true;
  }
  fChanged.notify_all();
}

bool MemoryLine::IsCut() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fCut;
}

std::shared_ptr<MemoryLine> MemoryPortOpener::Line(const std::string& device) {
  std::lock_guard<std::mutex> lock(fMutex);
  std::shared_ptr<MemoryLine>& line = fLines[device];
  if (!line) line = std::make_shared<MemoryLine>();
  return line;
}

void MemoryPortOpener::Remove(const std::string& device) {
  std::lock_guard<std::mutex> lock(fMutex);
  fLines.erase(device);
}

std::unique_ptr<SerialPort> MemoryPortOpener::Open(const std::string& device, int& error) {
  std::shared_ptr<MemoryLine> line;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fAttempts.push_back(device);
    const auto it = fLines.find(device);
    if (it != fLines.end()) line = it->second;
  }
  if (!line) {
    error = ENOENT;
    return nullptr;
  }
  std::unique_ptr<SerialPort> port = line->OpenHostEnd();
  error = port ? 0 : EBUSY;
  return port;
}

std::vector<std::string> MemoryPortOpener::Attempts() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fAttempts;
}
