#include "devtool/protocols/flymaster/BlockDownload.h"

#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/SentenceText.h"

#include <cstdio>

namespace flymaster {

namespace {

constexpr const char kCaption[] = "Read GPS track log";
constexpr int kBlockWaitMs = 3000;

}  // namespace

BlockParser::Event BlockParser::Feed(std::uint8_t byte) {
  const bool identifier = byte >= kBlockFlightInfo && byte <= kBlockEnd;
  switch (fState) {
    case State::Idle:
      if (identifier) {
        fId = byte;
        fState = State::Repeat;
      }
      return Event::None;
    case State::Repeat:
      if (byte == fId) {
        if (fId == kBlockEnd) {
          fState = State::Idle;
          return Event::End;
        }
        fState = State::Length;
      } else if (identifier) {
        fId = byte;
      } else {
        fState = State::Idle;
      }
      return Event::None;
    case State::Length:
      fLength = byte;
      fFilled = 0;
      fState = fLength ? State::Data : State::Check;
      return Event::None;
    case State::Data:
      fData[fFilled++] = byte;
      if (fFilled == fLength) fState = State::Check;
      return Event::None;
    case State::Check: {
      std::uint8_t check = static_cast<std::uint8_t>(fLength);
      for (std::size_t i = 0; i < fLength; ++i)
        check ^= fData[i];
      fCheckOk = check == byte;
      fState = State::Idle;
      return Event::Block;
    }
  }
  return Event::None;
}

const char* BlockFlight::Take(std::uint8_t id, std::span<const std::uint8_t> d,
                              TrackPoints& points) {
  const auto add = [&points, this] {
    TrackPointRecord p = PointOf(fFix);
    return AppendTrackPoint(points, p) == 0;
  };
  switch (id) {
    case kBlockFlightInfo: {
      if (d.size() < 63) return "E205 Bad flight info block length";
      fInfo = true;
      fSerial = U32(d, 4);
      char text[64];
      std::snprintf(text, sizeof text, "Flymaster F1, V%d.%d, S/N %u", d[0], d[1], fSerial);
      fDescription = text;
      return nullptr;
    }
    case kBlockKeyPosition: {
      if (d.size() < 17) return "E205 Bad key track position block length";
      const std::int32_t latitude = S32(d, 1), longitude = S32(d, 5);
      if (latitude < -5400000 || latitude > 5400000) return "E205 Latitude outside valid range";
      if (longitude < -10800000 || longitude > 10800000)
        return "E205 Longitude value outside valid range";
      fFix.valid = true;
      fFix.latitude = latitude;
      fFix.longitude = longitude;
      fFix.altitude = S16(d, 9);
      fFix.pressure = S16(d, 11);
      fFix.time = U32(d, 13);
      return add() ? nullptr : "E201 Track log memory allocation";
    }
    case kBlockDeltas: {
      if (d.size() < 6 || d.size() % 6 != 0) return "E205 Bad track position block length";
      if (!fFix.valid) return "E205 Missing key track position block";
      for (std::size_t at = 0; at < d.size(); at += 6) {
        fFix.Add(d, at + 1);
        if (!add()) return "E201 Track log memory allocation";
      }
      return nullptr;
    }
    default:
      return nullptr;
  }
}

std::string DownloadSentence(GpsTime start, int generation) {
  const CalendarTime t = GpsTimeToCalendar(start);
  char body[48];
  std::snprintf(body, sizeof body, "PFMDNL,%02u%02u%02u%02u%02u%02u,", t.year % 100u, t.month,
                t.day, t.hour, t.minute, t.second);
  if (generation == 0) return ChecksummedSentence(body, HexCase::Lower);
  return "$" + std::string(body) + (generation == 1 ? "2\n" : "4\n");
}

int DownloadBlockFlight(SentenceLink& link, const TrackDirectory& directory, int index,
                        TrackPoints& points, std::uint32_t& serial, std::string& description) {
  GpsAccessBlock& block = link.Block();
  const std::size_t first = points.size();
  const auto fail = [&](const char* text, std::uint8_t answer) {
    if (answer) {
      const std::uint8_t byte[1] = {answer};
      link.Send(byte);
    }
    points.resize(first);
    ReportAccessError(block, text, kCaption);
    return -1;
  };
  if (points.capacity() < 1000) {
    try {
      points.reserve(1000);
    } catch (const std::bad_alloc&) {
      return fail("E201 Track log memory allocation", 0);
    }
  }
  ShowAccessStatus(block, FormatPercent("Requesting track log %", index));
  const std::size_t i = static_cast<std::size_t>(index);
  block.progress.firstPointTime = directory.start[i];
  block.progress.flightSpan = directory.duration[i];
  block.progress.startTick = TickCount();
  link.Discard();
  if (link.Send(DownloadSentence(directory.start[i], 0)) != 0)
    return fail("E202 COM port write error", 0);

  BlockParser parser;
  BlockFlight flight;
  std::uint8_t chunk[200];
  std::uint64_t deadline = TickCount() + kBlockWaitMs;
  for (;;) {
    if (block.context.Aborted()) {
      points.resize(first);
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    const int n = link.ReadBytes(chunk);
    if (n < 0) return fail("E204 COM port read error", kAnswerError);
    if (n == 0) {
      if (TickCount() >= deadline) {
        ShowAccessStatus(block, "Timeout receiving data");
        return fail("E203 Timeout receiving data", kAnswerError);
      }
      continue;
    }
    deadline = TickCount() + kBlockWaitMs;
    for (int k = 0; k < n; ++k) {
      const BlockParser::Event event = parser.Feed(chunk[k]);
      if (event == BlockParser::Event::End) {
        if (!flight.HaveInfo()) return fail("E205 Missing flight info block", kAnswerError);
        if (points.size() > first) points[first].flags |= kPointNewSegment;
        serial = flight.Serial();
        description = flight.Description();
        const int count = static_cast<int>(points.size() - first);
        ShowAccessStatus(block, FormatPercent("% points received", count));
        return count;
      }
      if (event != BlockParser::Event::Block) continue;
      if (!parser.CheckOk()) return fail("E205 Bad checksum in data block", kAnswerBadChecksum);
      if (const char* error = flight.Take(parser.Id(), parser.Data(), points))
        return fail(error, kAnswerError);
      const std::uint8_t good[1] = {kAnswerGood};
      if (link.Send(good) != 0) return fail("E202 COM port write error", 0);
    }
  }
}

}  // namespace flymaster
