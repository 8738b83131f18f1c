#include "tests/sim/FaultInjectingPort.h"

#include <cerrno>

namespace {

class FaultInjectingPort final : public SerialPort {
 public:
  FaultInjectingPort(std::unique_ptr<SerialPort> inner, std::shared_ptr<std::atomic<int>> count,
                     int failAt)
      : fInner(std::move(inner)), fCount(std::move(count)), fFailAt(failAt) {}

  int Configure(const SerialSettings& settings) override {
    return Fails() ? kPortStateRejected : fInner->Configure(settings);
  }
  int Purge() override { return Fails() ? -1 : fInner->Purge(); }
  int Write(std::span<const std::uint8_t> bytes) override {
    return Fails() ? -1 : fInner->Write(bytes);
  }
  int Read(std::span<std::uint8_t> buffer, int timeoutMs) override {
    return Fails() ? -1 : fInner->Read(buffer, timeoutMs);
  }
  void ClearError() override { fInner->ClearError(); }
  int LastError() const override { return fFailed ? EIO : fInner->LastError(); }

 private:
  bool Fails() {
    const int n = fCount->fetch_add(1);
    fFailed = fFailAt >= 0 && n >= fFailAt;
    return fFailed;
  }

  std::unique_ptr<SerialPort> fInner;
  std::shared_ptr<std::atomic<int>> fCount;
  const int fFailAt;
  bool fFailed = false;
};

}  // namespace

FaultInjectingOpener::FaultInjectingOpener(SerialPortOpener& inner, int failAt)
    : fInner(inner), fFailAt(failAt) {}

std::unique_ptr<SerialPort> FaultInjectingOpener::Open(const std::string& device, int& error) {
  const int n = fCount->fetch_add(1);
  if (fFailAt >= 0 && n >= fFailAt) {
    error = EIO;
    return nullptr;
  }
  std::unique_ptr<SerialPort> port = fInner.Open(device, error);
  if (!port) return nullptr;
  return std::make_unique<FaultInjectingPort>(std::move(port), fCount, fFailAt);
}
