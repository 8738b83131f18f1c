#pragma once
// An in-memory USB unit for tests: the host's end is a UsbDevice; the unit's side answers each
// bulk write from code (on the writing thread) and fills the interrupt and bulk IN pipes.
// Thread-safe.
//
// Each queued transfer is read in pieces of at most the reader's buffer size; a transfer whose
// length is a multiple of the piece size ends with an empty piece, as on a real bus.

#include "devtool/access/UsbDevice.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class MemoryUsbUnit : public std::enable_shared_from_this<MemoryUsbUnit> {
 public:
  // Called with every transfer the host writes, before the write returns.
  using WriteHandler = std::function<void(std::span<const std::uint8_t>, MemoryUsbUnit&)>;
  void SetWriteHandler(WriteHandler handler);

  // The host's end; null while it is open already (units are claimed by one process).
  std::unique_ptr<UsbDevice> OpenHostEnd();
  bool HostOpen() const;

  void QueueInterrupt(std::vector<std::uint8_t> transfer);
  void QueueBulk(std::vector<std::uint8_t> transfer);
  // Every transfer the host wrote, in order.
  std::vector<std::vector<std::uint8_t>> Written() const;

  // A read of an empty pipe waits for at most this long [ms] of real time, whatever time-out it
  // asked for (default 20), so a silent unit costs a test little.
  void SetWaitCapMs(int milliseconds);
  // The version ApiVersion gives; failApiVersion makes it fail.
  void SetApiVersion(std::uint32_t version, bool fail = false);

  // Fault injection: every operation of the host (the open, ApiVersion, each read and write)
  // is counted; from the failAt-th on (counted from 0) each one fails. failAt < 0: never.
  void FailFrom(int failAt);
  int Operations() const;
  // Unplugs the unit: opens and every operation fail from now on.
  void Unplug();

 private:
  class HostEnd;
  struct Pipe {
    std::deque<std::vector<std::uint8_t>> transfers;
    std::size_t offset = 0;   // bytes of the front transfer read already
    bool emptyPiece = false;  // the front transfer still owes its closing empty piece
  };
  // Counts an operation; false when it is to fail.
  bool Count();
  int Read(Pipe& pipe, std::span<std::uint8_t> buffer, int timeoutMs);

  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  WriteHandler fHandler;
  Pipe fInterrupt, fBulk;
  std::vector<std::vector<std::uint8_t>> fWritten;
  int fWaitCapMs = 20;
  std::uint32_t fApiVersion = 0x00010000;
  bool fApiVersionFails = false;
  int fFailAt = -1;
  int fOperations = 0;
  bool fUnplugged = false;
  bool fHostOpen = false;
};

// An opener that knows in-memory units by vendor and product ID.
class MemoryUsbOpener final : public UsbDeviceOpener {
 public:
  void Add(std::uint16_t vendor, std::uint16_t product, std::shared_ptr<MemoryUsbUnit> unit);
  void Remove(std::uint16_t vendor, std::uint16_t product);
  std::unique_ptr<UsbDevice> Open(std::uint16_t vendor, std::uint16_t product, int& error) override;
  int Attempts() const;

 private:
  mutable std::mutex fMutex;
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::shared_ptr<MemoryUsbUnit>> fUnits;
  int fAttempts = 0;
};
