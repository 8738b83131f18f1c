#include "devtool/protocols/digifly/DigiflyRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/RemainingTime.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/Clock.h"
#include "devtool/core/Notify.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/TrackMerge.h"
#include "devtool/protocols/brauniger/BraunigerLink.h"
#include "devtool/protocols/digifly/DigiflySentences.h"
#include "devtool/protocols/digifly/DigiflyWaypoints.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace digifly {

namespace {

namespace fn = access_function;
using brauniger::Link;
using brauniger::ReadResult;

constexpr char kListCaption[] = "Read GPS track list";
constexpr char kLogCaption[] = "Read GPS track log";
constexpr char kWaypointCaption[] = "Read GPS waypoints";
constexpr char kUploadCaption[] = "Upload waypoints";
constexpr int kProductWaitMs = 2000;
constexpr int kListWaitMs = 1000;
constexpr int kMemoryWaitMs = 2000;
constexpr std::size_t kListSentenceMax = 16 + 255 * 28;

FlightChooserSlot gChooser;

int Connect(Link& link) {
  GpsAccessBlock& block = link.Block();
  ShowAccessProduct(block, "");
  if (ConnectSerial(block) != 0) return -1;
  const bool air = (block.subParameter & 1) != 0;
  const int rounds = std::max(block.connectTries / 2, 1);
  for (int round = 0; round < rounds; ++round) {
    ShowAccessStatus(block, FormatPercent("Requesting product info (%)", rounds - round));
    if (link.SendText(kProductRequest) != 0)
      return FailAccess(block, "COM port write error", "Requesting GPS product data");
    const std::uint64_t deadline = TickCount() + kProductWaitMs;
    while (TickCount() < deadline) {
      std::string sentence;
      const ReadResult r =
          link.ReadSentence(sentence, static_cast<int>(deadline - TickCount()), 120);
      if (r == ReadResult::PortError)
        return FailAccess(block, "COM port read error", "Requesting GPS product data");
      if (r == ReadResult::Timeout) break;
      if (sentence.rfind("$PDGFVID", 0) != 0) continue;
      Product product;
      if (!ParseProduct(sentence, product))
        return FailAccess(block, "Bad/missing user name", "Reading product data");
      ShowAccessStatus(block, "Product data read");
      char line[128];
      std::snprintf(line, sizeof line, "%s, SN%s, SW%s", product.model.c_str(),
                    product.serial.c_str(), product.version.c_str());
      ShowAccessProduct(block, line);
      TrackLogDescription& d = block.description;
      d.makerName = air ? "DigiflyAir" : "LeonardoPro";
      d.productDescription = (product.model + " SN" + product.serial + " SW" + product.version)
                                 .substr(0, kProductDescriptionMax);
      d.displayName = (d.makerName + ": " + product.serial).substr(0, kDisplayNameMax);
      PauseWorker(block, 1000);
      return 0;
    }
  }
  return FailAccess(block, "No valid response from GPS", "Get GPS product data");
}

int ReadFlightList(Link& link, std::vector<Flight>& flights) {
  GpsAccessBlock& block = link.Block();
  ShowAccessStatus(block, "Requesting track list");
  if (link.SendText(kFlightListRequest) != 0)
    return FailAccess(block, "COM port write error", kListCaption);
  std::string sentence;
  const ReadResult r = link.ReadSentence(sentence, kListWaitMs, kListSentenceMax);
  if (r == ReadResult::PortError) return FailAccess(block, "COM port read error", kListCaption);
  if (r == ReadResult::Timeout)
    return FailAccess(block, "Timeout reading flight list data", kListCaption);
  const std::string error = ParseFlightList(sentence, flights);
  if (!error.empty()) return FailAccess(block, error, kListCaption);
  std::stable_sort(flights.begin(), flights.end(),
                   [](const Flight& a, const Flight& b) { return a.start > b.start; });
  ShowAccessStatus(block, FormatPercent("% tracks found", flights.size()));
  if (flights.empty()) return -1;  // no box
  return static_cast<int>(flights.size());
}

std::string FlightLine(const Flight& f, int position) {
  const CalendarTime t = GpsTimeToCalendar(f.start);
  const std::uint32_t d = f.end - f.start;
  char text[80];
  std::snprintf(text, sizeof text, "%3d  %02u.%02u.%04u  %02u:%02u:%02u  %02u:%02u:%02u", position,
                t.day, t.month, t.year, t.hour, t.minute, t.second, d / 3600, d / 60 % 60, d % 60);
  return text;
}

std::vector<int> SelectFlights(const std::vector<Flight>& flights) {
  std::vector<int> positions(flights.size());
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int>(i);
  return ChooseFlights(
      positions, [&](std::size_t i) { return FlightLine(flights[i], static_cast<int>(i)); },
      gChooser.Get());
}

int ReadError(GpsAccessBlock& block, int code) {
  return FailAccess(block, FormatPercent("Error % reading track log", code), kLogCaption);
}

int ReadFlight(Link& link, const Flight& flight, int position, TrackPoints& track) {
  GpsAccessBlock& block = link.Block();
  ShowAccessStatus(block, FormatPercent("Requesting track log %", position));
  PauseWorker(block, 500);
  block.progress = TransferProgress();
  block.progress.startTick = TickCount();
  block.progress.flightSpan = flight.end - flight.start;
  block.context.StartPositions();
  std::vector<std::uint8_t> bytes;
  for (const MemoryRead& read : FlightReads(flight)) {
    if (block.context.Aborted()) return ReadError(block, 11);
    if (link.SendText(MemoryRequest(read)) != 0) return ReadError(block, 10);
    std::string sentence;
    ReadResult r = ReadResult::Data;
    const std::uint64_t deadline = TickCount() + kMemoryWaitMs;
    for (;;) {  // sentences of other kinds are passed over while the answer is awaited
      const std::uint64_t now = TickCount();
      if (now >= deadline) {
        r = ReadResult::Timeout;
        break;
      }
      r = link.ReadSentence(sentence, static_cast<int>(deadline - now), 240);
      if (r != ReadResult::Data || sentence.rfind("$PDGFRMM", 0) == 0) break;
    }
    if (r == ReadResult::PortError) return ReadError(block, block.context.Aborted() ? 11 : 13);
    if (r == ReadResult::Timeout) return ReadError(block, 12);
    if (const int code = ParseMemoryAnswer(sentence, read.count, bytes); code != 0)
      return ReadError(block, code);
    for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
      TrackPointRecord p = DecodeRecord(std::span<const std::uint8_t, kRecordSize>(
          bytes.data() + at, static_cast<std::size_t>(kRecordSize)));
      if (track.empty()) p.flags |= kPointNewSegment;
      if (AppendTrackPoint(track, p) != 0) return ReadError(block, 2);
      block.context.NotifyPosition(p);
      const int received = static_cast<int>(track.size());
      if (received == 1) ShowAccessStatus(block, "Receiving track log");
      if (received % 30 == 0) {
        const int left = EstimateRemainingSeconds(block, received, p.time);
        ShowAccessStatus(block,
                         FormatPercent("Track position % (%m %s)", received, left / 60, left % 60));
        block.context.Notify(FormatPercent("Progress %/?", received));
      }
    }
  }
  if (track.empty()) return FailAccess(block, "No points detected", kLogCaption);
  return 0;
}

int ReadTrackLog(Link& link) {
  GpsAccessBlock& block = link.Block();
  std::vector<Flight> flights;
  if (ReadFlightList(link, flights) < 0) return -1;
  const std::vector<int> positions = SelectFlights(flights);
  if (positions.empty()) {
    ShowAccessStatus(block, "No track selected");
    return -1;
  }
  TrackPoints log;
  for (int position : positions) {
    TrackPoints track;
    if (ReadFlight(link, flights[static_cast<std::size_t>(position)], position, track) != 0)
      return -1;
    const std::string error = MergeFlights(log, track, OverlapText::StartStop);
    if (!error.empty()) return FailAccess(block, error, kLogCaption);
  }
  const int count = static_cast<int>(log.size());
  ShowAccessStatus(block, FormatPercent("% points received", count));
  TrackLogDescription& d = block.description;
  d.utc = true;
  d.pressureAltitude = true;
  d.origin = kOriginDownload;
  d.familyCode = family_code::kDigifly;
  block.data = std::move(log);
  return count;
}

int ReadFlightListOnly(Link& link) {
  GpsAccessBlock& block = link.Block();
  std::vector<Flight> flights;
  const int count = ReadFlightList(link, flights);
  if (count < 0) return -1;
  std::vector<FlightListEntry> entries;
  for (const Flight& f : flights)
    entries.push_back({f.start, f.end - f.start});
  block.description.familyCode = family_code::kDigifly;
  block.data = std::move(entries);
  return count;
}


int Aborted(GpsAccessBlock& block) {
  ShowAccessStatus(block, "Transfer aborted");
  return -1;
}

// A page of the waypoint memory, kWaypointEntriesPerRead entries a read; status: the text that
// shows the percentage read ("Reading current waypoints (%)"), caption: that of the errors.
int ReadWaypointPage(Link& link, int page, const char* status, const char* caption,
                     std::vector<std::uint8_t>& memory) {
  GpsAccessBlock& block = link.Block();
  memory.clear();
  std::vector<std::uint8_t> bytes;
  for (int entry = 0; entry < kWaypointEntries; entry += kWaypointEntriesPerRead) {
    if (block.context.Aborted()) return Aborted(block);
    ShowAccessStatus(block, FormatPercent(status, entry * 100 / kWaypointEntries));
    const int count = std::min(kWaypointEntriesPerRead, kWaypointEntries - entry) *
                      kWaypointEntrySize;
    if (link.SendText(WaypointMemorySentence(page, entry * kWaypointEntrySize, count)) != 0 ||
        link.SendText(kWaypointReadRequest) != 0)
      return FailAccess(block, "COM port write error", caption);
    std::string sentence;
    const ReadResult r = link.ReadSentence(sentence, kMemoryWaitMs, 240);
    if (r == ReadResult::PortError) return FailAccess(block, "COM port read error", caption);
    if (r == ReadResult::Timeout)
      return FailAccess(block, FormatPercent("Error % reading waypoints", 12), caption);
    if (const int code = ParseWaypointAnswer(sentence, count, bytes); code != 0)
      return FailAccess(block, FormatPercent("Error % reading waypoints", code), caption);
    memory.insert(memory.end(), bytes.begin(), bytes.end());
  }
  return 0;
}

std::span<const std::uint8_t, kWaypointEntrySize> EntryAt(const std::vector<std::uint8_t>& memory,
                                                          int entry) {
  return std::span<const std::uint8_t, kWaypointEntrySize>(
      memory.data() + static_cast<std::size_t>(entry) * kWaypointEntrySize,
      static_cast<std::size_t>(kWaypointEntrySize));
}

int ReadUnitWaypoints(Link& link) {
  GpsAccessBlock& block = link.Block();
  block.context.StartWaypointCounts();
  std::vector<std::uint8_t> memory;
  if (ReadWaypointPage(link, WaypointPage(block.subParameter), "Reading waypoints (%)",
                       kWaypointCaption, memory) != 0)
    return -1;
  Waypoints waypoints;
  for (int entry = 0; entry < kWaypointEntries; ++entry) {
    WaypointRecord w;
    if (!DecodeWaypointEntry(EntryAt(memory, entry), w)) continue;
    waypoints.push_back(std::move(w));
    block.context.NotifyWaypointCount(static_cast<int>(waypoints.size()));
  }
  const int count = static_cast<int>(waypoints.size());
  ShowAccessStatus(block, FormatPercent("% waypoints received", count));
  block.data = std::move(waypoints);
  return count;
}

// The unit's list is read first: a waypoint whose identifier is there replaces that entry, the
// others take free entries. When they do not all fit, nothing is written.
int SendWaypoints(Link& link, const Waypoints& waypoints) {
  GpsAccessBlock& block = link.Block();
  const int page = WaypointPage(block.subParameter);
  std::vector<std::uint8_t> memory;
  if (ReadWaypointPage(link, page, "Reading current waypoints (%)", kUploadCaption, memory) != 0)
    return -1;
  std::vector<std::string> held(kWaypointEntries);
  for (int entry = 0; entry < kWaypointEntries; ++entry)
    held[static_cast<std::size_t>(entry)] = EntryIdentifier(EntryAt(memory, entry));
  struct Write {
    int entry = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Write> writes;
  int fresh = 0;
  for (const WaypointRecord& w : waypoints) {
    std::vector<std::uint8_t> bytes = EncodeWaypointEntry(w);
    const std::string id = EntryIdentifier(
        std::span<const std::uint8_t, kWaypointEntrySize>(bytes.data(), bytes.size()));
    auto slot = std::find(held.begin(), held.end(), id);
    if (id.empty() || slot == held.end()) {
      slot = std::find(held.begin(), held.end(), std::string());
      if (slot == held.end())
        return FailAccess(block, "Waypoint buffer in GPS full", kUploadCaption);
      *slot = id.empty() ? std::string(1, '\0') : id;  // taken
      ++fresh;
    }
    writes.push_back({static_cast<int>(slot - held.begin()), std::move(bytes)});
  }
  const int total = static_cast<int>(writes.size());
  int errors = 0;
  std::vector<std::uint8_t> echo;
  for (int i = 0; i < total; ++i) {
    if (block.context.Aborted()) return Aborted(block);
    const Write& w = writes[static_cast<std::size_t>(i)];
    if (link.SendText(WaypointMemorySentence(page, w.entry * kWaypointEntrySize,
                                             kWaypointEntrySize, w.bytes)) != 0)
      return FailAccess(block, "COM port write error", kUploadCaption);
    std::string sentence;
    const ReadResult r = link.ReadSentence(sentence, kMemoryWaitMs, 240);
    if (r == ReadResult::PortError) return FailAccess(block, "COM port read error", kUploadCaption);
    if (r == ReadResult::Timeout) return FailAccess(block, "No response from GPS", kUploadCaption);
    // The unit answers with the entry as it stored it.
    if (ParseWaypointAnswer(sentence, kWaypointEntrySize, echo) != 0 || echo != w.bytes) ++errors;
    ShowAccessStatus(block, FormatPercent("Waypoint % sent", i + 1));
    block.context.Notify(FormatPercent("Sent wpt %/%", i + 1, total));
  }
  const std::string result =
      FormatPercent("% wpts sent (% new, % errors)", total - errors, fresh, errors);
  ShowAccessStatus(block, result);
  if (errors > 0) return FailAccess(block, result, kUploadCaption);
  return total;
}

}  // namespace

void SetTrackChooser(TrackChooser chooser) {
  gChooser.Set(std::move(chooser));
}

int DigiflyTransfer(GpsAccessBlock& block) {
  Waypoints upload;
  if (block.function == fn::kWriteWaypoints) {
    if (Waypoints* input = std::any_cast<Waypoints>(&block.data)) upload = std::move(*input);
    block.data.reset();
  }
  Link link(block);
  if (Connect(link) != 0) return -1;
  switch (block.function) {
    case fn::kReadTrackLog:
      return ReadTrackLog(link);
    case fn::kReadFlightList:
      return ReadFlightListOnly(link);
    case fn::kReadWaypoints:
      return ReadUnitWaypoints(link);
    case fn::kWriteWaypoints:
      return SendWaypoints(link, upload);
    default:
      return -1;
  }
}

}  // namespace digifly
