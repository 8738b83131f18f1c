#pragma once
// The worker routine of Syride instruments (protocol type 20, over USB HID): read waypoints (0),
// read track log (1: the selected flights), write waypoints (3), read the flight list (9) and
// erase waypoints (10). The device table lists it.
//
// Before every function the product: "No valid USB response" when no HID unit can be opened at
// all; up to TIMEOUT (else 10) tries one second apart ("Requesting product info (%)"), then "No
// valid response from GPS" (caption "Get GPS product data"); the firmware (0x09) and serial
// number (0x00); a SYS-Evolution below 2.35 gives "Unsupported version". The product line is
// "<model>, SNR <serial>, SW <major>.<minor>".
//
// Every exchange is repeated at most kHidTries times (HidAccess.h); a unit that never answers
// validly ends the transfer with "No valid USB response" in the box of the operation.
//
// Read track log (caption "Read GPS track log"): the flight list ("No tracklogs found",
// caption "Read track list"), the flights chosen as for a Flymaster (TRACK list of the command
// line, else the track list dialog), each read ("Reading track log %") and decoded: records of
// the SYS-Nav and SYS-Nav V3 ("Flight memory / duration inconsistency" when the memory read is
// short), the 6pack archive of IGC text of the SYS-Evolution ("Decompress: ...", "IGC decode:
// ..."; the text is kept as the signed IGC file). Flights are joined as the Flymaster's ("Time
// gap between tracks greater than 3600 s", "Overlapping tracks ..."); "No valid points found"
// when none is left. The SYS-Nav V3 task of the last flight read becomes the declared task.
//
// Read waypoints (caption "Read GPS waypoints"): every valid entry up to the end entry; "%
// waypoints received"; none at all is a failure ("No waypoints found").
//
// Write waypoints (caption "Upload GPS waypoints"): the new waypoints are appended behind the
// unit's own ("% waypoints added"; "Device waypoint memory full" when no page has room). The
// SYS-Nav rewrites its whole waypoint area: it keeps a copy of what it erases (read with
// checked answers), checks the answers to its erases and writes, and when the upload fails or
// is stopped writes the copy back ("Upload failed, the unit's waypoints were restored"; when that
// fails too, "Upload failed, the unit's waypoint memory may be damaged").
//
// Erase waypoints: "Erasing waypoints completed".
//
// Records: a track log read leaves TrackPoints (UTC, downloaded, family Syride, pressure
// altitude in the new record format), a waypoint read Waypoints, a flight list read a
// flymaster::TrackDirectory; a waypoint write takes Waypoints.

struct GpsAccessBlock;

namespace syride {

int SyrideTransfer(GpsAccessBlock& block);

}  // namespace syride
