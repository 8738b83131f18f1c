#pragma once
// The worker routine of IQ Basic and Flytec 6015 instruments (protocol type 16): read the track
// log (the selected flights, merged), read the flight list, read and write waypoints. Plain text
// command lines at 57600 baud; flights arrive as IGC text, handled as the Brauniger/Flytec
// family's (record type, line length, A, HFDTE, B and G records).
//
// Product data: "RPA_00", "RPA_01", "RPA_02", each answered within 2000 ms, up to TIMEOUT or 30
// tries ("Requesting product info (%)"); "COM port write error" (caption "Requesting GPS product
// data"), "No valid response from GPS" (caption "Get GPS product data"). Product line "%s, SW
// %d.%d.%02d, S/N %d", display name "%s: %d" with the model and the serial number.
//
// Track list "ACT_20_  ", lines until 1000 ms of silence: "% tracks in track list found"; "No
// tracks found", "Bad track list line", "COM port write error", "COM port read error" (caption
// "Read GPS track list"). The flights to read: the command line's TRACK list, else the window's
// "Track List" (brauniger::SetTrackChooser), else the latest one.
//
// Track log, each flight after a 500 ms pause with "ACT_21_<hh>", its IGC text until 2000 ms of
// silence; every 100 points "Track position % (%m %s)" and "Progress %/?" to the host. Errors
// (caption "Read GPS track log"): "Format error % in IGC sentence" with the number of
// brauniger::IgcLineHandler, "HFDTE sentence error: " and the line, "Bad record type (%02X)",
// "Too long sentence", "No points detected", "Bad or missing A-record", "COM port write error",
// "COM port read error", and the merge's texts ("Time gap between tracks greater than 3600 s",
// "Overlapping tracks (%08X,%08X)(%08X,%08X)"). A flight without G records gives "No G-records
// found" in an information box and the log's origin 0 (file), else 1.
//
// Waypoints "ACT_31_00", lines until " Done" or 1000 ms of silence: "% waypoints received";
// "Waypoint string parse error %d" (caption "Read GPS waypoints"). Upload: per waypoint
// "ACT_32_00" and its line, the answer awaited 2000 ms; "%d of %d waypoints ok. First error was
// "<answer>"" (caption "Waypoint upload response error") when any was refused.
//
// Records in block.data: TrackPoints (block.signedIgc the first flight's text), a flight list
// std::vector<FlightListEntry> indexed by the instrument's track index, Waypoints.

#include "devtool/access/GpsAccessBlock.h"

namespace iqbasic {

int IqBasicTransfer(GpsAccessBlock& block);

}  // namespace iqbasic
