#pragma once
// The device's end of a serial line, where a simulator reads what the program sent and writes
// its answers: the master side of a pseudo-terminal or the device end of an in-memory line.

#include "devtool/access/MemoryLine.h"

#include <cstdint>
#include <memory>
#include <span>

class DeviceLink {
 public:
  virtual ~DeviceLink() = default;
  // What the program sent, waiting at most timeoutMs [ms] for it: the count, 0, or -1 once the
  // line is cut.
  virtual int Read(std::span<std::uint8_t> buffer, int timeoutMs) = 0;
  // 0 or -1.
  virtual int Write(std::span<const std::uint8_t> bytes) = 0;
  // Cuts the line like a pulled cable: the program's reads fail from now on.
  virtual void Cut() = 0;
};

// The device end of an in-memory line.
class MemoryDeviceLink final : public DeviceLink {
 public:
  explicit MemoryDeviceLink(std::shared_ptr<MemoryLine> line) : fLine(std::move(line)) {}
  int Read(std::span<std::uint8_t> buffer, int timeoutMs) override {
    return fLine->DeviceRead(buffer, timeoutMs);
  }
  int Write(std::span<const std::uint8_t> bytes) override { return fLine->DeviceWrite(bytes); }
  void Cut() override { fLine->Cut(); }

 private:
  std::shared_ptr<MemoryLine> fLine;
};
