#include "devtool/protocols/ascent/AscentRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/access/RemainingTime.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/Clock.h"
#include "devtool/core/Notify.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/TrackMerge.h"
#include "devtool/protocols/ascent/AscentLink.h"
#include "devtool/protocols/ascent/AscentMessages.h"
#include "devtool/tracklog/IgcFile.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace ascent {

namespace {

namespace fn = access_function;

constexpr char kListCaption[] = "Read track list";
constexpr char kLogCaption[] = "Read GPS track log";
constexpr char kEraseCaption[] = "Erase tracklog data";
constexpr int kDefaultProductTries = 10;
constexpr int kProductQuietMs = 200;
constexpr int kListQuietMs = 100;
constexpr int kDataWaitMs = 2000;
constexpr std::size_t kFlightsMax = 255;
// Messages passed over while waiting for the first block: more means the instrument does not
// start its answer anew, and the transfer ends instead of asking for ever.
constexpr int kPassedOverMax = 256;
// An erase that gets no answer that shows the instrument's sectors this many times in a row
// gives up: the instrument has stopped answering.
constexpr int kEraseSilentTriesMax = 10;

FlightChooserSlot gChooser;

int FailCollect(GpsAccessBlock& block, const char* caption, Collected c) {
  return FailAccess(block,
                    c == Collected::PortError ? "COM port read error" : "Timeout waiting for data",
                    caption);
}

int ReadProduct(Link& link, Product& product) {
  GpsAccessBlock& block = link.Block();
  const int tries = ConnectTries(kDefaultProductTries);
  std::vector<std::uint8_t> answer;
  for (int left = tries; left > 0; --left) {
    ShowAccessStatus(block, FormatPercent("Requesting product info (%)", left));
    if (link.Send(kProductRequest) != 0)
      return FailAccess(block, "E500 COM port write error", "Read product data");
    if (link.CollectUntilQuiet(answer, kProductSize, kProductQuietMs) == Collected::PortError)
      return FailAccess(block, "E503 COM port read error", "Read product data");
    if (!ParseProduct(answer, product)) continue;
    ShowAccessStatus(block, "Product data read");
    ShowAccessProduct(block, ProductLine(product));
    block.description.makerName = "Ascent";
    block.description.displayName = DisplayName(product);
    block.description.productDescription = ProductLine(product);
    PauseWorker(block, 500);
    return 0;
  }
  return FailAccess(block, "No valid response from GPS", "Get GPS product data");
}

int ReadFlightList(Link& link, std::vector<ListedFlight>& flights) {
  GpsAccessBlock& block = link.Block();
  ShowAccessStatus(block, "Requesting track list");
  flights.clear();
  bool firstSeen = false, waitingShown = false;
  int previous = 0, passedOver = 0;
  std::vector<std::uint8_t> message;
  for (;;) {
    if (link.Send(kFlightListRequest) != 0)
      return FailAccess(block, "COM port write error", kListCaption);
    const Collected c = link.Collect(message, kListMessageSize, kDataWaitMs);
    if (c != Collected::Full) return FailCollect(block, kListCaption, c);
    ListMessage m;
    if (!ParseListMessage(message, m))
      return FailAccess(block, "Data error (bad message ID)", kListCaption);
    bool taken = false;
    if (!firstSeen) {
      // Block 0 first is a list of one message: it is the first and the last.
      if (m.block == 1 || m.block == 0) {
        firstSeen = taken = true;
      } else if (++passedOver > kPassedOverMax) {
        return FailAccess(block, "Data error (bad block number)", kListCaption);
      } else if (!waitingShown) {
        ShowAccessStatus(block, "Waiting for block 1");
        waitingShown = true;
      }
    } else if (m.block == previous + 1 || m.block == 0) {
      taken = true;
    } else {
      return FailAccess(block, "Data error (bad block number)", kListCaption);
    }
    if (taken) {
      previous = m.block;
      if (m.empty) return FailAccess(block, "No tracks in list", kListCaption);
      if (flights.size() < kFlightsMax) flights.push_back({m.flight, m.start, m.duration});
      ShowAccessStatus(block, FormatPercent("Found % tracks", flights.size()));
    }
    if (link.AwaitQuiet(kListQuietMs) == Collected::PortError)
      return FailAccess(block, "COM port read error", kListCaption);
    if (taken && m.block == 0) break;
  }
  std::stable_sort(flights.begin(), flights.end(),
                   [](const ListedFlight& a, const ListedFlight& b) { return a.start > b.start; });
  ShowAccessStatus(block, FormatPercent("% tracks in track list found", flights.size()));
  return static_cast<int>(flights.size());
}

// The positions in the list to download, ascending.
std::vector<int> SelectFlights(const std::vector<ListedFlight>& flights) {
  std::vector<int> positions(flights.size());
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int>(i);
  return ChooseFlights(
      positions, [&](std::size_t i) { return FlightLine(flights[i], static_cast<int>(i)); },
      gChooser.Get());
}

// The flash memory of one flight, decoded into track.
int ReadFlashFlight(Link& link, const Product& product, const ListedFlight& flight, int position,
                    TrackPoints& track) {
  GpsAccessBlock& block = link.Block();
  ShowAccessStatus(block, FormatPercent("Requesting track log %", position));
  const bool offsets = HasTimeOffsets(product.firmware);
  std::vector<std::uint8_t> memory;
  memory.reserve(10000);
  const std::array<std::uint8_t, 4> request = FlashRequest(flight.number);
  std::vector<std::uint8_t> message;
  bool firstSeen = false;
  int previous = 0, passedOver = 0;
  for (;;) {
    if (link.Send(request) != 0) return FailAccess(block, "COM port write error", kLogCaption);
    const Collected c = link.Collect(message, kFlashBlockSize, kDataWaitMs);
    if (c != Collected::Full) return FailCollect(block, kLogCaption, c);
    FlashBlock b;
    if (!ParseFlashBlock(message, b))
      return FailAccess(block, "Data error (bad message ID)", kLogCaption);
    if (!firstSeen) {
      if (b.block != 1) {  // passed over until block 1 comes
        if (++passedOver > kPassedOverMax)
          return FailAccess(block, "Data error (bad block number)", kLogCaption);
        continue;
      }
      firstSeen = true;
      previous = 1;
    } else if (offsets && (b.block == 0xFFFE || b.block == 0xFFFF)) {
      // taken without moving the count
    } else if (b.block == previous + 1 || b.block == 0) {
      previous = b.block;
    } else {
      return FailAccess(block, "Data error (bad block number)", kLogCaption);
    }
    memory.insert(memory.end(), b.data.begin(), b.data.end());
    if (b.block == 0) break;
    if (b.block == 1 || b.block % 5 == 0)
      ShowAccessStatus(block, FormatPercent("Block %", b.block));
  }
  const std::string error = DecodeFlash(memory, flight.number, product.firmware, track);
  if (!error.empty()) return FailAccess(block, error, kLogCaption);
  if (!track.empty() && block.progress.firstPointTime == 0) {
    block.progress.firstPointTime = track.front().time;
  }
  return 0;
}

int ReadFlashFlights(Link& link, const Product& product, const std::vector<ListedFlight>& flights,
                     const std::vector<int>& positions, TrackPoints& log) {
  GpsAccessBlock& block = link.Block();
  block.progress = TransferProgress();
  block.progress.startTick = TickCount();
  for (int position : positions) {
    TrackPoints track;
    if (ReadFlashFlight(link, product, flights[static_cast<std::size_t>(position)], position,
                        track) != 0)
      return -1;
    const std::string error = MergeFlights(log, track);
    if (!error.empty()) return FailAccess(block, error, kLogCaption);
  }
  return 0;
}

// The first selected flight as IGC text in typed blocks; its text read into log.
int ReadIgcFlight(Link& link, const ListedFlight& flight, int position, TrackPoints& log) {
  GpsAccessBlock& block = link.Block();
  ShowAccessStatus(block, FormatPercent("Requesting track log %", position));
  std::string texts[6];  // by block type, 1 to 5
  texts[3].reserve(10000);
  bool delivered[6] = {};
  int lines = 0;
  std::uint64_t shown = TickCount();
  std::vector<std::uint8_t> message;
  int lastType = 0;
  for (;;) {
    if (link.Send(IgcRequest(flight.number, lastType)) != 0)
      return FailAccess(block, "COM port write error", kLogCaption);
    const Collected c = link.Collect(message, kIgcBlockSize, kDataWaitMs);
    if (c != Collected::Full) return FailCollect(block, kLogCaption, c);
    IgcBlock b;
    if (!ParseIgcBlock(message, b)) return FailAccess(block, "Bad response from GPS", kLogCaption);
    const auto type = static_cast<std::size_t>(b.type);
    if (!b.text.empty()) delivered[type] = true;
    lines += AppendIgcText(texts[type], b.text);
    if (TickCount() - shown >= 1000) {
      shown = TickCount();
      ShowAccessStatus(block, FormatPercent("% lines received", lines));
    }
    if (b.type == 5) break;
    lastType = b.type;
  }
  for (int type = 1; type <= 4; ++type)
    if (!delivered[type]) return FailAccess(block, "Missing IGC data block", kLogCaption);
  std::string igc = texts[2] + texts[3] + texts[4];
  IgcParseResult parsed;
  if (ParseIgcText(igc, parsed) < 0)
    return FailAccess(block, "IGC decode: " + parsed.error, kLogCaption);
  log = std::move(parsed.points);
  block.signedIgc = std::move(igc);
  return 0;
}

int ReadTrackLog(Link& link, const Product& product) {
  GpsAccessBlock& block = link.Block();
  block.selection[0] = block.selection[1] = -1;  // no competition selection from this list
  std::vector<ListedFlight> flights;
  if (ReadFlightList(link, flights) < 0) return -1;
  const std::vector<int> positions = SelectFlights(flights);
  if (positions.empty()) {
    ShowAccessStatus(block, "No track selected");
    return -1;
  }
  TrackPoints log;
  const int result = DeliversIgcBlocks(product.firmware)
                         ? ReadIgcFlight(link, flights[static_cast<std::size_t>(positions.front())],
                                         positions.front(), log)
                         : ReadFlashFlights(link, product, flights, positions, log);
  if (result != 0) {
    block.signedIgc.clear();
    return -1;
  }
  ShowAccessStatus(block, FormatPercent("% points received", log.size()));
  TrackLogDescription& d = block.description;
  d.utc = true;
  d.pressureAltitude = HasTimeOffsets(product.firmware);
  d.origin = kOriginDownload;
  d.familyCode = family_code::kDigifly;
  block.data = std::move(log);
  return 0;
}

int ReadFlightListOnly(Link& link) {
  GpsAccessBlock& block = link.Block();
  std::vector<ListedFlight> flights;
  const int count = ReadFlightList(link, flights);
  if (count < 0) return -1;
  std::vector<FlightListEntry> entries;
  for (const ListedFlight& f : flights)
    entries.push_back({f.start, f.duration});
  block.description.familyCode = family_code::kDigifly;
  block.data = std::move(entries);
  return count;
}

int Erase(Link& link, Product product) {
  GpsAccessBlock& block = link.Block();
  std::vector<std::uint8_t> answer;
  int silent = 0;
  while (product.sectors > 0) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Operation aborted");
      return -1;
    }
    ShowAccessStatus(block, FormatPercent("% non-empty sectors left", product.sectors));
    if (link.Send(kEraseRequest) != 0)
      return FailAccess(block, "COM port write error", kEraseCaption);
    if (link.CollectUntilQuiet(answer, kProductSize, kProductQuietMs) == Collected::PortError) {
      if (block.context.Aborted()) {
        ShowAccessStatus(block, "Operation aborted");
        return -1;
      }
      return FailAccess(block, "COM port read error", kEraseCaption);
    }
    Product now;
    if (ParseProduct(answer, now)) {
      product.sectors = now.sectors;
      silent = 0;
    } else if (++silent >= kEraseSilentTriesMax) {
      return FailAccess(block, "No valid response from GPS", kEraseCaption);
    }
  }
  ShowAccessStatus(block, "Tracklog data erased");
  return 0;
}

}  // namespace

void SetTrackChooser(TrackChooser chooser) {
  gChooser.Set(std::move(chooser));
}

std::string FlightLine(const ListedFlight& flight, int position) {
  const CalendarTime t = GpsTimeToCalendar(flight.start);
  const std::uint32_t d = flight.duration;
  char text[80];
  std::snprintf(text, sizeof text, "%3d  #%-5d %02u.%02u.%04u  %02u:%02u  %02u:%02u:%02u", position,
                flight.number, t.day, t.month, t.year, t.hour, t.minute, d / 3600, d / 60 % 60,
                d % 60);
  return text;
}

int AscentTransfer(GpsAccessBlock& block) {
  if (ConnectSerial(block) != 0) return -1;
  Link link(block);
  Product product;
  if (ReadProduct(link, product) != 0) return -1;
  switch (block.function) {
    case fn::kReadTrackLog:
      return ReadTrackLog(link, product);
    case fn::kReadFlightList:
      return ReadFlightListOnly(link);
    case fn::kEraseTrackLog:
      return Erase(link, product);
    default:
      return -1;
  }
}

}  // namespace ascent
