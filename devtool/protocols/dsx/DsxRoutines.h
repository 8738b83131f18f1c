#pragma once
// The worker routine of DSX instruments (protocol type 13): the connection at 9600 baud that
// moves the link to 38400, the track list, the chosen tracks as IGC text, and the pilot data.
//
// Records in block.data: a track log read leaves a TrackLog (the points, merged in time order,
// and the first track's IGC text); a pilot-data write takes a dsx::PilotData.

#include "devtool/protocols/FlightChoice.h"
#include "devtool/protocols/dsx/DsxCommands.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct GpsAccessBlock;

namespace dsx {

int DsxTransfer(GpsAccessBlock& block);

// The dialog "Track List" that lets the user pick tracks: one line per listed track ("No." and
// "Records"), the track numbers in the same order; gives the chosen numbers, or nothing (cancel).
using TrackChooser = FlightLinesChooser;
// Installed by the window (empty: none, the default).
void SetTrackChooser(TrackChooser chooser);

// The tracks to download, ascending: the command line's TRACK list (those listed), else the
// chooser's pick, else (no chooser) the first listed track.
std::vector<int> SelectTracks(const std::vector<ListedTrack>& listed);

}  // namespace dsx
