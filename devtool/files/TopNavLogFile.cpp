#include "devtool/files/TopNavLogFile.h"

#include "devtool/core/DigitText.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"

namespace {

constexpr double kSemicirclesPerSixThousandth = 1988.410785185;  // 2^31 / 180 / 6000
constexpr std::size_t kFixesAfterTimeMax = 40;
constexpr std::size_t kBlockSeconds = 30;

// Leading and trailing blanks removed, inner runs made one blank.
std::string CollapseBlanks(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace

int TncmLogReader::StartRecord(std::string_view line) {
  if (line.size() != 78 || line.substr(0, 3) != "@TN") return -1;
  std::uint32_t serial = 0, scratch = 0;
  int year, month, day, digits;
  if (!FixedHex(line, 4, 4, serial)) return -1;
  if (!FixedDecimal(line, 14, 2, year) || !FixedDecimal(line, 16, 2, month) ||
      !FixedDecimal(line, 18, 2, day))
    return -1;
  if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
  for (std::size_t i = 20; i < 28; ++i)
    if (!FixedDecimal(line, i, 1, digits)) return -1;
  if (!FixedHex(line, 28, 2, scratch)) return -1;
  for (std::size_t i = 41; i < 69; i += 4)
    if (!FixedHex(line, i, 4, scratch)) return -1;
  if (!FixedHex(line, 71, 6, scratch)) return -1;
  fSerial = static_cast<int>(serial);
  if (fFormatFromStart)
    fFormat = line[3] == '0'   ? TncmFormat::Pressure
              : line[3] == '2' ? TncmFormat::Both
                               : TncmFormat::Gps;
  fDate = CalendarToGpsTime(MakeCalendarTime(2000 + year, month, day));
  return 0;
}

int TncmLogReader::TimeRecord(std::string_view line, std::uint32_t& secondOfDay) const {
  if (line.size() != 14) return -1;
  int hh, mm, ss, digit;
  std::uint32_t scratch;
  if (!FixedDecimal(line, 0, 2, hh) || !FixedDecimal(line, 2, 2, mm) ||
      !FixedDecimal(line, 4, 2, ss))
    return -1;
  if (hh > 23 || mm > 59 || ss > 59) return -1;
  if (!FixedHex(line, 6, 4, scratch) || !FixedDecimal(line, 10, 1, digit) ||
      line.substr(11, 2) != "AC")
    return -1;
  secondOfDay = static_cast<std::uint32_t>(hh * 3600 + mm * 60 + ss);
  return 0;
}

TncmLogReader::Fix TncmLogReader::FixRecord(std::string_view line) const {
  Fix fix{false, {}};
  const bool both = fFormat == TncmFormat::Both;
  if (line.size() != (both ? 34u : 30u)) return fix;
  std::int32_t latitude, longitude, first, second = 0;
  if (!FixedSignedHex(line, 0, 6, 24, latitude) || !FixedSignedHex(line, 6, 6, 24, longitude))
    return fix;
  if (latitude > 540000 || latitude < -540000 || longitude > 1080000 || longitude < -1080000)
    return fix;
  if (!FixedSignedHex(line, 12, 4, 16, first)) return fix;
  if (both && !FixedSignedHex(line, 16, 4, 16, second)) return fix;
  std::uint32_t scratch;
  const std::size_t rest = both ? 20 : 16;
  if (!FixedHex(line, rest, 8, scratch) || !FixedHex(line, rest + 8, 3, scratch)) return fix;
  fix.point.latitude = RoundToSemicircles(latitude * kSemicirclesPerSixThousandth);
  fix.point.longitude = RoundToSemicircles(longitude * kSemicirclesPerSixThousandth);
  switch (fFormat) {
    case TncmFormat::Pressure:
      fix.point.pressureAltitude = first;
      break;
    case TncmFormat::Gps:
      fix.point.gpsAltitude = first * 10;
      break;
    case TncmFormat::Both:
      fix.point.pressureAltitude = first;
      fix.point.gpsAltitude = second * 10;
      break;
  }
  fix.good = true;
  return fix;
}

int TncmLogReader::CloseBlock(bool byTimeRecord) {
  using namespace tncm_fault;
  const GpsTime t = fDate + fDayOffset + fBlockTime - static_cast<GpsTime>(fUtcOffset);
  std::vector<Fix> block = std::move(fBlock);
  fBlock.clear();
  std::size_t firstBad = block.size();
  for (std::size_t i = 0; i < block.size(); ++i)
    if (!block[i].good) {
      firstBad = i;
      break;
    }
  int fault = 0;
  std::vector<TrackPointRecord> timed;
  if (firstBad == block.size()) {
    if (block.size() > kBlockSeconds) fault = kBlockTooLong;
    for (std::size_t i = 0; i < block.size() && fault == 0; ++i) {
      block[i].point.time = t + static_cast<GpsTime>(i);
      timed.push_back(block[i].point);
    }
  } else {
    ++fIgnored;
    std::vector<TrackPointRecord> tail;
    bool goodSeen = false;
    for (std::size_t i = firstBad; i < block.size() && fault == 0; ++i) {
      if (block[i].good) {
        goodSeen = true;
        tail.push_back(block[i].point);
      } else if (goodSeen) {
        fault = kBadAfterGood;
      }
    }
    if (fault == 0 && firstBad > kBlockSeconds) fault = kBlockTooLong;
    if (fault == 0 && !byTimeRecord && !tail.empty()) fault = kGoodAfterBadAtEnd;
    if (fault == 0 && kBlockSeconds - tail.size() < firstBad) fault = kTailDoesNotFit;
    if (fault == 0) {
      for (std::size_t i = 0; i < firstBad; ++i) {
        block[i].point.time = t + static_cast<GpsTime>(i);
        timed.push_back(block[i].point);
      }
      const GpsTime tailStart = t + static_cast<GpsTime>(kBlockSeconds - tail.size());
      for (std::size_t i = 0; i < tail.size(); ++i) {
        tail[i].time = tailStart + static_cast<GpsTime>(i);
        timed.push_back(tail[i]);
      }
    }
  }
  if (fault != 0) return byTimeRecord ? fault + kClosedByTime : fault;
  for (TrackPointRecord& p : timed) {
    p.flags = fPoints.empty() ? kPointNewSegment : 0;
    if (AppendTrackPoint(fPoints, p) != 0) return -1;
  }
  return 0;
}

int TncmLogReader::Line(std::string_view raw) {
  using namespace tncm_fault;
  if (const std::size_t cr = raw.find('\r'); cr != std::string_view::npos) raw = raw.substr(0, cr);
  const std::string line = CollapseBlanks(raw);
  if (line.empty() || fEnded) return 0;
  if (!fStarted) {
    fStarted = StartRecord(line) == 0;
    return 0;
  }
  if (line == "@EOF") {
    if (!fTimed) return kNoTimeRecord;
    fEnded = true;
    return CloseBlock(false);
  }
  std::uint32_t second = 0;
  if (TimeRecord(line, second) == 0) {
    if (!fTimed) {
      fTimed = true;
      fBlockTime = second;
      return 0;
    }
    const std::uint32_t dayOffset = second < fBlockTime ? 86400u : 0u;
    if (second + dayOffset < fBlockTime + kBlockSeconds) return kTimeTooSoon;
    const int fault = CloseBlock(true);
    fDayOffset += dayOffset;
    fBlockTime = second;
    return fault;
  }
  if (!fTimed) return kNoTimeRecord;
  if (fBlock.size() >= kFixesAfterTimeMax) return kTooManyFixes;
  fBlock.push_back(FixRecord(line));
  return 0;
}

int ParseTopNavLogText(std::string_view text, std::int32_t utcOffset, TrackFileResult& result,
                       std::string& error) {
  TncmLogReader reader(true, utcOffset);
  while (!text.empty() && !reader.Ended()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (line.substr(0, line.find('\r')).size() > kTncmLineMax) {
      error = "Too long sentence";
      return -1;
    }
    const int fault = reader.Line(line);
    if (fault < 0) {
      error = "File buffer memory allocation";
      return -1;
    }
    if (fault > 0) {
      error = FormatPercent("Format error %", fault);
      return -1;
    }
  }
  if (!reader.Started()) {
    error = "Missing start record";
    return -1;
  }
  if (!reader.Ended()) {
    error = "Missing end-of-file record";
    return -1;
  }
  result.points = std::move(reader.Points());
  result.utc = true;
  result.pressureAltitude = reader.Format() != TncmFormat::Gps;
  return static_cast<int>(result.points.size());
}

std::int32_t TopNavUtcOffset() {
  return static_cast<std::int32_t>(SettingNumber(Setting::UtcOffsetForTN)) * 60;
}

int ReadTopNavLog(std::string_view text, TrackFileResult& result) {
  TrackFileResult read;
  std::string error;
  const int count = ParseTopNavLogText(text, TopNavUtcOffset(), read, error);
  if (count < 0) {
    ShowErrorBox("Decoding track log file", error);
    return 0;
  }
  if (count > 0) result = std::move(read);
  return count;
}
