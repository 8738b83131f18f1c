#include "devtool/protocols/iqbasic/IqBasicRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/RemainingTime.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Notify.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/TrackMerge.h"
#include "devtool/protocols/brauniger/BraunigerLink.h"
#include "devtool/protocols/brauniger/BraunigerRoutines.h"
#include "devtool/protocols/brauniger/TrackDownload.h"
#include "devtool/protocols/iqbasic/IqBasicLines.h"

#include <algorithm>
#include <cstdio>

namespace iqbasic {

namespace {

namespace fn = access_function;
using brauniger::Link;
using brauniger::ReadResult;

constexpr char kListCaption[] = "Read GPS track list";
constexpr char kLogCaption[] = "Read GPS track log";
constexpr char kWaypointCaption[] = "Read GPS waypoints";
constexpr int kAnswerWaitMs = 2000;
constexpr int kListWaitMs = 1000;
constexpr int kTrackWaitMs = 2000;

bool EndLine(std::string_view line) {
  while (!line.empty() && line.front() == ' ')
    line.remove_prefix(1);
  return line == "Done" || line == "No Data";
}

// Asks for one parameter: 1 with its value, 0 when no answer came within the wait, -1 after a
// failure shown.
int AskParameter(Link& link, std::string_view request, int parameter, std::uint32_t& value) {
  GpsAccessBlock& block = link.Block();
  if (link.SendText(request) != 0)
    return FailAccess(block, "COM port write error", "Requesting GPS product data");
  const std::uint64_t deadline = TickCount() + kAnswerWaitMs;
  for (;;) {
    const std::uint64_t now = TickCount();
    if (now >= deadline) return 0;
    std::string line;
    const ReadResult r = link.ReadLine(line, static_cast<int>(deadline - now));
    if (r == ReadResult::PortError)
      return FailAccess(block, "COM port read error", "Requesting GPS product data");
    if (r == ReadResult::Timeout) return 0;
    if (const std::optional<std::uint32_t> v = ParameterValue(line, parameter)) {
      value = *v;
      return 1;
    }
  }
}

int Connect(Link& link, Product& product) {
  GpsAccessBlock& block = link.Block();
  ShowAccessProduct(block, "");
  if (ConnectSerial(block) != 0) return -1;
  const int tries = std::max(block.connectTries, 1);
  for (int left = tries; left > 0; --left) {
    ShowAccessStatus(block, FormatPercent("Requesting product info (%)", left));
    std::uint32_t serial = 0, type = 0, version = 0;
    int got = AskParameter(link, kSerialRequest, 0, serial);
    if (got > 0) got = AskParameter(link, kTypeRequest, 1, type);
    if (got > 0) got = AskParameter(link, kVersionRequest, 2, version);
    if (got < 0) return -1;
    if (got == 0) continue;
    product.serial = serial;
    product.type = static_cast<int>(type);
    product.version = static_cast<int>(version & 0xFFFF);
    ShowAccessStatus(block, "Product data read");
    ShowAccessProduct(block, ProductLine(product));
    TrackLogDescription& d = block.description;
    d.makerName = ModelName(product.type);
    d.productDescription = ProductLine(product).substr(0, kProductDescriptionMax);
    d.displayName =
        (d.makerName + ": " + std::to_string(product.serial)).substr(0, kDisplayNameMax);
    PauseWorker(block, 1000);
    return 0;
  }
  return FailAccess(block, "No valid response from GPS", "Get GPS product data");
}

int ReadListedTracks(Link& link, std::vector<brauniger::ListedTrack>& tracks) {
  GpsAccessBlock& block = link.Block();
  tracks.clear();
  ShowAccessStatus(block, "Requesting track list");
  if (link.SendText(kTrackListRequest) != 0)
    return FailAccess(block, "COM port write error", kListCaption);
  for (;;) {
    std::string line;
    const ReadResult r = link.ReadLine(line, kListWaitMs);
    if (r == ReadResult::PortError) return FailAccess(block, "COM port read error", kListCaption);
    if (r == ReadResult::Timeout) break;
    if (line.find_first_not_of(' ') == std::string::npos || EndLine(line)) continue;
    ListedLine listed;
    if (!ParseTrackListLine(line, listed))
      return FailAccess(block, "Bad track list line", kListCaption);
    std::erase_if(tracks, [&](const brauniger::ListedTrack& t) { return t.index == listed.index; });
    tracks.push_back({listed.index, listed.start, listed.duration, line.substr(0, 99)});
  }
  std::sort(tracks.begin(), tracks.end(),
            [](const auto& a, const auto& b) { return a.index < b.index; });
  ShowAccessStatus(block, FormatPercent("% tracks in track list found", tracks.size()));
  if (tracks.empty()) return FailAccess(block, "No tracks found", kListCaption);
  return static_cast<int>(tracks.size());
}

struct Flights {
  TrackPoints log;
  std::string igc;  // the first flight's text
  bool allSigned = true;
};

int ReadFlight(Link& link, const brauniger::ListedTrack& track, bool first, Flights& flights) {
  GpsAccessBlock& block = link.Block();
  ShowAccessStatus(block, FormatPercent("Requesting track log %", track.index));
  PauseWorker(block, 500);
  block.progress = TransferProgress();
  block.progress.startTick = TickCount();
  block.progress.flightSpan = track.duration;
  if (link.SendText(TrackRequest(track.index)) != 0)
    return FailAccess(block, "COM port write error", kLogCaption);
  brauniger::IgcLineHandler handler;
  std::vector<std::uint8_t> bytes;
  std::size_t shown = 0;
  for (;;) {
    const ReadResult r = link.Read(bytes, kTrackWaitMs);
    if (r == ReadResult::PortError) return FailAccess(block, "COM port read error", kLogCaption);
    if (r == ReadResult::Timeout) break;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (first) flights.igc.append(text);
    using Status = brauniger::IgcLineHandler::Status;
    switch (handler.Feed(text)) {
      case Status::Ok:
        break;
      case Status::BadRecordType: {
        char message[40];
        std::snprintf(message, sizeof message, "Bad record type (%02X)", handler.Detail());
        return FailAccess(block, message, kLogCaption);
      }
      case Status::TooLong:
        return FailAccess(block, "Too long sentence", kLogCaption);
      case Status::FormatError:
        if (brauniger::IgcLineHandler::IsDateError(handler.Detail()))
          return FailAccess(block, "HFDTE sentence error: " + handler.FailedLine(), kLogCaption);
        return FailAccess(block, FormatPercent("Format error % in IGC sentence", handler.Detail()),
                          kLogCaption);
    }
    const std::size_t count = handler.Points().size();
    if (count > 0 && shown == 0) {
      ShowAccessStatus(block, "Receiving track log");
      shown = 1;
    }
    while (count > shown * 100) {
      const int received = static_cast<int>(shown * 100);
      const int left = EstimateRemainingSeconds(block, received, handler.Points().back().time);
      ShowAccessStatus(block,
                       FormatPercent("Track position % (%m %s)", received, left / 60, left % 60));
      block.context.Notify(FormatPercent("Progress %/?", received));
      ++shown;
    }
  }
  if (handler.Points().empty()) return FailAccess(block, "No points detected", kLogCaption);
  if (!handler.HasARecord()) return FailAccess(block, "Bad or missing A-record", kLogCaption);
  if (handler.GRecords() == 0) flights.allSigned = false;
  ShowAccessStatus(block, FormatPercent("% points received", handler.Points().size()));
  const std::string error = MergeFlights(flights.log, handler.Points());
  if (!error.empty()) return FailAccess(block, error, kLogCaption);
  return 0;
}

int ReadTrackLog(Link& link) {
  GpsAccessBlock& block = link.Block();
  std::vector<brauniger::ListedTrack> tracks;
  if (ReadListedTracks(link, tracks) < 0) return -1;
  const std::vector<int> indices = brauniger::ChooseTracks(tracks);
  if (indices.empty()) {
    ShowAccessStatus(block, "No track selected");
    return -1;
  }
  Flights flights;
  bool first = true;
  for (int index : indices) {
    const auto track = std::find_if(tracks.begin(), tracks.end(),
                                    [index](const auto& t) { return t.index == index; });
    if (ReadFlight(link, *track, first, flights) != 0) return -1;
    first = false;
  }
  TrackLogDescription& d = block.description;
  d.utc = true;
  d.pressureAltitude = true;
  d.familyCode = family_code::kIqBasic;
  d.origin = flights.allSigned ? kOriginDownload : kOriginFile;
  const int count = static_cast<int>(flights.log.size());
  ShowAccessStatus(block, FormatPercent("% points received", count));
  block.signedIgc = std::move(flights.igc);
  block.data = std::move(flights.log);
  if (!flights.allSigned) ShowInformationBox(kLogCaption, "No G-records found");
  return count;
}

int ReadFlightList(Link& link) {
  GpsAccessBlock& block = link.Block();
  std::vector<brauniger::ListedTrack> tracks;
  const int count = ReadListedTracks(link, tracks);
  if (count < 0) return -1;
  std::vector<FlightListEntry> entries;
  for (const brauniger::ListedTrack& t : tracks) {
    if (entries.size() <= static_cast<std::size_t>(t.index))
      entries.resize(static_cast<std::size_t>(t.index) + 1);
    entries[static_cast<std::size_t>(t.index)] = {t.start, t.duration};
  }
  block.description.familyCode = family_code::kIqBasic;
  block.data = std::move(entries);
  return count;
}

int ReadUnitWaypoints(Link& link) {
  GpsAccessBlock& block = link.Block();
  ShowAccessStatus(block, "Requesting waypoints");
  block.context.StartWaypointCounts();
  if (link.SendText(kWaypointsRequest) != 0)
    return FailAccess(block, "COM port write error", kWaypointCaption);
  Waypoints waypoints;
  for (;;) {
    std::string line;
    const ReadResult r = link.ReadLine(line, kListWaitMs);
    if (r == ReadResult::PortError)
      return FailAccess(block, "COM port read error", kWaypointCaption);
    if (r == ReadResult::Timeout) break;
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    if (EndLine(line)) break;
    WaypointRecord w;
    if (const int error = ParseWaypointLine(line, w); error != 0) {
      char text[48];
      std::snprintf(text, sizeof text, "Waypoint string parse error %d", error);
      return FailAccess(block, text, kWaypointCaption);
    }
    waypoints.push_back(std::move(w));
    block.context.NotifyWaypointCount(static_cast<int>(waypoints.size()));
  }
  const int count = static_cast<int>(waypoints.size());
  ShowAccessStatus(block, FormatPercent("% waypoints received", count));
  block.data = std::move(waypoints);
  return count;
}

int SendWaypoints(Link& link, const Waypoints& waypoints) {
  GpsAccessBlock& block = link.Block();
  const int total = static_cast<int>(waypoints.size());
  int ok = 0;
  std::string firstError;
  for (int i = 0; i < total; ++i) {
    const std::string command = std::string(kWaypointUploadCommand) +
                                WaypointUploadLine(waypoints[static_cast<std::size_t>(i)]);
    if (link.SendText(command) != 0)
      return FailAccess(block, "COM port write error", "Upload waypoints");
    std::string answer;
    ReadResult r = ReadResult::Data;
    do {  // blank lines are no answer
      r = link.ReadLine(answer, kAnswerWaitMs);
    } while (r == ReadResult::Data && answer.find_first_not_of(' ') == std::string::npos);
    if (r == ReadResult::PortError)
      return FailAccess(block, "COM port read error", "Upload waypoints");
    if (r == ReadResult::Timeout) answer = "no answer";
    if (UploadAccepted(answer)) {
      ++ok;
    } else if (firstError.empty()) {
      firstError = answer.substr(0, 40);
    }
    ShowAccessStatus(block, FormatPercent("Waypoint % sent", i + 1));
    block.context.Notify(FormatPercent("Sent wpt %/%", i + 1, total));
  }
  if (ok < total) {
    char text[120];
    std::snprintf(text, sizeof text, "%d of %d waypoints ok. First error was \"%s\"", ok, total,
                  firstError.c_str());
    return FailAccess(block, text, "Waypoint upload response error");
  }
  ShowAccessStatus(block, FormatPercent("% waypoints sent", total));
  return total;
}

}  // namespace

int IqBasicTransfer(GpsAccessBlock& block) {
  Waypoints upload;
  if (block.function == fn::kWriteWaypoints) {
    if (Waypoints* input = std::any_cast<Waypoints>(&block.data)) upload = std::move(*input);
    block.data.reset();
  }
  Link link(block);
  Product product;
  if (Connect(link, product) != 0) return -1;
  switch (block.function) {
    case fn::kReadTrackLog:
      return ReadTrackLog(link);
    case fn::kReadFlightList:
      return ReadFlightList(link);
    case fn::kReadWaypoints:
      return ReadUnitWaypoints(link);
    case fn::kWriteWaypoints:
      return SendWaypoints(link, upload);
    default:
      return -1;
  }
}

}  // namespace iqbasic
