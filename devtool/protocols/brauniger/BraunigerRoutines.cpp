#include "devtool/protocols/brauniger/BraunigerRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/CompetitionCheck.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/airspace/Airspace.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Notify.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/brauniger/AirspaceTransfer.h"
#include "devtool/protocols/brauniger/AllTracksKml.h"
#include "devtool/protocols/brauniger/TrackDownload.h"
#include "devtool/protocols/brauniger/WaypointTransfer.h"
#include "devtool/tracklog/TrackLog.h"

#include <algorithm>
#include <mutex>

namespace brauniger {

namespace {

namespace fn = access_function;

std::mutex gChooserMutex;
TrackChooser gChooser;

template <typename T>
T TakeInput(GpsAccessBlock& block) {
  T* input = std::any_cast<T>(&block.data);
  T records = input ? std::move(*input) : T();
  block.data.reset();
  return records;
}

// The competition check before a track log download (competition mode only): the
// instrument's waypoints are read and each goes through the check, none is kept. 0, or -1 when
// the waypoint read failed.
int CompetitionCheckFirst(Link& link) {
  const CompetitionCheck check = CurrentCompetitionCheck();
  if (!check.active || !check.active()) return 0;
  GpsAccessBlock& block = link.Block();
  block.selection[0] = block.selection[1] = -1;
  Waypoints waypoints;
  if (ReadWaypoints(link, waypoints) < 0) return -1;
  if (check.check)
    for (const WaypointRecord& w : waypoints)
      check.check(block, w.identifier + " " + w.comment, SemicirclesToRadians(w.latitude),
                  SemicirclesToRadians(w.longitude));
  if (check.publish) check.publish(block.selection[0], block.selection[1]);
  return 0;
}

int ReadTrackLog(Link& link, const Product& product) {
  GpsAccessBlock& block = link.Block();
  if (CompetitionCheckFirst(link) != 0) return -1;
  std::vector<ListedTrack> listed;
  std::vector<int> indices;
  const bool list = SupportsTrackList(product);
  if (list) {
    if (ReadTrackList(link, listed) < 0) return -1;
    indices = ChooseTracks(listed);
    if (indices.empty()) {
      ShowAccessStatus(block, "No track selected");
      return -1;
    }
  }
  DownloadedFlights flights;
  const int count = DownloadFlights(link, listed, indices, list, flights);
  if (count < 0) return -1;
  TrackLog log;
  log.points = std::move(flights.points);
  log.signedIgc = std::move(flights.igc);
  log.signedIgcDate = flights.igcDate;
  log.signedIgcSerial = flights.serial;
  block.description.utc = true;
  block.description.pressureAltitude = true;
  block.description.familyCode = family_code::kBrauniger;
  block.description.origin = flights.allSigned ? kOriginDownload : kOriginFile;
  log.description = block.description;
  block.data = std::move(log);
  if (!flights.allSigned) {
    ShowInformationBox("Read GPS track log", "No G-records found");
    return 0;
  }
  return 1;
}

int ReadFlightList(Link& link, const Product& product) {
  GpsAccessBlock& block = link.Block();
  std::vector<FlightListEntry> entries;
  if (SupportsTrackList(product)) {
    std::vector<ListedTrack> listed;
    if (ReadTrackList(link, listed) < 0) return -1;
    for (const ListedTrack& t : listed) {
      if (entries.size() <= static_cast<std::size_t>(t.index))
        entries.resize(static_cast<std::size_t>(t.index) + 1);
      entries[static_cast<std::size_t>(t.index)] = {t.start, t.duration};
    }
  }
  const int count = static_cast<int>(std::count_if(
      entries.begin(), entries.end(), [](const FlightListEntry& e) { return e.start != 0; }));
  block.data = std::move(entries);
  return count;
}

}  // namespace

void SetTrackChooser(TrackChooser chooser) {
  std::lock_guard lock(gChooserMutex);
  gChooser = std::move(chooser);
}

std::vector<int> ChooseTracks(const std::vector<ListedTrack>& tracks) {
  std::vector<int> chosen;
  const auto listed = [&](int index) {
    return std::any_of(tracks.begin(), tracks.end(),
                       [index](const ListedTrack& t) { return t.index == index; });
  };
  if (const BatchCommand* command = CurrentBatchCommand()) {
    // A run from the command line asks nobody: its TRACK list, or the latest flight.
    for (int index : command->tracks)
      if (index >= 0 && listed(index)) chosen.push_back(index);
    if (command->tracks[0] < 0 && !tracks.empty()) chosen.push_back(tracks.front().index);
  } else {
    TrackChooser chooser;
    {
      std::lock_guard lock(gChooserMutex);
      chooser = gChooser;
    }
    if (chooser) {
      for (int index : chooser(tracks))
        if (listed(index)) chosen.push_back(index);
    } else if (!tracks.empty()) {
      chosen.push_back(tracks.front().index);
    }
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

int Transfer(GpsAccessBlock& block) {
  Link link(block);
  Product product;
  if (Connect(link, product) != 0) {
    block.data.reset();
    return -1;
  }
  switch (block.function) {
    case fn::kReadTrackLog:
      if (block.type == protocol_type::kBraunigerAllTracks) return ReadAllTracksToKml(link, product);
      return ReadTrackLog(link, product);
    case fn::kReadFlightList:
      return ReadFlightList(link, product);
    case fn::kReadWaypoints: {
      Waypoints waypoints;
      const int count = ReadWaypoints(link, waypoints);
      if (count < 0) return -1;
      block.data = std::move(waypoints);
      return count;
    }
    case fn::kWriteWaypoints:
      return WriteWaypoints(link, TakeInput<Waypoints>(block));
    case fn::kUploadAirspaces:
      return UploadAirspaces(link, TakeInput<Airspaces>(block));
    case fn::kReadAirspaceList: {
      Airspaces airspaces;
      const int count = ReadAirspaceList(link, airspaces);
      if (count < 0) return -1;
      block.data = std::move(airspaces);
      return count;
    }
    default:
      return -1;
  }
}

}  // namespace brauniger
