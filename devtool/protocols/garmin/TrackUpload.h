#pragma once
// Track uploads over either link: a list of waypoints sent as a track log (track name = the
// first waypoint's identifier), and airspaces sent as one track log each.

#include "devtool/protocols/garmin/GarminConnect.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <string>
#include <vector>

namespace garmin {

// One selected airspace, turned into the points of its boundary (no points: it is skipped).
struct AirspaceTrack {
  std::string name;
  Waypoints points;
};
using AirspaceTracks = std::vector<AirspaceTrack>;

// What one track upload is: its name and, for an airspace, its number (from 1) in the texts.
struct TrackUploadInfo {
  std::string name;
  int airspace = 0;  // 0: not an airspace
};

// Serial: the records packet (points + 1 unless the protocol is A300), the track header for A301
// and A302 (display on, colour 0, the name), the points ("Sending point % of %" every fifth,
// "CTR %: ..." for an airspace), transfer complete with command 6, each acknowledged; "Point %
// of % sent". Nothing is sent for no points. Gives the count, or -1 after an error box (caption
// "Upload track log" or "Upload CTR", E500 to E508) or a stop; after the records packet every
// failure sends the abort-transfer command.
int SerialTrackUpload(SerialLink& link, const Unit& unit, const Waypoints& points,
                      const TrackUploadInfo& info);

// USB: the same packets without acknowledgements; "Transfer completed". E503 to E510.
int UsbTrackUpload(UsbLink& link, const Unit& unit, const Waypoints& points,
                   const TrackUploadInfo& info);

// "No points for CTR % sent" with number, caption "Upload CTR".
void ReportSkippedAirspace(GpsAccessBlock& block, int number);

// Each airspace with points is uploaded as a track named after it; one without is skipped and
// afterwards "No points for CTR % sent" (caption "Upload CTR") names the first skipped. Gives
// the number of tracks uploaded, or -1 when an upload failed (its box shown).
template <typename Link>
int UploadAirspaces(Link& link, const Unit& unit, const AirspaceTracks& airspaces,
                    int (*upload)(Link&, const Unit&, const Waypoints&, const TrackUploadInfo&)) {
  int uploaded = 0, firstSkipped = 0;
  for (std::size_t i = 0; i < airspaces.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    if (airspaces[i].points.empty()) {
      if (!firstSkipped) firstSkipped = number;
      continue;
    }
    if (upload(link, unit, airspaces[i].points, {airspaces[i].name, number}) < 0) return -1;
    ++uploaded;
  }
  if (firstSkipped) ReportSkippedAirspace(link.Block(), firstSkipped);
  return uploaded;
}

}  // namespace garmin
