/*
 * Simulates a USB unit in memory. MemoryUsbOpener maps vendor and product IDs to shared units, and
 * opening one hands out a HostEnd that keeps the unit alive and serves the UsbDevice calls from
 * it. The open and every host call pass through Count, so fault injection and unplugging govern
 * each of them. Test code fills the IN pipes with QueueInterrupt and QueueBulk, whose notify wakes
 * readers waiting in Read, while host writes are recorded and passed to the write handler. One
 * mutex guards all unit state, and only one host end may be open at a time.
 */
#include "devtool/access/MemoryUsbUnit.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

// Holding a shared_ptr lets the host end outlive the test's own handle to the unit; its destructor
// frees the unit for the next OpenHostEnd.
class MemoryUsbUnit::HostEnd final : public UsbDevice {
 public:
  explicit HostEnd(std::shared_ptr<MemoryUsbUnit> unit) : fUnit(std::move(unit)) {}
  ~HostEnd() override {
    std::lock_guard<std::mutex> lock(fUnit->fMutex);
    fUnit->fHostOpen = false;
  }
  HostEnd(const HostEnd&) = delete;
  HostEnd& operator=(const HostEnd&) = delete;

  int ReadInterrupt(std::span<std::uint8_t> buffer, int timeoutMs) override {
    return Result(fUnit->Read(fUnit->fInterrupt, buffer, timeoutMs));
  }
  int ReadBulk(std::span<std::uint8_t> buffer, int timeoutMs) override {
    return Result(fUnit->Read(fUnit->fBulk, buffer, timeoutMs));
  }
  // The handler is copied under the lock and run after the lock is released, so it may call
  // QueueBulk or other locking members without deadlocking on the non-recursive mutex. The write
  // is recorded before the handler runs, and the time-out is ignored.
  int WriteBulk(std::span<const std::uint8_t> bytes, int) override {
    WriteHandler handler;
    {
      std::lock_guard<std::mutex> lock(fUnit->fMutex);
      if (!fUnit->Count()) return Result(-1);
      fUnit->fWritten.emplace_back(bytes.begin(), bytes.end());
      handler = fUnit->fHandler;
    }
    if (handler) handler(bytes, *fUnit);
    return static_cast<int>(bytes.size());
  }
  int ApiVersion(std::uint32_t& version) override {
    std::lock_guard<std::mutex> lock(fUnit->fMutex);
    if (!fUnit->Count() || fUnit->fApiVersionFails) return Result(-1);
    version = fUnit->fApiVersion;
    return 0;
  }
  int LastError() const override { return fError; }

 private:
  // Only failures touch fError, which then reports EIO; a later success leaves it unchanged.
  int Result(int n) {
    if (n < 0) fError = EIO;
    return n;
  }
  std::shared_ptr<MemoryUsbUnit> fUnit;
  int fError = 0;
};

void MemoryUsbUnit::SetWriteHandler(WriteHandler handler) {
  std::lock_guard<std::mutex> lock(fMutex);
  fHandler = std::move(handler);
}

std::unique_ptr<UsbDevice> MemoryUsbUnit::OpenHostEnd() {
  std::lock_guard<std::mutex> lock(fMutex);
  // A failing or unplugged unit counts the open as an operation and refuses it, the same as an
  // open while another host end exists.
  if (fHostOpen || !Count()) return nullptr;
  fHostOpen = true;
  return std::make_unique<HostEnd>(shared_from_this());
}

bool MemoryUsbUnit::HostOpen() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fHostOpen;
}

void MemoryUsbUnit::QueueInterrupt(std::vector<std::uint8_t> transfer) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fInterrupt.transfers.push_back(std::move(transfer));
  }
  // Notifying outside the lock lets a woken reader take the mutex at once.
  fChanged.notify_all();
}

void MemoryUsbUnit::QueueBulk(std::vector<std::uint8_t> transfer) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fBulk.transfers.push_back(std::move(transfer));
  }
  fChanged.notify_all();
}

std::vector<std::vector<std::uint8_t>> MemoryUsbUnit::Written() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fWritten;
}

void MemoryUsbUnit::SetWaitCapMs(int milliseconds) {
  std::lock_guard<std::mutex> lock(fMutex);
  fWaitCapMs = milliseconds;
}

void MemoryUsbUnit::SetApiVersion(std::uint32_t version, bool fail) {
  std::lock_guard<std::mutex> lock(fMutex);
  fApiVersion = version;
  fApiVersionFails = fail;
}

void MemoryUsbUnit::FailFrom(int failAt) {
  std::lock_guard<std::mutex> lock(fMutex);
  fFailAt = failAt;
  fOperations = 0;
}

int MemoryUsbUnit::Operations() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fOperations;
}

void MemoryUsbUnit::Unplug() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fUnplugged = true;
  }
  fChanged.notify_all();
}

// The counter increments even for calls that fail, so Operations reports every attempt. Example:
// FailFrom(2) lets operations 0 and 1 pass and fails every one from 2 on.
bool MemoryUsbUnit::Count() {
  const int n = fOperations++;
  return !fUnplugged && (fFailAt < 0 || n < fFailAt);
}

int MemoryUsbUnit::Read(Pipe& pipe, std::span<std::uint8_t> buffer, int timeoutMs) {
  std::unique_lock<std::mutex> lock(fMutex);
  if (!Count()) return -1;
  // Example: a 1000 ms time-out with the default cap of 20 waits 20 ms at most; the predicate also
  // covers data already queued and spurious wake-ups.
  const auto wait = std::chrono::milliseconds(std::min(timeoutMs, fWaitCapMs));
  fChanged.wait_for(lock, wait, [&] { return fUnplugged || !pipe.transfers.empty(); });
  if (fUnplugged) return -1;
  if (pipe.transfers.empty()) return 0;
  const std::vector<std::uint8_t>& front = pipe.transfers.front();
  if (pipe.emptyPiece) {
    pipe.emptyPiece = false;
    pipe.offset = 0;
    pipe.transfers.pop_front();
    return 0;
  }
  // Example with a 64-byte buffer: a 100-byte transfer gives 64, then 36, and is popped. A
  // 128-byte transfer gives 64, 64 and then an empty read. A zero-length transfer is popped at
  // once with 0.
  const std::size_t n = std::min(buffer.size(), front.size() - pipe.offset);
  if (n) std::memcpy(buffer.data(), front.data() + pipe.offset, n);
  pipe.offset += n;
  if (pipe.offset == front.size()) {
    // The n > 0 test keeps a zero-size buffer from owing a closing empty piece.
    if (n == buffer.size() && n > 0) {
      pipe.emptyPiece = true;  // a full last piece: the transfer ends with an empty one
    } else {
      pipe.offset = 0;
      pipe.transfers.pop_front();
    }
  }
  return static_cast<int>(n);
}

void MemoryUsbOpener::Add(std::uint16_t vendor, std::uint16_t product,
                          std::shared_ptr<MemoryUsbUnit> unit) {
  std::lock_guard<std::mutex> lock(fMutex);
  fUnits[{vendor, product}] = std::move(unit);
}

void MemoryUsbOpener::Remove(std::uint16_t vendor, std::uint16_t product) {
  std::lock_guard<std::mutex> lock(fMutex);
  fUnits.erase({vendor, product});
}

std::unique_ptr<UsbDevice> MemoryUsbOpener::Open(std::uint16_t vendor, std::uint16_t product,
                                                 int& error) {
  std::shared_ptr<MemoryUsbUnit> unit;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    ++fAttempts;
    const auto it = fUnits.find({vendor, product});
    if (it != fUnits.end()) unit = it->second;
  }
  // OpenHostEnd runs after the opener's lock is released, so the opener's and the unit's mutexes
  // are never held together.
  std::unique_ptr<UsbDevice> device = unit ? unit->OpenHostEnd() : nullptr;
  // ENODEV means no unit is registered for the ID pair; EBUSY means a known unit refused, because
  // it is already open, unplugged or failing.
  if (!device) error = unit ? EBUSY : ENODEV;
  return device;
}

int MemoryUsbOpener::Attempts() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fAttempts;
}
