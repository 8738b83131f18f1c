#pragma once
// Ports that fail on purpose: every operation on them (the open, each Configure, Purge, Write
// and Read) is counted, and from the failAt-th on (counted from 0) each one fails. A test runs a
// conversation once to count its operations, then again with failAt = 0, 1, ... so that every
// step of the conversation fails once.

#include "devtool/access/SerialPort.h"

#include <atomic>
#include <memory>

class FaultInjectingOpener final : public SerialPortOpener {
 public:
  // Opens through inner; failAt < 0 never fails (counting only).
  FaultInjectingOpener(SerialPortOpener& inner, int failAt);
  std::unique_ptr<SerialPort> Open(const std::string& device, int& error) override;
  // Operations counted so far (the failed ones too).
  int Operations() const { return fCount->load(); }
  // Whether an injected fault happened.
  bool Injected() const { return fFailAt >= 0 && Operations() > fFailAt; }

 private:
  SerialPortOpener& fInner;
  const int fFailAt;
  std::shared_ptr<std::atomic<int>> fCount = std::make_shared<std::atomic<int>>(0);
};
