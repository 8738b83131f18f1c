#include "devtool/protocols/syride/SyrideRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/DebugTrace.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/HidDevice.h"
#include "devtool/access/UsbDevice.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/flymaster/TrackList.h"
#include "devtool/protocols/TrackMerge.h"
#include "devtool/protocols/syride/SixPack.h"
#include "devtool/protocols/syride/SyrideLink.h"
#include "devtool/tracklog/IgcFile.h"

#include <algorithm>
#include <any>
#include <cerrno>
#include <cstdio>
#include <new>

namespace syride {

namespace {

namespace fn = access_function;

constexpr const char kProductCaption[] = "Get GPS product data";
constexpr const char kLogCaption[] = "Read GPS track log";
constexpr const char kListCaption[] = "Read track list";
constexpr const char kReadWaypointCaption[] = "Read GPS waypoints";
constexpr const char kUploadCaption[] = "Upload GPS waypoints";
constexpr const char kEraseCaption[] = "Erase GPS waypoints";
constexpr const char kNoAnswer[] = "No valid USB response";
constexpr int kMaxFlights = 255;

// Where each model keeps its flights and waypoints.
constexpr std::uint32_t kSectorSize = 65536;
constexpr std::uint32_t kSectorData = 24;  // SYS-Nav: the data start in each sector
constexpr std::uint32_t kV3FlightBase = 0x110C800, kV3TaskBase = 0x123B000;
constexpr std::uint32_t kEvolutionFlightBase = 0x304F6000;
constexpr std::uint32_t kFlightStride = 0x130000;
constexpr std::size_t kTaskSize = 6144;
constexpr std::uint32_t kSysNavWaypoints = 0x1A000, kSysNavWaypointSize = 0x6000;
constexpr std::size_t kSysNavEntries = 1228;
constexpr std::uint32_t kV3FirstPage = 0x7400, kV3Pages = 0x400;
constexpr std::uint32_t kEvolutionFirstPage = 1111625, kEvolutionPages = 1564;

const char* ModelName(int model) {
  switch (model) {
    case kSysNav:
      return "SYS-Nav";
    case kSysNavV3:
      return "SYS-Nav V3";
    default:
      return "SYS-Evolution";
  }
}

std::uint32_t Little32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Product {
  std::uint32_t major = 0, minor = 0, serial = 0;
  bool newFormat = false;
  bool longWaypoints = false;  // SYS-Evolution: entries of 52 bytes
};

struct Flight {
  GpsTime start = 0;
  std::uint32_t duration = 0;  // [s]
  std::uint32_t sector = 0;
  std::uint32_t size = 0;  // SYS-Evolution [bytes]
};

// The waypoint memory of a model: pages of entries (the SYS-Nav's area as one page).
struct WaypointArea {
  std::uint32_t firstPage;
  std::uint32_t pages;
  std::size_t entrySize;
  std::size_t perPage;
  std::size_t pageBytes;
};

WaypointArea AreaOf(int model, bool longWaypoints) {
  switch (model) {
    case kSysNav:
      return {0, 1, 20, kSysNavEntries, kSysNavWaypointSize};
    case kSysNavV3:
      return {kV3FirstPage, kV3Pages, 20, 25, kPageSize};
    default:
      return {kEvolutionFirstPage, kEvolutionPages, longWaypoints ? 52u : 20u,
              longWaypoints ? 9u : 25u, kPageSize};
  }
}

class Session {
 public:
  Session(GpsAccessBlock& block, HidDevice& device, int model)
      : fBlock(block), fLink(block, device, model), fModel(model) {}

  GpsAccessBlock& Block() { return fBlock; }
  SyrideLink& Link() { return fLink; }
  int Model() const { return fModel; }
  Product product;

  // The failure of an exchange in the box of the operation (none after a stop).
  int Fail(LinkEnd end, const char* caption) {
    if (end == LinkEnd::Stopped)
      ShowAccessStatus(fBlock, "Transfer aborted");
    else
      ReportAccessError(fBlock, kNoAnswer, caption);
    return -1;
  }

  int ReadProduct() {
    std::uint8_t payload[63];
    LinkEnd end = fLink.Command(kFirmware, {}, payload);
    if (end != LinkEnd::Done) return Fail(end, kProductCaption);
    product.major = Little32(payload);
    product.minor = Little32(payload + 4);
    end = fLink.Command(kSerialNumber, {}, payload);
    if (end != LinkEnd::Done) return Fail(end, kProductCaption);
    product.serial = Little32(payload);
    const auto above = [&](std::uint32_t major, std::uint32_t minor) {
      return product.major > major || (product.major == major && product.minor > minor);
    };
    switch (fModel) {
      case kSysNav:
        product.newFormat = above(1, 20);
        break;
      case kSysNavV3:
        product.newFormat = above(3, 15);
        break;
      default:
        product.newFormat = true;
        if (!above(2, 34)) {
          ReportAccessError(fBlock, "Unsupported version", kProductCaption);
          return -1;
        }
        std::vector<std::uint8_t> page;
        end = fLink.Read(kEvolutionFirstPage * kPageSize, kPageSize, page);
        if (end != LinkEnd::Done) return Fail(end, kProductCaption);
        product.longWaypoints =
            page[508] == 0xFE && page[509] == 0xFE && page[510] == 0xFE && page[511] == 0xFE;
        break;
    }
    char line[120];
    std::snprintf(line, sizeof line, "%s, SNR %u, SW %u.%u", ModelName(fModel), product.serial,
                  product.major, product.minor);
    ShowAccessProduct(fBlock, line);
    ShowAccessStatus(fBlock, "Product data read");
    PauseWorker(fBlock, 500);
    return 0;
  }

  // The flights in the unit's order; -1 after the box.
  int ReadFlightList(std::vector<Flight>& flights) {
    ShowAccessStatus(fBlock, "Requesting number of flights");
    std::uint8_t payload[63];
    LinkEnd end = fLink.Command(kFlightCount, {}, payload);
    if (end != LinkEnd::Done) return Fail(end, kListCaption);
    const int count = std::min<int>(payload[0], kMaxFlights);
    if (count == 0) {
      ShowAccessStatus(fBlock, "No tracklogs found");
      ReportAccessError(fBlock, "No tracklogs found", kListCaption);
      return -1;
    }
    for (int i = 0; i < count; ++i) {
      const std::uint8_t index = static_cast<std::uint8_t>(i);
      end = fLink.Command(kFlightEntry, {&index, 1}, payload);
      if (end != LinkEnd::Done) return Fail(end, kListCaption);
      Flight f;
      f.start = static_cast<GpsTime>(Little32(payload) - kUnixToGps);
      f.sector = fModel == kSysEvolution ? (payload[6] | payload[7] << 8) : payload[6];
      f.duration = payload[8] | payload[9] << 8;
      if (fModel == kSysEvolution) f.size = Little32(payload + 20);
      flights.push_back(f);
    }
    ShowAccessStatus(fBlock, FormatPercent("% tracks in track list read", count));
    return count;
  }

  // The flight's bytes as the memory holds them; -1 after the box.
  int ReadFlight(const Flight& f, std::vector<std::uint8_t>& data) {
    const std::size_t size =
        fModel == kSysEvolution ? f.size : ExpectedFlightSize(f.duration, product.newFormat);
    LinkEnd end = LinkEnd::Done;
    if (fModel == kSysNav) {
      std::uint32_t sector = f.sector;
      data.clear();
      while (data.size() < size && sector != 255) {
        std::vector<std::uint8_t> link, piece;
        end = fLink.Read(sector * kSectorSize + 3, 1, link, false);
        if (end != LinkEnd::Done) break;
        const std::size_t n = std::min<std::size_t>(size - data.size(), kSectorSize - kSectorData);
        end = fLink.Read(sector * kSectorSize + kSectorData, n, piece);
        if (end != LinkEnd::Done) break;
        data.insert(data.end(), piece.begin(), piece.end());
        sector = link[0];
      }
    } else {
      const std::uint32_t base = fModel == kSysNavV3 ? kV3FlightBase : kEvolutionFlightBase;
      end = fLink.Read(base + f.sector * kFlightStride, size, data);
    }
    if (end == LinkEnd::Failed) return Fail(end, kLogCaption);
    if (end == LinkEnd::Stopped || data.size() != size) {
      ReportAccessError(fBlock, "Flight memory / duration inconsistency", kLogCaption);
      return -1;
    }
    return 0;
  }

 private:
  GpsAccessBlock& fBlock;
  SyrideLink fLink;
  int fModel;
};

// Opens the unit, trying once a second. Null after the box or a stop.
std::unique_ptr<HidDevice> OpenUnit(GpsAccessBlock& block, int& model) {
  const int tries = ConnectTries(10);
  int error = 0;
  for (int left = tries; left > 0; --left) {
    ShowAccessStatus(block, FormatPercent("Requesting product info (%)", left));
    std::unique_ptr<HidDevice> device = HidOpener().OpenSyride(model, error);
    if (device) {
      TraceText("Product: " + device->ProductString() + "\r\n");
      return device;
    }
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return nullptr;
    }
    if (left > 1) PauseWorker(block, 1000);
  }
  // A unit the user may not open says how to cure it.
  ReportAccessError(block,
                    error == EACCES
                        ? std::string("No valid response from GPS\n") + kUsbPermissionText
                        : std::string("No valid response from GPS"),
                    kProductCaption);
  return nullptr;
}

int ReadTrackLog(Session& s) {
  GpsAccessBlock& block = s.Block();
  block.selection[0] = block.selection[1] = -1;  // no competition selection from this unit
  std::vector<Flight> flights;
  if (s.ReadFlightList(flights) < 0) return -1;
  flymaster::TrackDirectory directory;
  for (std::size_t i = 0; i < flights.size() && i <= flymaster::kTrackIndexMax; ++i) {
    directory.start[i] = flights[i].start;
    directory.duration[i] = flights[i].duration;
  }
  const std::vector<int> selected = flymaster::SelectTracks(directory);
  if (selected.empty()) {
    ShowAccessStatus(block, "No track selected");
    return -1;
  }
  TrackPoints log;
  std::string igc;
  std::vector<std::uint8_t> task;
  for (int index : selected) {
    const Flight& flight = flights[static_cast<std::size_t>(index)];
    ShowAccessStatus(block, FormatPercent("Reading track log %", index + 1));
    std::vector<std::uint8_t> data;
    if (s.ReadFlight(flight, data) != 0) return -1;
    TrackPoints track;
    if (s.Model() == kSysEvolution) {
      std::vector<std::uint8_t> text;
      const std::string error = UnpackSixPack(data, text);
      if (!error.empty()) {
        ReportAccessError(block, error, kLogCaption);
        return -1;
      }
      igc.assign(text.begin(), text.end());
      IgcParseResult parsed;
      if (ParseIgcText(igc, parsed) < 0) {
        ReportAccessError(block, "IGC decode: " + parsed.error, kLogCaption);
        return -1;
      }
      track = std::move(parsed.points);
    } else {
      if (s.Model() == kSysNavV3) {
        const LinkEnd end =
            s.Link().Read(kV3TaskBase + flight.sector * kFlightStride, kTaskSize, task);
        if (end != LinkEnd::Done) return s.Fail(end, kLogCaption);
      }
      if (DecodeFlight(data, flight.start, flight.duration, s.product.newFormat, track) < 0) {
        ReportAccessError(block, "Track log memory allocation", kLogCaption);
        return -1;
      }
    }
    const std::string error = MergeFlights(log, track);
    if (!error.empty()) {
      ReportAccessError(block, error, kLogCaption);
      return -1;
    }
    PauseWorker(block, 500);
  }
  if (log.empty()) {
    ReportAccessError(block, "No valid points found", kLogCaption);
    return -1;
  }
  if (s.Model() == kSysNavV3) {
    std::string name;
    std::vector<TurnPoint> turnPoints;
    if (DecodeTask(task, name, turnPoints))
      block.task = BuildDeclaredTask(name, turnPoints, log, GpsTimeNow());
  }
  const int count = static_cast<int>(log.size());
  ShowAccessStatus(block, FormatPercent("% points received", count));
  TrackLogDescription& d = block.description;
  d.utc = true;
  d.origin = kOriginDownload;
  d.familyCode = family_code::kSyride;
  d.pressureAltitude = s.product.newFormat;
  d.makerName = "Syride";
  d.productDescription = ModelName(s.Model());
  d.displayName = std::string(ModelName(s.Model())) + ": " + std::to_string(s.product.serial);
  if (selected.size() == 1 && !igc.empty()) block.signedIgc = std::move(igc);
  block.data = std::move(log);
  return count;
}

// Takes the valid entries of one page up to an end entry; gives whether the end came and how
// many were valid.
bool TakeEntries(std::span<const std::uint8_t> bytes, const WaypointArea& area,
                 std::vector<std::vector<std::uint8_t>>& entries, std::size_t& valid) {
  valid = 0;
  for (std::size_t slot = 0; slot < area.perPage; ++slot) {
    const std::span<const std::uint8_t> entry =
        bytes.subspan(slot * area.entrySize, area.entrySize);
    switch (EntryStateOf(entry)) {
      case EntryState::End:
        return true;
      case EntryState::Skipped:
        break;
      case EntryState::Valid:
        entries.emplace_back(entry.begin(), entry.end());
        ++valid;
        break;
    }
  }
  return false;
}

// The unit's waypoint entries in their order, up to the end entry, and the first page with
// room (area.pages when none has). -1 after the box.
int CollectEntries(Session& s, const WaypointArea& area, const char* caption, const char* status,
                   std::vector<std::vector<std::uint8_t>>& entries, std::uint32_t& firstRoom,
                   bool checked) {
  GpsAccessBlock& block = s.Block();
  firstRoom = area.pages;
  std::uint64_t lastShown = TickCount();
  for (std::uint32_t page = 0; page < area.pages; ++page) {
    std::vector<std::uint8_t> bytes;
    const std::uint32_t address =
        s.Model() == kSysNav ? kSysNavWaypoints
                             : (area.firstPage + page) * static_cast<std::uint32_t>(kPageSize);
    const LinkEnd end =
        s.Link().Read(address, area.pageBytes, bytes, checked || s.Model() == kSysEvolution);
    if (end != LinkEnd::Done) return s.Fail(end, caption);
    std::size_t valid = 0;
    const bool ended = TakeEntries(bytes, area, entries, valid);
    if (valid < area.perPage && firstRoom == area.pages) firstRoom = page;
    if (s.Model() == kSysEvolution && TickCount() - lastShown >= 1000) {
      lastShown = TickCount();
      ShowAccessStatus(block, FormatPercent(status, page + 1, entries.size()));
    }
    if (ended) break;
  }
  return 0;
}

int ReadWaypoints(Session& s) {
  GpsAccessBlock& block = s.Block();
  ShowAccessStatus(block, "Reading waypoints");
  block.context.StartWaypointCounts();
  const WaypointArea area = AreaOf(s.Model(), s.product.longWaypoints);
  std::vector<std::vector<std::uint8_t>> entries;
  std::uint32_t firstRoom = 0;
  if (CollectEntries(s, area, kReadWaypointCaption, "Reading waypoints (%, %)", entries, firstRoom,
                     false) != 0)
    return -1;
  const GpsTime now = GpsTimeNow();
  Waypoints waypoints;
  try {
    waypoints.reserve(entries.size());
  } catch (const std::bad_alloc&) {
    ReportAccessError(block, "Memory allocation", kReadWaypointCaption);
    return -1;
  }
  for (const auto& entry : entries) {
    waypoints.push_back(DecodeEntry(entry, now));
    block.context.NotifyWaypointCount(static_cast<int>(waypoints.size()));
  }
  if (waypoints.empty()) {
    ReportAccessError(block, "No waypoints found", kReadWaypointCaption);
    return -1;
  }
  const int count = static_cast<int>(waypoints.size());
  ShowAccessStatus(block, FormatPercent("% waypoints received", count));
  block.data = std::move(waypoints);
  return count;
}

// The SYS-Nav's waypoint area: the six sectors erased, then image written from its start in
// 256-byte pieces (pieces of nothing but 0xFF are left as the erase left them).
LinkEnd WriteSysNavArea(SyrideLink& link, const std::vector<std::uint8_t>& image) {
  for (std::uint32_t sector = 0; sector < 6; ++sector) {
    const LinkEnd end = link.EraseSysNavSector(kSysNavWaypoints + sector * 4096, true);
    if (end != LinkEnd::Done) return end;
  }
  for (std::size_t at = 0; at < image.size(); at += 256) {
    const std::span<const std::uint8_t> piece(image.data() + at, 256);
    if (std::all_of(piece.begin(), piece.end(), [](std::uint8_t b) { return b == 0xFF; })) continue;
    const LinkEnd end =
        link.WriteSysNav(kSysNavWaypoints + static_cast<std::uint32_t>(at), piece, true);
    if (end != LinkEnd::Done) return end;
  }
  return LinkEnd::Done;
}

int WriteWaypoints(Session& s, const Waypoints& waypoints) {
  GpsAccessBlock& block = s.Block();
  ShowAccessStatus(block, "Writing waypoints");
  const WaypointArea area = AreaOf(s.Model(), s.product.longWaypoints);
  std::vector<std::vector<std::uint8_t>> entries;
  std::uint32_t firstRoom = 0;
  std::vector<std::uint8_t> old;
  if (s.Model() == kSysNav) {
    // The area is erased below: what it held is read with checked answers, so that the copy
    // kept for a failed upload is right.
    const LinkEnd end = s.Link().Read(kSysNavWaypoints, kSysNavWaypointSize, old, true);
    if (end != LinkEnd::Done) return s.Fail(end, kUploadCaption);
    std::size_t valid = 0;
    TakeEntries(old, area, entries, valid);
  } else if (CollectEntries(s, area, kUploadCaption, "Collecting waypoints (%, %)", entries,
                            firstRoom, false) != 0) {
    return -1;
  } else if (firstRoom == area.pages) {
    ReportAccessError(block, "Device waypoint memory full", kUploadCaption);
    return -1;
  }
  const std::size_t capacity = static_cast<std::size_t>(area.pages) * area.perPage;
  int added = 0;
  for (const WaypointRecord& w : waypoints) {
    if (entries.size() >= capacity) break;
    if (w.identifier.empty() && w.comment.empty()) continue;
    entries.push_back(EncodeEntry(w, area.entrySize));
    ++added;
  }

  if (s.Model() == kSysNav) {
    std::vector<std::uint8_t> image;
    for (const auto& e : entries)
      image.insert(image.end(), e.begin(), e.end());
    image.resize((image.size() / 256 + 1) * 256, 0xFF);  // room for the end entry
    image.resize(std::min<std::size_t>(image.size(), kSysNavWaypointSize), 0xFF);
    const LinkEnd end = WriteSysNavArea(s.Link(), image);
    if (end != LinkEnd::Done) {
      s.Link().IgnoreStop(true);
      const LinkEnd restored = WriteSysNavArea(s.Link(), old);
      s.Link().IgnoreStop(false);
      if (restored == LinkEnd::Done)
        ReportAccessError(block, "Upload failed, the unit's waypoints were restored",
                          kUploadCaption);
      else
        ReportAccessError(block, "Upload failed, the unit's waypoint memory may be damaged",
                          kUploadCaption);
      return -1;
    }
  } else {
    // Pages from the first with room up to the one that holds the end entry.
    const std::size_t last = entries.size() < capacity ? entries.size() : entries.size() - 1;
    const std::uint32_t lastPage = static_cast<std::uint32_t>(last / area.perPage);
    std::uint64_t lastShown = TickCount();
    for (std::uint32_t page = firstRoom; page <= lastPage; ++page) {
      std::vector<std::uint8_t> bytes(kPageSize, 0xFF);
      for (std::size_t slot = 0; slot < area.perPage; ++slot) {
        const std::size_t k = page * area.perPage + slot;
        if (k >= entries.size()) break;
        std::copy(entries[k].begin(), entries[k].end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(slot * area.entrySize));
      }
      if (page == 0 && s.Model() == kSysEvolution && s.product.longWaypoints)
        std::fill(bytes.begin() + 508, bytes.end(), 0xFE);
      const LinkEnd end = s.Link().WritePage(area.firstPage + page, bytes, false);
      if (end != LinkEnd::Done) return s.Fail(end, kUploadCaption);
      if (TickCount() - lastShown >= 1000) {
        lastShown = TickCount();
        ShowAccessStatus(block,
                         FormatPercent("Writing waypoints (%, %)", page - firstRoom + 1, added));
      }
    }
  }
  ShowAccessStatus(block, FormatPercent("% waypoints added", added));
  return added;
}

int EraseWaypoints(Session& s) {
  GpsAccessBlock& block = s.Block();
  ShowAccessStatus(block, "Erasing waypoints");
  LinkEnd end = LinkEnd::Done;
  if (s.Model() == kSysNav) {
    for (std::uint32_t sector = 0; sector < 6 && end == LinkEnd::Done; ++sector)
      end = s.Link().EraseSysNavSector(kSysNavWaypoints + sector * 4096, false);
  } else {
    std::vector<std::uint8_t> page(kPageSize, 0xFF);
    if (s.Model() == kSysEvolution && s.product.longWaypoints)
      std::fill(page.begin() + 508, page.end(), 0xFE);
    end = s.Link().WritePage(s.Model() == kSysNavV3 ? kV3FirstPage : kEvolutionFirstPage, page,
                             false);
  }
  if (end != LinkEnd::Done) return s.Fail(end, kEraseCaption);
  ShowAccessStatus(block, "Erasing waypoints completed");
  return 0;
}

}  // namespace

int SyrideTransfer(GpsAccessBlock& block) {
  Waypoints upload;
  if (block.function == fn::kWriteWaypoints) {
    if (Waypoints* input = std::any_cast<Waypoints>(&block.data)) upload = std::move(*input);
    block.data.reset();
  }
  int model = 0;
  std::unique_ptr<HidDevice> device = OpenUnit(block, model);
  if (!device) return -1;
  Session session(block, *device, model);
  if (session.ReadProduct() != 0) return -1;
  switch (block.function) {
    case fn::kReadTrackLog:
      return ReadTrackLog(session);
    case fn::kReadWaypoints:
      return ReadWaypoints(session);
    case fn::kWriteWaypoints:
      return WriteWaypoints(session, upload);
    case fn::kEraseWaypoints:
      return EraseWaypoints(session);
    case fn::kReadFlightList: {
      std::vector<Flight> flights;
      const int count = session.ReadFlightList(flights);
      if (count < 0) return -1;
      flymaster::TrackDirectory directory;
      for (std::size_t i = 0; i < flights.size() && i <= flymaster::kTrackIndexMax; ++i) {
        directory.start[i] = flights[i].start;
        directory.duration[i] = flights[i].duration;
      }
      block.data = directory;
      return count;
    }
    default:
      return -1;
  }
}

}  // namespace syride
