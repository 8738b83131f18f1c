#include "devtool/protocols/brauniger/BraunigerConnect.h"

#include "devtool/access/SerialIo.h"
#include "devtool/core/StatusText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace brauniger {

namespace {

constexpr int kProductWaitMs = 2000;
constexpr int kListWaitMs = 2000;
constexpr char kListCaption[] = "Read GPS track list";

std::string Trimmed(std::string_view s, std::size_t max) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s.substr(0, max));
}

bool Number(std::string_view s, int& value) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty() || s.size() > 6) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// "a<sep>b<sep>c" of whole numbers, blanks allowed around them.
bool Triple(std::string_view s, char separator, int values[3]) {
  for (int i = 0; i < 3; ++i) {
    const std::size_t at = i < 2 ? s.find(separator) : s.size();
    if (at == std::string_view::npos || !Number(s.substr(0, at), values[i])) return false;
    s.remove_prefix(i < 2 ? at + 1 : at);
  }
  return true;
}

bool ValidDate(int day, int month, int year) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  return !(month == 2 && day == 29 && year % 4 != 0);
}

}  // namespace

bool ParseProduct(const std::vector<std::string>& fields, Product& product) {
  if (fields.size() <= 4 || fields[0] != "$PBRSNP") return false;
  product.model = Trimmed(fields[1], 16);
  for (char& c : product.model) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  product.user = Trimmed(fields[2], 40);
  product.serial = Trimmed(fields[3], 7);
  product.software = Trimmed(fields[4], 6);
  return true;
}

std::string MakerName(std::string_view model) {
  static const struct {
    const char* text;
    const char* maker;
  } kMakers[] = {{"5020", "5020"},           {"5030", "5030"},     {"6020", "6020"},
                 {"6030", "6030"},           {"COMPEO+", "Compeo+"}, {"COMPEO", "Compeo"},
                 {"COMPETINO+", "Competino+"}, {"COMPETINO", "Competino"}, {"GALILEO", "Galileo"}};
  std::string upper(model);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& m : kMakers)
    if (upper.find(m.text) != std::string::npos) return m.maker;
  return "Unknown";
}

bool SupportsTrackList(const Product& p) {
  const std::string& m = p.model;
  if (m == "COMPEO+" || m == "6030" || m == "COMPETINO+" || m == "6020") return true;
  if (m == "COMPETINO" || m == "5020" || m == "COMPEO" || m == "5030") return p.software > "1.13";
  if (m == "GALILEO") return p.software > "2.19";
  return false;
}

int Connect(Link& link, Product& product) {
  GpsAccessBlock& block = link.Block();
  ShowAccessProduct(block, "");
  if (ConnectSerial(block) != 0) return -1;
  const int tries = block.connectTries > 0 ? block.connectTries : 30;
  const int rounds = std::max(tries / 2, 1);
  for (int round = 0; round < rounds; ++round) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    ShowAccessStatus(block, FormatPercent("Requesting product info (%)", rounds - round));
    if (link.SendRequest("PBRSNP,") != 0) {
      ReportAccessError(block, "COM port write error", "Requesting GPS product data");
      return -1;
    }
    for (;;) {
      std::string sentence;
      const ReadResult r = link.ReadSentence(sentence, kProductWaitMs, 80);
      if (r == ReadResult::PortError) {
        ReportAccessError(block, "COM port read error", "Requesting GPS product data");
        return -1;
      }
      if (r == ReadResult::Timeout) break;
      std::vector<std::string> fields;
      if (SplitSentence(sentence, fields) < 0 || !ParseProduct(fields, product)) continue;
      if (product.user.empty()) {
        ReportAccessError(block, "Bad/missing user name", "Reading product data");
        return -1;
      }
      ShowAccessStatus(block, "Product data read");
      char line[128];
      std::snprintf(line, sizeof line, "%s, SN%s, SW%s", product.model.c_str(),
                    product.serial.c_str(), product.software.c_str());
      ShowAccessProduct(block, line);
      TrackLogDescription& d = block.description;
      d.productDescription =
          (product.model + " SN" + product.serial + " SW" + product.software).substr(0, kProductDescriptionMax);
      d.makerName = MakerName(product.model);
      d.displayName = (d.makerName + ": " + product.serial).substr(0, kDisplayNameMax);
      PauseWorker(block, 1000);
      return 0;
    }
  }
  ReportAccessError(block, "No valid response from GPS", "Get GPS product data");
  return -1;
}

std::string ParseListedTrack(const std::vector<std::string>& fields, ListedTrack& track) {
  if (fields.size() < 6) return "Too few parameters";
  if (fields[0] != "$PBRTL") return "Bad NMEA identifier";
  int count = 0, index = 0;
  if (!Number(fields[1], count)) return "Bad track count parameter";
  if (!Number(fields[2], index)) return "Bad track index parameter";
  int date[3], time[3], duration[3];
  if (!Triple(fields[3], '.', date) || !ValidDate(date[0], date[1], date[2]))
    return "Bad track date parameter";
  if (!Triple(fields[4], ':', time) || time[0] > 23 || time[1] > 59 || time[2] > 59)
    return "Bad track time parameter";
  if (!Triple(fields[5], ':', duration) || duration[1] > 59 || duration[2] > 59)
    return "Bad track duration parameter";
  CalendarTime c;
  c.year = static_cast<std::uint16_t>(2000 + date[2]);
  c.month = static_cast<std::uint16_t>(date[1]);
  c.day = static_cast<std::uint16_t>(date[0]);
  c.hour = static_cast<std::uint16_t>(time[0]);
  c.minute = static_cast<std::uint16_t>(time[1]);
  c.second = static_cast<std::uint16_t>(time[2]);
  track.index = index;
  track.start = CalendarToGpsTime(c);
  track.duration = static_cast<std::uint32_t>(duration[0] * 3600 + duration[1] * 60 + duration[2]);
  return {};
}

int ReadTrackList(Link& link, std::vector<ListedTrack>& tracks) {
  GpsAccessBlock& block = link.Block();
  tracks.clear();
  ShowAccessStatus(block, "Requesting track list");
  if (link.SendRequest("PBRTL,") != 0) {
    ReportAccessError(block, "E500 COM port write error", kListCaption);
    return -1;
  }
  for (;;) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    std::string sentence;
    const ReadResult r = link.ReadSentence(sentence, kListWaitMs, 99);
    if (r == ReadResult::PortError) {
      ReportAccessError(block, "E503 COM port read error", kListCaption);
      return -1;
    }
    if (r == ReadResult::Timeout) break;
    std::vector<std::string> fields;
    if (SplitSentence(sentence, fields) < 0) {
      ReportAccessError(block, "NMEA line parse error", kListCaption);
      return -1;
    }
    ListedTrack track;
    const std::string error = ParseListedTrack(fields, track);
    if (!error.empty()) {
      ReportAccessError(block, error, kListCaption);
      return -1;
    }
    if (track.index > 254) continue;
    track.sentence = sentence.substr(0, 99);
    std::erase_if(tracks, [&](const ListedTrack& t) { return t.index == track.index; });
    tracks.push_back(track);
  }
  std::sort(tracks.begin(), tracks.end(),
            [](const ListedTrack& a, const ListedTrack& b) { return a.index < b.index; });
  ShowAccessStatus(block, FormatPercent("% tracks in track list found", static_cast<int>(tracks.size())));
  if (tracks.empty()) {
    ReportAccessError(block, "No tracks found", kListCaption);
    return -1;
  }
  return static_cast<int>(tracks.size());
}

}  // namespace brauniger
