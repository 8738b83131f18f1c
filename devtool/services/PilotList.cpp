#include "devtool/services/PilotList.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/XmlScan.h"
#include "devtool/tracklog/IgcSteps.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

constexpr std::string_view kReadCaption = "Read pilot list file";
constexpr std::string_view kDecodeCaption = "Decoding pilot list file";
constexpr std::size_t kNameMax = 80;
constexpr std::size_t kDeviceMax = 50;

// text cut to max UTF-8 characters.
std::string CutUtf8(std::string_view text, std::size_t max) {
  std::size_t characters = 0, at = 0;
  for (; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (characters++ == max) break;
  }
  return std::string(text.substr(0, at));
}

std::string PilotText(const char* pattern, int pilot) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, pilot);
  return text;
}

// A number field: blanks, an optional sign, digits, blanks; empty gives none (-1). A negative
// value means none. False for any other text.
bool CsvNumber(std::string_view field, int& value) {
  value = -1;
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ')
    ++at;
  std::size_t end = field.size();
  while (end > at && field[end - 1] == ' ')
    --end;
  if (at == end) return true;
  bool negative = false;
  if (field[at] == '+' || field[at] == '-') negative = field[at++] == '-';
  if (at == end) return false;
  std::int64_t n = 0;
  for (std::size_t i = at; i < end; ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    if (n < INT32_MAX) n = n * 10 + (field[i] - '0');
  }
  if (n > INT32_MAX) return false;
  value = negative ? -1 : static_cast<int>(n);
  return true;
}

// A non-negative decimal attribute value; nothing for any other text.
std::optional<int> Whole(std::string_view text) {
  int value = 0;
  if (text.empty() || text.size() > 10) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> Attribute(std::string_view attributes, std::string_view name) {
  const std::optional<std::string_view> value = FindXmlAttribute(attributes, name);
  if (!value) return std::nullopt;
  return DecodeXmlReferences(*value);
}

bool Ends(std::span<const std::string_view> path, std::initializer_list<std::string_view> tail) {
  if (path.size() < tail.size()) return false;
  std::size_t i = path.size() - tail.size();
  for (std::string_view name : tail)
    if (path[i++] != name) return false;
  return true;
}

// The FS database: FsParticipants/FsParticipant under the root Fs, with the CIVL ID as an attribute
// or in a nested FsCivlPilot; everything under FsTasks is left alone.
class FsHandler : public IXmlElementHandler {
 public:
  explicit FsHandler(PilotList& pilots) : fPilots(pilots) {}
  std::string error;

  bool Open(std::span<const std::string_view> path, const XmlTag& tag) override {
    for (std::string_view name : path)
      if (name == "FsTasks") return true;
    if (Participant(path)) {
      ++fNumber;
      fCurrent = PilotRecord();
      fCivlFromElement = false;
      if (tag.attributes.empty()) return Fail("Missing data for pilot %d in list");
      const std::optional<std::string> name = Attribute(tag.attributes, "name");
      if (!name || NormaliseText(*name).empty()) return Fail("Missing name for pilot %d in list");
      fCurrent.name = CutUtf8(NormaliseText(*name), kNameMax);
      if (const auto id = Attribute(tag.attributes, "id")) {
        const std::optional<int> n = Whole(*id);
        if (!n) return Fail("Bad/missing comp. ID for pilot %d in list");
        fCurrent.competitionId = *n;
      }
      if (const auto civl = Attribute(tag.attributes, "CIVLID")) {
        const std::optional<int> n = Whole(*civl);
        if (!n) return Fail("Bad CIVL ID for pilot %d in list");
        fCurrent.civlId = *n;
      } else {
        fCivlFromElement = true;
      }
      fOpen = true;
      if (tag.empty) fPilots.push_back(fCurrent), fOpen = false;
      return true;
    }
    if (fOpen && fCivlFromElement && Ends(path, {"FsParticipant", "FsCivlPilot"})) {
      if (const auto id = Attribute(tag.attributes, "id")) {
        const std::optional<int> n = Whole(*id);
        if (!n) return Fail("Bad CIVL ID for pilot %d in list");
        fCurrent.civlId = *n;
      }
    }
    return true;
  }

  bool Close(std::span<const std::string_view> path, std::string_view, const XmlTag&) override {
    if (fOpen && Participant(path)) {
      fPilots.push_back(fCurrent);
      fOpen = false;
    }
    return true;
  }

 private:
  // An FsParticipants/FsParticipant element anywhere under the root Fs.
  static bool Participant(std::span<const std::string_view> path) {
    return path.size() >= 3 && path[0] == "Fs" && Ends(path, {"FsParticipants", "FsParticipant"});
  }
  bool Fail(const char* pattern) {
    error = PilotText(pattern, fNumber);
    return false;
  }
  PilotList& fPilots;
  PilotRecord fCurrent;
  int fNumber = 0;
  bool fOpen = false;
  bool fCivlFromElement = false;
};

// The RACE database: a tblPilot without attributes opens (and a further one closes) the pilot
// table; each tblPilot with attributes in it is one pilot.
class RaceHandler : public IXmlElementHandler {
 public:
  explicit RaceHandler(PilotList& pilots) : fPilots(pilots) {}
  std::string error;

  bool Open(std::span<const std::string_view>, const XmlTag& tag) override {
    if (tag.name != "tblPilot") return true;
    if (tag.attributes.empty()) {
      fInTable = !fInTable;
      return true;
    }
    if (!fInTable) return true;
    ++fNumber;
    const auto first = Attribute(tag.attributes, "pilFirstName");
    const auto last = Attribute(tag.attributes, "pilLastName");
    const auto number = Attribute(tag.attributes, "pilNumber");
    const auto global = Attribute(tag.attributes, "pilIDGlobal");
    if (!first && !last && !number && !global) return Fail("Missing data for pilot %d in list");
    PilotRecord pilot;
    const std::string firstName = NormaliseText(first.value_or(""));
    if (firstName.size() > kNameMax) return Fail("Name too long for pilot %d in list");
    pilot.name = CutUtf8(NormaliseText(firstName + " " + last.value_or("")), kNameMax);
    if (pilot.name.empty()) return Fail("Missing name for pilot %d in list");
    if (number) {
      const std::optional<int> n = Whole(*number);
      if (!n) return Fail("Bad/missing pilot ID for pilot %d in list");
      pilot.competitionId = *n;
    }
    if (global) {
      const std::optional<int> n = Whole(*global);
      if (!n) return Fail("Bad/missing CIVL ID for pilot %d in list");
      pilot.civlId = *n;
    }
    fPilots.push_back(std::move(pilot));
    return true;
  }
  bool Close(std::span<const std::string_view>, std::string_view, const XmlTag&) override {
    return true;
  }

 private:
  bool Fail(const char* pattern) {
    error = PilotText(pattern, fNumber);
    return false;
  }
  PilotList& fPilots;
  bool fInTable = false;
  int fNumber = 0;
};

// The fields of one CSV line: at most seven; a quoted field keeps commas and doubled quotes.
std::vector<std::string> CsvFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && line[at] == ' ')
      ++at;
    std::string field;
    if (at < line.size() && line[at] == '"') {
      ++at;
      while (at < line.size()) {
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += line[at++];
      }
      const std::size_t comma = line.find(',', at);  // anything after the quote is dropped
      fields.push_back(field);
      if (comma == std::string_view::npos) break;
      at = comma + 1;
      continue;
    }
    if (fields.size() == 6) {  // the seventh takes the rest of the line
      fields.push_back(NormaliseText(line.substr(at)));
      break;
    }
    const std::size_t comma = line.find(',', at);
    fields.push_back(NormaliseText(line.substr(at, comma - at)));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return fields;
}

// The leading and trailing blanks of a quoted field stay; its inner blank runs are kept too.
std::string CsvQuoted(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos && NormaliseText(text) == text) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

PilotList& CurrentPilotList() {
  static PilotList list;
  return list;
}

int ParsePilotCsv(std::string_view text, PilotList& pilots, std::string& error) {
  pilots.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const std::vector<std::string> f = CsvFields(line);
    if (f.empty() || f[0].empty()) continue;
    if (pilots.empty()) {
      std::string lower = f[0];
      for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "name") continue;  // the heading
    }
    PilotRecord p;
    p.name = CutUtf8(f[0], kNameMax);
    if (f.size() > 1 && !CsvNumber(f[1], p.competitionId)) {
      error = "Bad CompId number";
      return -1;
    }
    if (f.size() > 2 && !CsvNumber(f[2], p.civlId)) {
      error = "Bad CivlId number";
      return -1;
    }
    for (std::size_t d = 0; d < 4 && d + 3 < f.size(); ++d)
      p.devices[d] = CutUtf8(f[d + 3], kDeviceMax);
    pilots.push_back(std::move(p));
  }
  return static_cast<int>(pilots.size());
}

int ParsePilotList(std::string_view bytes, PilotList& pilots, std::string& error,
                   std::string& caption) {
  pilots.clear();
  caption = std::string(kReadCaption);
  if (bytes.empty()) {
    error = "Database file is empty";
    return -1;
  }
  XmlScanner scanner(bytes);
  XmlTag first;
  const int rc = scanner.Next(first);
  int count = 0;
  if (rc != 0) {
    caption = std::string(kDecodeCaption);
    count = ParsePilotCsv(bytes, pilots, error);
    if (count < 0) return -1;
  } else {
    const bool race = first.name == "RACE";
    if (!race && first.name != "?xml") {
      error = "Missing opening tag '<?xml>'";
      return -1;
    }
    std::string_view before = bytes.substr(0, first.begin);
    if (before.substr(0, 3) == "\xEF\xBB\xBF") before.remove_prefix(3);
    if (!before.empty()) {
      error = race ? "Unknown BOM before opening tag '<RACE>'"
                   : "Unknown BOM before opening tag '<?xml>'";
      return -1;
    }
    caption = std::string(kDecodeCaption);
    if (race) {
      RaceHandler handler(pilots);
      const int walked = WalkXml(bytes, false, handler, error);
      if (walked == 1) error = handler.error;
      if (walked != 0) return -1;
    } else {
      FsHandler handler(pilots);
      const int walked = WalkXml(bytes, true, handler, error);
      if (walked == 1) error = handler.error;
      if (walked != 0) return -1;
    }
    count = static_cast<int>(pilots.size());
  }
  if (count == 0) {
    error = "No pilots found";
    return -1;
  }
  return count;
}

std::string PilotListCsvText(const PilotList& pilots) {
  std::string text = "Name,CompId,CivlId,Device1,Device2,Device3,Device4\r\n";
  for (const PilotRecord& p : pilots) {
    text += CsvQuoted(p.name) + ",";
    if (p.competitionId >= 0) text += std::to_string(p.competitionId);
    text += ",";
    if (p.civlId >= 0) text += std::to_string(p.civlId);
    for (const std::string& d : p.devices)
      text += "," + CsvQuoted(d);
    text += "\r\n";
  }
  return text;
}

int ReadPilotList(const std::string& path, bool fromDialog) {
  std::string bytes;
  if (const int code = ReadWholeFile(path, bytes); code != 0) {
    ShowErrorBox(kReadCaption, "Error opening database file: " + SystemErrorText(code));
    return -1;
  }
  const std::filesystem::path file(path);
  SetSettingText(Setting::PilotListDir, file.parent_path().string());
  SetSettingText(Setting::PilotListName, file.filename().string());
  PilotList pilots;
  std::string error, caption;
  const int count = ParsePilotList(bytes, pilots, error, caption);
  if (count < 0) {
    ShowErrorBox(caption, error);
    return -1;
  }
  if (fromDialog && !CurrentPilotList().empty() &&
      ShowQuestionBox(kDecodeCaption, "Current list will be overwritten, continue ?") !=
          platform::mbOK)
    return -1;
  CurrentPilotList() = std::move(pilots);
  return count;
}

int WritePilotListCsv(const std::string& path) {
  if (CurrentPilotList().empty()) {
    ShowErrorBox("Save pilot list", "No pilot list stored");
    return -1;
  }
  return WriteFileOrReport(path, PilotListCsvText(CurrentPilotList()), FileCreation::Replace,
                           "Save pilot list");
}

std::string& SelectedPilotName() {
  static std::string name;
  return name;
}

bool AddPilotDevice(PilotList& pilots, std::string_view name, std::string_view displayName) {
  if (displayName.empty()) return false;
  const auto pilot = std::find_if(pilots.begin(), pilots.end(),
                                  [&](const PilotRecord& p) { return p.name == name; });
  if (pilot == pilots.end()) return false;
  for (const std::string& device : pilot->devices)
    if (device == displayName) return false;
  for (std::string& device : pilot->devices)
    if (device.empty()) {
      device = std::string(displayName.substr(0, kDeviceMax));
      return true;
    }
  return false;
}

std::string PilotListEntry(const PilotRecord& p) {
  std::string text = p.name;
  if (p.competitionId >= 0 && p.civlId >= 0)
    text +=
        " (comp. " + std::to_string(p.competitionId) + ", CIVL " + std::to_string(p.civlId) + ")";
  else if (p.competitionId >= 0)
    text += " (comp. " + std::to_string(p.competitionId) + ")";
  else if (p.civlId >= 0)
    text += " (CIVL " + std::to_string(p.civlId) + ")";
  return text;
}
