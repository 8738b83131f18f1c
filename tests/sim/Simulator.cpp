#include "tests/sim/Simulator.h"

#include <chrono>

class Simulator::Output final : public DeviceOutput {
 public:
  explicit Output(Simulator& sim) : fSim(sim) {}
  void Send(std::span<const std::uint8_t> bytes) override { fSim.SendAnswer(bytes); }
  using DeviceOutput::Send;

 private:
  Simulator& fSim;
};

Simulator::Simulator(DeviceLink& link, Device& device, SimFaults faults)
    : fLink(link), fDevice(device), fFaults(faults) {}

Simulator::~Simulator() {
  Stop();
}

void Simulator::Start() {
  if (fThread.joinable()) return;
  fThread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void Simulator::Stop() {
  if (!fThread.joinable()) return;
  fThread.request_stop();
  fThread.join();
}

std::vector<std::uint8_t> Simulator::Received() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fReceived;
}

std::vector<std::uint8_t> Simulator::Sent() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fSent;
}

bool Simulator::LineCut() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fCut;
}

void Simulator::Run(std::stop_token stop) {
  Output out(*this);
  fDevice.Start(out);
  std::uint8_t buffer[512];
  // After a stop request the device still takes what the program wrote before it (a last
  // command such as the power-off), then ends.
  for (;;) {
    const bool stopping = stop.stop_requested();
    const int n = fLink.Read(buffer, stopping ? 0 : 20);
    if (n < 0) {
      if (LineCut() || stopping) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (n == 0) {
      if (stopping) return;
      continue;
    }
    const std::span<const std::uint8_t> piece(buffer, static_cast<std::size_t>(n));
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fReceived.insert(fReceived.end(), piece.begin(), piece.end());
    }
    fDevice.Receive(piece, out);
  }
}

void Simulator::SendAnswer(std::span<const std::uint8_t> bytes) {
  if (fFaults.silent || bytes.empty() || LineCut()) return;
  if (fFaults.answerDelayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(fFaults.answerDelayMs));

  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  std::size_t keep = out.size();
  bool cut = false;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    const std::size_t first = fAnswerBytes;
    if (fFaults.corruptByteAt && *fFaults.corruptByteAt >= first &&
        *fFaults.corruptByteAt < first + out.size())
      out[*fFaults.corruptByteAt - first] ^= 0xFF;
    if (fFaults.cutAfterBytes && *fFaults.cutAfterBytes < first + out.size()) {
      keep = *fFaults.cutAfterBytes > first ? *fFaults.cutAfterBytes - first : 0;
      cut = true;
    }
    fAnswerBytes += keep;
  }

  const auto start = std::chrono::steady_clock::now();
  const std::chrono::microseconds perByte(fFaults.pacingBaud ? 10'000'000 / fFaults.pacingBaud : 0);
  for (std::size_t i = 0; i < keep;) {
    // Paced: one byte at a time, each when the line would have carried the ones before it.
    const std::size_t count = fFaults.pacingBaud ? 1 : keep;
    if (fFaults.pacingBaud) std::this_thread::sleep_until(start + perByte * i);
    if (fLink.Write({out.data() + i, count}) != 0) break;
    std::lock_guard<std::mutex> lock(fMutex);
    fSent.insert(fSent.end(), out.begin() + static_cast<std::ptrdiff_t>(i),
                 out.begin() + static_cast<std::ptrdiff_t>(i + count));
    i += count;
  }
  if (cut) {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fCut = true;
    }
    fLink.Cut();
  }
}
