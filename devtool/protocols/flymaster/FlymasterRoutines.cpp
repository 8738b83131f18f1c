#include "devtool/protocols/flymaster/FlymasterRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/CompetitionCheck.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/Notify.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/TrackMerge.h"
#include "devtool/protocols/flymaster/BlockDownload.h"
#include "devtool/protocols/flymaster/FlightMemory.h"
#include "devtool/protocols/flymaster/FlymasterWaypoints.h"
#include "devtool/protocols/flymaster/PilotData.h"
#include "devtool/protocols/garmin/GarminOptions.h"
#include "devtool/tracklog/IgcFile.h"
#include "devtool/tracklog/ProgramVersion.h"

namespace flymaster {

namespace {

namespace fn = access_function;
constexpr const char kLogCaption[] = "Read GPS track log";
constexpr int kPagedIdleMs = 500;
constexpr int kSignedIdleMs = 2000;

template <typename T>
T TakeInput(GpsAccessBlock& block) {
  T* input = std::any_cast<T>(&block.data);
  T records = input ? std::move(*input) : T();
  block.data.reset();
  return records;
}

// PWROFF with a command line, the setting "Pwr off after log read" without one.
bool PowerOffAfterLogRead() {
  if (const BatchCommand* command = CurrentBatchCommand()) return command->powerOff;
  return SettingNumber(Setting::FlymasterPwrOff) != 0;
}

// The competition check before a track log download: the instrument's waypoints go through it
// (competition mode only). 0, or -1 when the waypoint read failed.
int CompetitionCheckFirst(SentenceLink& link) {
  const CompetitionCheck check = CurrentCompetitionCheck();
  if (!check.active || !check.active()) return 0;
  GpsAccessBlock& block = link.Block();
  block.selection[0] = block.selection[1] = -1;
  Waypoints none;
  const auto each = [&](const WaypointRecord& w) {
    if (check.check)
      check.check(block, w.identifier + " " + w.comment, SemicirclesToRadians(w.latitude),
                  SemicirclesToRadians(w.longitude));
  };
  if (ReadWaypoints(link, none, each) < 0) return -1;
  if (check.publish) check.publish(block.selection[0], block.selection[1]);
  return 0;
}

int MergeOrFail(GpsAccessBlock& block, TrackPoints& log, TrackPoints& track) {
  const std::string error = MergeFlights(log, track);
  if (error.empty()) return 0;
  ReportAccessError(block, error, kLogCaption);
  return -1;
}

int ReadBlockFlights(SentenceLink& link, const TrackDirectory& directory,
                     const std::vector<int>& selected, TrackPoints& log) {
  GpsAccessBlock& block = link.Block();
  std::uint32_t serial = 0;
  std::string description;
  for (int index : selected) {
    TrackPoints track;
    if (DownloadBlockFlight(link, directory, index, track, serial, description) < 0) return -1;
    if (MergeOrFail(block, log, track) != 0) return -1;
  }
  if (!description.empty()) block.description.productDescription = description;
  block.description.displayName = std::string(kMakerName) + ": " + std::to_string(serial);
  ShowAccessStatus(block, FormatPercent("% points received", log.size()));
  if (PowerOffAfterLogRead()) link.Send("$PFMOFF*14\r\n");
  return 0;
}

int ReadPagedFlights(SentenceLink& link, const TrackDirectory& directory,
                     const std::vector<int>& selected, TrackPoints& log) {
  GpsAccessBlock& block = link.Block();
  std::vector<std::uint8_t> image;
  for (int index : selected) {
    if (CollectFlightMemory(link, directory, index, 1, kPagedIdleMs, image) != 0) return -1;
    TrackPoints track;
    std::unique_ptr<DeclaredTask> task;
    const std::string error = ParsePagedMemory(image, track, task);
    if (!error.empty()) {
      ReportAccessError(block, error, "Parsing track log data");
      return -1;
    }
    ShowAccessStatus(block, FormatPercent("% points received", track.size()));
    if (MergeOrFail(block, log, track) != 0) return -1;
    if (task) block.task = std::move(task);
  }
  return 0;
}

int ReadSignedFlight(SentenceLink& link, const Product& product, const TrackDirectory& directory,
                     int index, TrackPoints& log) {
  GpsAccessBlock& block = link.Block();
  PauseWorker(block, 500);
  std::vector<std::uint8_t> image;
  if (CollectFlightMemory(link, directory, index, 2, kSignedIdleMs, image) != 0) return -1;
  std::string igc;
  const std::string error =
      SignedMemoryIgc(image, {product.serialNumber, NavdropVersionNumber()}, igc);
  if (!error.empty()) {
    ReportAccessError(block, error, kLogCaption);
    return -1;
  }
  IgcParseResult parsed;
  if (ParseIgcText(igc, parsed) < 0) {
    ReportAccessError(block, parsed.error, "Decode IGC data");
    return -1;
  }
  log = std::move(parsed.points);
  block.signedIgc = std::move(igc);
  ShowAccessStatus(block, FormatPercent("% points received", log.size()));
  return 0;
}

int ReadTrackLog(SentenceLink& link, const Product& product) {
  GpsAccessBlock& block = link.Block();
  if (CompetitionCheckFirst(link) != 0) return -1;
  TrackDirectory directory;
  if (ReadTrackList(link, directory) < 0) return -1;
  const std::vector<int> selected = SelectTracks(directory);
  if (selected.empty()) {
    ShowAccessStatus(block, "No track selected");
    return -1;
  }
  TrackPoints log;
  int result = 0;
  switch (product.generation) {
    case 0:
      result = ReadBlockFlights(link, directory, selected, log);
      break;
    case 1:
      result = ReadPagedFlights(link, directory, selected, log);
      break;
    default:
      result = ReadSignedFlight(link, product, directory, selected.front(), log);
      break;
  }
  if (result != 0) {
    block.task.reset();
    block.signedIgc.clear();
    return -1;
  }
  TrackLogDescription& d = block.description;
  d.utc = true;
  d.pressureAltitude = true;
  d.origin = kOriginDownload;
  d.familyCode = family_code::kFlymaster;
  const int count = static_cast<int>(log.size());
  block.data = std::move(log);
  return count;
}

}  // namespace

int FlymasterTransfer(GpsAccessBlock& block) {
  SentenceLink link(block);
  if (block.function == fn::kWritePilotData)
    return WritePilotData(link, TakeInput<PilotData>(block));
  // Only the track log download's sub-parameter names the protocol.
  const ProductRequest request = block.function != fn::kReadTrackLog ? ProductRequest::Either
                                 : block.subParameter == 0           ? ProductRequest::Old
                                                                     : ProductRequest::Current;
  Product product;
  if (block.function == fn::kWriteWaypoints) {
    const Waypoints waypoints = TakeInput<Waypoints>(block);
    if (ConnectFlymaster(link, request, product) != 0) return -1;
    return WriteWaypoints(link, product, waypoints);
  }
  if (ConnectFlymaster(link, request, product) != 0) return -1;
  switch (block.function) {
    case fn::kReadTrackLog:
      return ReadTrackLog(link, product);
    case fn::kReadFlightList: {
      TrackDirectory directory;
      const int count = ReadTrackList(link, directory);
      if (count < 0) return -1;
      std::vector<FlightListEntry> entries(directory.start.size());
      for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {directory.start[i], directory.duration[i]};
      block.data = std::move(entries);
      return count;
    }
    case fn::kReadWaypoints: {
      Waypoints waypoints;
      const int count = ReadWaypoints(link, waypoints);
      if (count < 0) return -1;
      block.data = std::move(waypoints);
      return count;
    }
    default:
      return -1;
  }
}

}  // namespace flymaster
