/*
 * Frames packets with a 12-byte header and moves them over the device's pipes, writing every piece
 * sent or received to the debug trace. StartSession sends a start-session request, then polls the
 * interrupt pipe, switching to the bulk pipe after a data-available notice, until the
 * session-started reply arrives or 10 s pass. ReadPacket reads the interrupt pipe until such a
 * notice sets fBulkMode. From then on every read uses the bulk pipe. StartSession tracks the pipe
 * in a local flag and never touches fBulkMode.
 */
#include "devtool/protocols/garmin/UsbLink.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/core/Clock.h"

#include <cstdio>

namespace garmin {

namespace {

constexpr int kInterruptPiece = 64;
constexpr int kBulkPiece = 4096;
constexpr int kInterruptPieceMs = 500;
constexpr int kBulkPieceMs = 3000;
constexpr int kWriteMs = 500;
// Read stops early only when a piece arrives or the pipe fails, so a silent pipe costs 49 pauses
// of 20 ms plus the time spent inside the reads.
constexpr int kReadAttempts = 50;
// The most one packet may take on the pipe [bytes]: far more than the packets of the transfers
// here (only kUsbMaxPacket of one is kept), so a unit that keeps streaming full pieces ends the
// read with a failure instead of holding the worker for ever (and the failure still fits into
// the debug trace after the pieces).
constexpr std::size_t kMaxTransferBytes = 16384;
constexpr std::uint32_t kAttemptPauseMs = 20;
constexpr std::uint64_t kSessionStartMs = 10000;
constexpr const char* kConnectCaption = "Read GPS product data";

// snprintf cuts the text at 63 characters; the line break is traced separately.
void TraceLine(const char* format, unsigned value) {
  char line[64];
  std::snprintf(line, sizeof line, format, value);
  TraceText(line);
  TraceText("\r\n");
}

}  // namespace

std::vector<std::uint8_t> EncodeUsbPacket(std::uint8_t type, std::uint16_t id,
                                          std::span<const std::uint8_t> data) {
  // The zero fill keeps the reserved header bytes 0. For example, a 2-byte command gives 14 bytes:
  // type at 0, id at 4, size 2 at 8 and the data from 12.
  std::vector<std::uint8_t> bytes(kUsbHeaderSize + data.size(), 0);
  bytes[0] = type;
  PutU16(bytes, 4, id);
  PutU32(bytes, 8, static_cast<std::uint32_t>(data.size()));
  std::copy(data.begin(), data.end(), bytes.begin() + kUsbHeaderSize);
  return bytes;
}

int UsbLink::Send(std::uint8_t type, std::uint16_t id, std::span<const std::uint8_t> data) {
  const std::vector<std::uint8_t> bytes = EncodeUsbPacket(type, id, data);
  TraceText("Bulk OUT pipe:\r\n");
  TraceBytes(bytes);
  // Header and data go out in one write, and a partial write counts as failure like an error.
  const int n = fDevice.WriteBulk(bytes, kWriteMs);
  if (n < 0) {
    TraceLine("Bulk OUT error 1 (0x%08x)", static_cast<unsigned>(fDevice.LastError()));
    return -1;
  }
  if (static_cast<std::size_t>(n) != bytes.size()) {
    TraceLine("Bulk OUT error 2 (0x%08x)", static_cast<unsigned>(n));
    return -1;
  }
  return 0;
}

int UsbLink::SendCommand(std::uint16_t command) {
  // A command is an application-layer packet whose data is the 16-bit command number.
  const std::vector<std::uint8_t> data = U16Data(command);
  return Send(kPidCommand, data);
}

int UsbLink::ReadOnce(bool bulk, std::vector<std::uint8_t>& bytes) {
  const int piece = bulk ? kBulkPiece : kInterruptPiece;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(piece));
  bytes.clear();
  // total counts the bytes asked for, not received, so the cap trips after 256 full interrupt
  // pieces or 4 full bulk pieces.
  for (std::size_t total = 0;; total += static_cast<std::size_t>(piece)) {
    if (total >= kMaxTransferBytes) {
      TraceText(bulk ? "Bulk IN error 3\r\n" : "INT pipe error 3\r\n");
      return -1;
    }
    const int n = bulk ? fDevice.ReadBulk(buffer, kBulkPieceMs)
                       : fDevice.ReadInterrupt(buffer, kInterruptPieceMs);
    if (n < 0) {
      TraceText(bulk ? "Bulk IN error 1\r\n" : "INT pipe error 1\r\n");
      return -1;
    }
    // An empty piece after full ones ends the packet with what was gathered, while an empty first
    // piece gives 0.
    if (n == 0) break;
    TraceText(bulk ? "Bulk IN pipe:\r\n" : "Interrupt IN pipe:\r\n");
    TraceBytes({buffer.data(), static_cast<std::size_t>(n)});
    // bytes never exceeds kUsbMaxPacket (267), so room cannot wrap, and later bytes are traced but
    // dropped.
    const std::size_t room = kUsbMaxPacket - bytes.size();
    const std::size_t keep =
        static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(keep));
    // A short piece ends the packet, while an exact multiple of the piece size waits for an empty
    // piece or the cap.
    if (n != piece) break;
  }
  return static_cast<int>(bytes.size());
}

int UsbLink::Read(bool bulk, std::vector<std::uint8_t>& bytes) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const int n = ReadOnce(bulk, bytes);
    // Only "nothing came" is retried, and a failure (-1) is returned at once.
    if (n != 0) return n;
    if (attempt + 1 < kReadAttempts) PauseWorker(fBlock, kAttemptPauseMs);
  }
  TraceText(bulk ? "Bulk IN error 2\r\n" : "INT pipe error 2\r\n");
  return 0;
}

void UsbLink::StartError(const std::string& text) {
  ReportAccessError(fBlock, text, kConnectCaption);
}

int UsbLink::StartSession(std::uint32_t& unitId) {
  // The start request is a protocol-layer packet with no data.
  if (Send(kUsbProtocolLayer, kUsbStartSession, {}) != 0) {
    StartError("E001 Bulk OUT error");
    return -1;
  }
  const std::uint64_t deadline = TickCount() + kSessionStartMs;
  bool bulk = false;
  std::vector<std::uint8_t> bytes;
  while (TickCount() < deadline) {
    const int n = ReadOnce(bulk, bytes);
    if (n < 0) {
      if (bulk) {
        char text[48];
        std::snprintf(text, sizeof text, "E003 Start session error (%d)", fDevice.LastError());
        StartError(text);
      } else {
        StartError("E002 Start session error");
      }
      return -1;
    }
    if (n == 0) {
      if (bulk) {
        bulk = false;  // nothing on the bulk pipe: back to the interrupt pipe
        // When the bulk pipe is empty it reads the interrupt pipe at once, and anything found
        // there falls through to the checks below.
        if (ReadOnce(false, bytes) < 0) {
          StartError("E008 Start session error");
          return -1;
        }
        if (bytes.empty()) continue;
      } else {
        PauseWorker(fBlock, kAttemptPauseMs);
        continue;
      }
    }
    // Short or application-layer packets are ignored during the handshake.
    if (bytes.size() < kUsbHeaderSize || bytes[0] != kUsbProtocolLayer) continue;
    const std::uint16_t id = GetU16(bytes, 4);
    if (id == kUsbSessionStarted) {
      // The reply must be exactly the header plus the 4-byte unit ID at offset 12.
      if (bytes.size() != 16) {
        StartError("E004 Start session error");
        return -1;
      }
      unitId = GetU32(bytes, 12);
      TraceLine("Unit ID = %u", unitId);
      return 0;
    }
    if (id == kUsbDataAvailable) {
      // The notice carries no data, and the next pass reads the bulk pipe.
      if (bytes.size() != kUsbHeaderSize) {
        StartError("E005 Start session error");
        return -1;
      }
      bulk = true;
      continue;
    }
    // Any other protocol-layer id ends the start.
    StartError("E006 Start session error");
    return -1;
  }
  StartError("E007 Start session error");
  return -1;
}

namespace {

// 0 when bytes hold an application packet (then in packet), else shortError or typeError.
int TakeApplicationPacket(const std::vector<std::uint8_t>& bytes, Packet& packet, int typeError,
                          int shortError) {
  if (bytes.size() < kUsbHeaderSize) return shortError;
  if (bytes[0] != kUsbApplicationLayer) return typeError;
  // The declared size is clipped to what arrived: declared 10 with 6 present gives 6 bytes, and
  // declared 4 with 20 present gives 4.
  const std::size_t declared = GetU32(bytes, 8);
  const std::size_t present = bytes.size() - kUsbHeaderSize;
  packet.Assign(GetU16(bytes, 4),
                {bytes.data() + kUsbHeaderSize, declared < present ? declared : present});
  return 0;
}

}  // namespace

int UsbLink::ReadPacket(Packet& packet) {
  std::vector<std::uint8_t> bytes;
  if (fBulkMode) {
    if (Read(true, bytes) <= 0) return 7;
    return TakeApplicationPacket(bytes, packet, 8, 9);
  }
  // Both a failure and 50 empty attempts give 1.
  if (Read(false, bytes) <= 0) return 1;
  if (bytes.size() < kUsbHeaderSize) return 6;
  if (bytes[0] == kUsbProtocolLayer) {
    if (GetU16(bytes, 4) != kUsbDataAvailable) return 2;
    // The flag is set before the bulk read, so it stays set even if that read fails.
    fBulkMode = true;  // for the rest of the session
    if (Read(true, bytes) <= 0) return 3;
    return TakeApplicationPacket(bytes, packet, 4, 5);
  }
  if (bytes[0] != kUsbApplicationLayer) return 6;
  // A short packet and an unknown type both give 6.
  return TakeApplicationPacket(bytes, packet, 6, 6);
}

}  // namespace garmin
