#include "devtool/protocols/brauniger/TrackDownload.h"

#include "devtool/access/RemainingTime.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/TrackMerge.h"
#include "devtool/tracklog/IgcFile.h"

#include <cmath>
#include <cstdio>

namespace brauniger {

namespace {

constexpr char kCaption[] = "Read GPS track log";
constexpr int kTrackWaitMs = 2000;
constexpr std::size_t kLineMax = 81;

bool Digits(std::string_view s, std::size_t from, std::size_t count, int& value) {
  value = 0;
  if (from + count > s.size()) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

bool AltitudeField(std::string_view s, std::size_t from, int& value) {
  if (from + 5 > s.size()) return false;
  if (s[from] == '-') {
    if (!Digits(s, from + 1, 4, value)) return false;
    value = -value;
    return true;
  }
  return Digits(s, from, 5, value);
}

}  // namespace

IgcLineHandler::Status IgcLineHandler::Feed(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\r') continue;
    if (c == '\n') {
      const Status s = Line(fLine);
      if (s != Status::Ok) return s;  // the line stays for FailedLine
      fLine.clear();
      continue;
    }
    if (fLine.empty() && !(c >= 'A' && c <= 'Z')) {
      fDetail = static_cast<unsigned char>(c);
      return Status::BadRecordType;
    }
    if (fLine.size() >= kLineMax) return Status::TooLong;
    fLine += c;
  }
  return Status::Ok;
}

IgcLineHandler::Status IgcLineHandler::Line(std::string_view line) {
  if (line.empty()) return Status::Ok;
  int error = 0;
  switch (line[0]) {
    case 'A': error = ARecord(line); break;
    case 'H':
      if (line.substr(0, 5) == "HFDTE") error = DateRecord(line);
      break;
    case 'B': error = BRecord(line); break;
    case 'G': ++fGRecords; break;
    default: break;
  }
  if (error) {
    fDetail = error;
    return Status::FormatError;
  }
  return Status::Ok;
}

int IgcLineHandler::ARecord(std::string_view line) {
  if (line.size() < 7) return 28;
  for (std::size_t i = 1; i < 7; ++i) {
    const char c = line[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 29;
  }
  fManufacturer = std::string(line.substr(1, 3));
  fSerial = std::string(line.substr(4, 3));
  return 0;
}

int IgcLineHandler::DateRecord(std::string_view line) {
  std::size_t at = 5;
  if (line.substr(5, 5) == "DATE:") {
    at = 10;
    while (at < line.size() && line[at] == ' ') ++at;
  }
  if (line.size() < at + 6) return 23;
  int day, month, year;
  if (!Digits(line, at, 2, day)) return 1;
  if (!Digits(line, at + 2, 2, month)) return 2;
  if (!Digits(line, at + 4, 2, year)) return 3;
  if (day < 1 || day > 31 || month < 1 || month > 12) return 4;
  if (line.size() > at + 6 && line[at + 6] != ',' && line[at + 6] != ' ') return 5;
  CalendarTime c;
  c.year = static_cast<std::uint16_t>(2000 + year);
  c.month = static_cast<std::uint16_t>(month);
  c.day = static_cast<std::uint16_t>(day);
  fDate = CalendarToGpsTime(c);
  fHaveDate = true;
  fDayOffset = 0;
  return 0;
}

int IgcLineHandler::BRecord(std::string_view line) {
  if (line.size() < 35) return 6;
  int hh, mm, ss;
  if (!Digits(line, 1, 2, hh) || !Digits(line, 3, 2, mm) || !Digits(line, 5, 2, ss)) return 7;
  if (hh > 23 || mm > 59 || ss > 59) return 8;
  int latDeg, latMin;
  if (!Digits(line, 7, 2, latDeg) || !Digits(line, 9, 5, latMin)) return 9;
  if (latDeg >= 90 || latMin > 60000) return 10;
  if (line[14] != 'N' && line[14] != 'S') return 11;
  int lonDeg, lonMin;
  if (!Digits(line, 15, 3, lonDeg) || !Digits(line, 18, 5, lonMin)) return 12;
  if (lonDeg >= 180 || lonMin > 60000) return 13;
  if (line[23] != 'E' && line[23] != 'W') return 14;
  int pressure, gps;
  if (!AltitudeField(line, 25, pressure)) return 15;
  if (!AltitudeField(line, 30, gps)) return 16;
  if (!fHaveDate) return 25;
  TrackPointRecord p;
  GpsTime time = fDate + fDayOffset + static_cast<GpsTime>(hh * 3600 + mm * 60 + ss);
  if (!fPoints.empty()) {
    const GpsTime previous = fPoints.back().time;
    if (time == previous) return 0;
    if (time + 3600 <= previous) {
      fDayOffset += 86400;
      time += 86400;
    }
  }
  const double latitude = (latDeg * 60000.0 + latMin) * kSemicirclesPerMilliMinute;
  const double longitude = (lonDeg * 60000.0 + lonMin) * kSemicirclesPerMilliMinute;
  p.latitude = static_cast<std::int32_t>(std::lround(line[14] == 'S' ? -latitude : latitude));
  p.longitude = static_cast<std::int32_t>(std::lround(line[23] == 'W' ? -longitude : longitude));
  p.time = time;
  p.pressureAltitude = pressure;
  p.gpsAltitude = gps * 10;
  p.flags = fPoints.empty() ? kPointNewSegment : 0;
  if (AppendTrackPoint(fPoints, p) != 0) return 24;
  return 0;
}

int ReceiveTrack(Link& link, int silenceMs, std::string_view caption, IgcLineHandler& handler,
                 std::string* text, const std::function<void(std::size_t)>& progress) {
  GpsAccessBlock& block = link.Block();
  std::vector<std::uint8_t> bytes;
  for (;;) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    const ReadResult r = link.Read(bytes, silenceMs);
    if (r == ReadResult::PortError) {
      ReportAccessError(block, "E203 COM port read error", caption);
      return -1;
    }
    if (r == ReadResult::Timeout) break;
    const std::string_view received(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text) text->append(received);
    const IgcLineHandler::Status s = handler.Feed(received);
    if (s == IgcLineHandler::Status::BadRecordType) {
      char message[48];
      std::snprintf(message, sizeof message, "E205 Bad record type (%02X)", handler.Detail());
      ReportAccessError(block, message, caption);
      return -1;
    }
    if (s == IgcLineHandler::Status::TooLong) {
      ReportAccessError(block, "E207 Too long sentence", caption);
      return -1;
    }
    if (s == IgcLineHandler::Status::FormatError) {
      ReportAccessError(block, FormatPercent("E206 Format error %", handler.Detail()), caption);
      return -1;
    }
    if (progress) progress(handler.Points().size());
  }
  return 0;
}

int DownloadFlights(Link& link, const std::vector<ListedTrack>& listed,
                    const std::vector<int>& indices, bool list, DownloadedFlights& result) {
  GpsAccessBlock& block = link.Block();
  result = DownloadedFlights();
  result.allSigned = true;
  const std::vector<int> wanted = list ? indices : std::vector<int>{0};
  bool first = true;
  for (int index : wanted) {
    IgcLineHandler handler;
    if (list) {
      ShowAccessStatus(block, FormatPercent("Requesting track log %", index));
      PauseWorker(block, 500);
      char body[32];
      std::snprintf(body, sizeof body, "PBRTR,%02d", index);
      block.progress = TransferProgress();
      block.progress.startTick = TickCount();
      for (const ListedTrack& t : listed)
        if (t.index == index) block.progress.flightSpan = t.duration;
      if (link.SendRequest(body) != 0) {
        ReportAccessError(block, "E202 COM port write error", kCaption);
        return -1;
      }
    } else {
      ShowAccessStatus(block, "Requesting track log");
      block.progress = TransferProgress();
      block.progress.startTick = TickCount();
      if (link.SendRequest("PBRIGC,") != 0) {
        ReportAccessError(block, "E202 COM port write error", kCaption);
        return -1;
      }
    }
    std::size_t shown = 0;
    const auto progress = [&](std::size_t count) {
      if (count > 0 && shown == 0) {
        ShowAccessStatus(block, "Receiving track log");
        shown = 1;
      }
      while (count >= shown * 100 + 1 && count > 100) {
        const int received = static_cast<int>(shown * 100 + 1);
        if (list) {
          const int left = EstimateRemainingSeconds(block, received, handler.Points().back().time);
          ShowAccessStatus(block, FormatPercent("Track position % (%m %s)", received, left / 60,
                                                left % 60));
        } else {
          ShowAccessStatus(block, FormatPercent("Track position %", received));
        }
        block.context.Notify(FormatPercent("Progress %/?", received));
        ++shown;
      }
    };
    if (ReceiveTrack(link, kTrackWaitMs, kCaption, handler, first ? &result.igc : nullptr,
                     progress) != 0)
      return -1;
    if (handler.Points().empty()) {
      ReportAccessError(block, "No points detected", kCaption);
      return -1;
    }
    if (!handler.HasARecord()) {
      ReportAccessError(block, "Bad or missing A-record", kCaption);
      return -1;
    }
    ShowAccessStatus(block, FormatPercent("% points received",
                                          static_cast<int>(handler.Points().size())));
    if (handler.GRecords() == 0) result.allSigned = false;
    if (first) {
      result.manufacturer = handler.Manufacturer();
      result.serial = handler.Serial();
      result.igcDate = handler.Date();
      first = false;
    }
    const std::string error =
        MergeFlights(result.points, handler.Points(), OverlapText::StartStop);
    if (!error.empty()) {
      ReportAccessError(block, error, kCaption);
      return -1;
    }
  }
  return static_cast<int>(result.points.size());
}

}  // namespace brauniger
