#pragma once
// An in-memory HID unit for tests: each report the host writes is answered from code (on the
// writing thread) by queuing answer reports; a read of an empty queue gives 0 at once, as a
// time-out would. Thread-safe.

#include "devtool/access/HidDevice.h"

#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class MemoryHidUnit : public std::enable_shared_from_this<MemoryHidUnit> {
 public:
  using Report = std::array<std::uint8_t, kHidReportSize>;
  using WriteHandler = std::function<void(const Report& request, MemoryHidUnit& unit)>;
  void SetWriteHandler(WriteHandler handler);
  void QueueAnswer(const Report& answer);

  // The host's end; null while it is open already.
  std::unique_ptr<HidDevice> OpenHostEnd();
  bool HostOpen() const;

  // Fault injection: every write and read of the host is counted; from the failAt-th on
  // (counted from 0) each one fails. failAt < 0: never.
  void FailFrom(int failAt);
  int Operations() const;

 private:
  class HostEnd;
  bool Count();  // false when this operation fails

  mutable std::mutex fMutex;
  WriteHandler fHandler;
  std::deque<Report> fAnswers;
  bool fOpen = false;
  int fFailAt = -1, fOperations = 0;
};

// Opens one in-memory unit as a Syride of a model (none: no unit present).
class MemoryHidOpener final : public HidDeviceOpener {
 public:
  void SetUnit(std::shared_ptr<MemoryHidUnit> unit, int model) {
    fUnit = std::move(unit);
    fModel = model;
  }
  std::unique_ptr<HidDevice> OpenSyride(int& model, int& error) override;

 private:
  std::shared_ptr<MemoryHidUnit> fUnit;
  int fModel = 0;
};
