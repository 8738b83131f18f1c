#pragma once
// Opening a USB unit for the running transfer, with the tries and texts of a connection.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/UsbDevice.h"

#include <cstdint>
#include <memory>

// Opens the unit with vendor and product, trying block.connectTries times one second apart:
// each try shows "Connecting to GPS (%)" with the tries left (T, T-1, ... 1) first; a stop
// request ends the tries with "Transfer aborted" on the status line and no box. The debug trace
// notes each unit tried ("USB device name:" and its IDs). Once open, a 100 ms pause. Gives the
// unit, or null after the error box "Could not open USB port" (caption "Connecting to GPS")
// with the reason of the last try on a second line (UsbDeviceOpener::ErrorText: for a unit the
// user may not open, "No permission: a udev rule is needed ..."). The caller owns the unit: it is
// closed when the pointer goes. Its reads give -1 at once after a stop request and never wait
// longer than 50 ms without looking at it, whatever time-out the protocol asks for.
std::unique_ptr<UsbDevice> OpenUsbUnit(GpsAccessBlock& block, std::uint16_t vendor,
                                       std::uint16_t product);
