#pragma once
// The instrument's list of stored flights and the choice of the ones to download.

#include "devtool/core/GpsTime.h"
#include "devtool/protocols/FlightChoice.h"
#include "devtool/protocols/flymaster/SentenceLink.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace flymaster {

constexpr int kTrackIndexMax = 254;

struct TrackDirectory {
  std::array<GpsTime, kTrackIndexMax + 1> start{};           // 0: not listed
  std::array<std::uint32_t, kTrackIndexMax + 1> duration{};  // [s]
  bool Listed(int index) const {
    return start[static_cast<std::size_t>(index)] != 0 ||
           duration[static_cast<std::size_t>(index)] != 0;
  }
  int Count() const;
};

// Sends "$PFMDNL,LST,*72" and reads "$PFMLST" lines until as many came as they give as the
// track count, or 2000 ms pass without data; indices above 254 are ignored. "% tracks in track list found" at the end. Gives the number of listed
// tracks, or -1 after an error box (caption "Read GPS track data": "E500 COM port write error",
// "E503 COM port read error", the line's check text; "No track in track list" when none came) or
// a stop.
int ReadTrackList(SentenceLink& link, TrackDirectory& directory);

// The dialog that lets the user pick flights: one line per listed track ("index  date  start
// duration"), the indices in the same order; gives the chosen indices, or nothing (cancel).
using TrackChooser = FlightLinesChooser;
// Installed by the window (empty: none, the default).
void SetTrackChooser(TrackChooser chooser);

// The listed tracks to download, ascending: the command line's TRACK list when it has one,
// else the chooser's pick, else (no chooser) the newest listed track. Empty: nothing selected.
std::vector<int> SelectTracks(const TrackDirectory& directory);

// The chooser's line of one track.
std::string TrackLine(const TrackDirectory& directory, int index);

}  // namespace flymaster
