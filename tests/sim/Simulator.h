#pragma once
// Device simulators: a device behaviour (what it answers to what it receives) runs on its own
// thread over the device end of a line, with optional pacing to a baud rate and injected
// faults.

#include "tests/sim/DeviceLink.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

// Where a device's answers go; the simulator applies pacing and faults on the way.
class DeviceOutput {
 public:
  virtual ~DeviceOutput() = default;
  virtual void Send(std::span<const std::uint8_t> bytes) = 0;
  void Send(std::string_view text) {
    Send({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
};

// A device's behaviour. Called on the simulator's thread only.
class Device {
 public:
  virtual ~Device() = default;
  // Once when the simulator starts (a device that talks first).
  virtual void Start(DeviceOutput&) {}
  // With every piece the program sent, as it arrives (a request may come in several pieces).
  virtual void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) = 0;
};

// Sends back what it receives.
class EchoDevice final : public Device {
 public:
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override { out.Send(bytes); }
};

// Answers from code.
class FunctionDevice final : public Device {
 public:
  using Handler = std::function<void(std::span<const std::uint8_t>, DeviceOutput&)>;
  explicit FunctionDevice(Handler handler) : fHandler(std::move(handler)) {}
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override {
    fHandler(bytes, out);
  }

 private:
  Handler fHandler;
};

// Faults of the line and of the device.
struct SimFaults {
  // The line is cut once this many bytes of answers went out (0: before the first answer).
  std::optional<std::size_t> cutAfterBytes;
  // The answer byte with this index (counted over all answers from 0) goes out with its bits
  // inverted.
  std::optional<std::size_t> corruptByteAt;
  bool silent = false;    // the device never answers
  int answerDelayMs = 0;  // [ms] before each answer
  // [baud] answers go out no faster than a line of this speed carries them (10 bits a byte);
  // 0 = at once.
  std::uint32_t pacingBaud = 0;
};

class Simulator {
 public:
  Simulator(DeviceLink& link, Device& device, SimFaults faults = {});
  ~Simulator();  // stops
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  void Start();
  // Stops the thread and waits for it.
  void Stop();

  // Everything the program sent, and every answer byte that went out (after faults).
  std::vector<std::uint8_t> Received() const;
  std::vector<std::uint8_t> Sent() const;
  // Whether the line has been cut by the cut fault.
  bool LineCut() const;

 private:
  class Output;
  void Run(std::stop_token stop);
  void SendAnswer(std::span<const std::uint8_t> bytes);

  DeviceLink& fLink;
  Device& fDevice;
  const SimFaults fFaults;
  mutable std::mutex fMutex;
  std::vector<std::uint8_t> fReceived, fSent;
  std::size_t fAnswerBytes = 0;  // answer bytes produced (before the cut)
  bool fCut = false;
  std::jthread fThread;
};
