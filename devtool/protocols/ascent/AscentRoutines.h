#pragma once
// The worker routine of Ascent instruments (protocol type 19): read the track log (one or more
// selected flights), erase the track log memory, read the flight list.
//
// Every function first reads the product data: 0x01, an 18-byte answer within 200 ms of silence,
// up to TIMEOUT or 10 tries ("Requesting product info (%)"), else "No valid response from GPS"
// (caption "Get GPS product data"); "E500 COM port write error", "E503 COM port read error"
// (caption "Read product data").
//
// Records in block.data: a track log read leaves TrackPoints (a flight delivered as IGC text also
// leaves that text in block.signedIgc); a flight list read leaves std::vector<FlightListEntry>,
// latest first. Times are UTC; the family code is 12. A failed transfer leaves nothing.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/protocols/FlightChoice.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ascent {

int AscentTransfer(GpsAccessBlock& block);

// The flights listed by the instrument, latest first.
struct ListedFlight {
  int number = 0;              // the instrument's flight number
  GpsTime start = 0;           // seconds 0
  std::uint32_t duration = 0;  // [s]
};

// The chooser of an interactive run (the main window's "Track List"): one line per listed flight,
// the positions in the list in the same order; gives the chosen positions, or nothing (cancel).
// A run from the command line takes its TRACK list (positions in the list, 0 the latest flight),
// or the latest flight without one; so does a run without a chooser.
using TrackChooser = FlightLinesChooser;
void SetTrackChooser(TrackChooser chooser);

// The chooser's line of a listed flight: position, flight number, date, start and duration.
std::string FlightLine(const ListedFlight& flight, int position);

}  // namespace ascent
