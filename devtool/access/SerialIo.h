#pragma once
// The serial functions the protocols use on the running transfer's port (block.port): open with
// retries, speed changes, writes that land in the debug trace, and short reads that let a
// protocol keep its own deadlines and poll for a stop.

#include "devtool/access/GpsAccessBlock.h"

#include <cstdint>
#include <span>
#include <string_view>

// The longest a read waits for its first byte [ms].
constexpr int kSerialReadTimeoutMs = 50;

// Opens the block's port at speed and configures it, trying block.connectTries times one second
// apart: after each failed try "Connecting to GPS (%)" with the tries left (T, T-1, ... 1).
// A stop request ends the tries with "Transfer aborted" on the status line and no box. A "COM n"
// name means the n-th port of the machine's list, taken afresh on every try. Once open: 100 ms
// pause, the settings, a purge, another 100 ms. Gives 0 with block.port open, or -1 after an
// error box captioned "Connecting to GPS on <port>": "Could not open serial port (sure it's the
// right one ?)" when no try opened it, followed on a second line by the system's reason of the
// last try (for a permission error with ": join the dialout group"); "Error while initialising
// port" when it opened but could not be set up (no further tries then).
int OpenSerialPort(GpsAccessBlock& block, std::uint32_t speed, bool xonXoff);

// The same open and set-up once, without pauses or texts; on failure "COM port open error" on
// the status line and -1.
int OpenSerialPortOnce(GpsAccessBlock& block, std::uint32_t speed, bool xonXoff);

// OpenSerialPort with the speed and flow control the block's protocol type opens with; -1
// without a box for a type that has no serial port.
int ConnectSerial(GpsAccessBlock& block);

// Changes the speed of the open port; XON/XOFF follows the protocol type (SerialSpeeds.h).
// Then a 200 ms pause. -1 after an error box captioned "Initialising COM port" ("Error getting
// COM port state", "Error setting COM port state", "Error purging COM port buffers"); the port
// stays open.
int SetSerialSpeed(GpsAccessBlock& block, std::uint32_t speed);

// Write every byte and give 0, or -1 (the caller reports its own numbered text). Bytes go to
// the debug trace as hexadecimal, text as it is.
int WriteSerialBytes(GpsAccessBlock& block, std::span<const std::uint8_t> bytes);
int WriteSerialText(GpsAccessBlock& block, std::string_view text);
// WriteSerialText that on failure closes the port and shows "COM port write error" on the status
// line.
int WriteSerialTextOrClose(GpsAccessBlock& block, std::string_view text);

// Reads what arrives within kSerialReadTimeoutMs into buffer: the count (0 when nothing came),
// or -1 when the port failed (or is closed). The protocol traces what it received.
// Once the transfer is asked to stop every read gives -1 at once, so each wait of every protocol
// ends within one read time-out of the request; the failure the protocol then reports shows as
// "Transfer aborted" (ReportAccessError).
int ReadSerial(GpsAccessBlock& block, std::span<std::uint8_t> buffer);

// Reads the open port for milliseconds [ms] (TickCount), keeping at most buffer.size() bytes,
// then closes the port whatever happened. The count; -1 with "COM port read error" (the port
// failed) or "Missing response" (nothing came) on the status line.
int ReadSerialWindow(GpsAccessBlock& block, std::span<std::uint8_t> buffer, int milliseconds);

// Closes the port when it is open.
void CloseSerialPort(GpsAccessBlock& block);
