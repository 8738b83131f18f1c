#pragma once
// The Brauniger/Flytec transfers as worker routines of the GPS access layer (protocol type 4):
// read track log (with type 11: every chosen flight into one KML file, AllTracksKml.h), read flight list, read and write waypoints, upload airspaces, read the
// airspace list. The device table lists them.
//
// Records in block.data: a track log read leaves a TrackLog (points, the first flight's IGC
// text with its date and logger serial; description: UTC, pressure altitude, the Brauniger
// family, IGC origin 1 when every flight had G records); a flight list read leaves
// std::vector<FlightListEntry>; a waypoint read leaves Waypoints; a waypoint write takes
// Waypoints; an airspace upload takes Airspaces (the ones to send); an airspace list read
// leaves Airspaces. A failed transfer leaves nothing.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/protocols/brauniger/BraunigerConnect.h"

#include <functional>
#include <vector>

namespace brauniger {

int Transfer(GpsAccessBlock& block);

// Picks the tracks to download from the instrument's list (called on the worker; it may show a
// dialog and wait for it). Gives the chosen indices; none ends the transfer.
using TrackChooser = std::function<std::vector<int>(const std::vector<ListedTrack>&)>;
// Installs the chooser of an interactive run (the main window's "Track List"). A run from the
// command line takes its TRACK list, or the first listed track (the latest flight) without one;
// so does a run without a chooser.
void SetTrackChooser(TrackChooser chooser);

// The indices to download, ascending: the TRACK list of the command line (those the instrument
// lists), the chooser's choice, or the first listed track.
std::vector<int> ChooseTracks(const std::vector<ListedTrack>& tracks);

}  // namespace brauniger
