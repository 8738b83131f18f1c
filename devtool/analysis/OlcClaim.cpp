/*
 * Checks the claim dialog's fields, builds the claim's IGC file name, and assembles the
 * URL-encoded claim text from the fields and the route's five track points, optionally followed by
 * the IGC text. BuildOlcClaimText takes the flight number that CheckOlcClaimFields gives and makes
 * no checks of its own beyond trimming. WriteOlcClaimFile stores the text and reports the outcome
 * in a message box.
 */
#include "devtool/analysis/OlcClaim.h"

#include "devtool/core/DriverUi.h"
#include "devtool/tracklog/IgcFile.h"
#include "devtool/tracklog/ProgramVersion.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The longest path WriteOlcClaimFile accepts, in characters.
constexpr std::size_t kMaxPathLength = 260;

bool AllDigits(std::string_view text) {
  // Empty text does not count as all digits, so empty date parts and empty flight numbers fail.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The rule is a "DD.MM.YYYY" shape, a day from 1 to 31 and a month from 1 to 12. The four-digit
// year is not checked, and neither is the day against the month.
bool BirthDateValid(std::string_view text) {
  if (text.size() != 10 || text[2] != '.' || text[5] != '.') return false;
  if (!AllDigits(text.substr(0, 2)) || !AllDigits(text.substr(3, 2)) ||
      !AllDigits(text.substr(6, 4)))
    return false;
  const int day = std::stoi(std::string(text.substr(0, 2)));
  const int month = std::stoi(std::string(text.substr(3, 2)));
  return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

std::string_view Trimmed(std::string_view text) {
  // Only spaces are removed, from both ends.
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

char Base36(int value) {
  // Values 0 to 9 give digits and values from 10 on give letters: 12 gives 'C' and 35 gives 'Z'.
  return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10);
}

void AppendClaimPoint(std::string& text, int number, const TrackPointRecord& p) {
  auto split = [](std::int32_t semicircles, int& degrees, int& minutes, int& thousandths) {
    // The absolute value is converted to whole thousandths of a minute and then split into parts.
    // For example, m = 3012345 gives 50 degrees, 12 minutes and 345 thousandths. The sign only
    // picks the hemisphere letter.
    const long long m = std::llround(std::fabs(double(semicircles)) / kSemicirclesPerMilliMinute);
    degrees = static_cast<int>(m / 60000);
    minutes = static_cast<int>(m % 60000 / 1000);
    thousandths = static_cast<int>(m % 1000);
  };
  int bg, bm, bmd, lg, lm, lmd;
  split(p.latitude, bg, bm, bmd);
  split(p.longitude, lg, lm, lmd);
  char buffer[200];
  std::snprintf(buffer, sizeof buffer,
                "&w%dbh=%c&w%dbg=%d&w%dbm=%02d&w%dbmd=%03d&w%dlh=%c&w%dlg=%d&w%dlm=%02d"
                "&w%dlmd=%03d",
                number, p.latitude < 0 ? 'S' : 'N', number, bg, number, bm, number, bmd, number,
                p.longitude < 0 ? 'W' : 'E', number, lg, number, lm, number, lmd);
  text += buffer;
}

std::string TimeText(GpsTime time) {
  const CalendarTime t = GpsTimeToCalendar(time);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d%02d%02d", t.hour, t.minute, t.second);
  return buffer;
}

}  // namespace

// Fields are checked in order and the first failure sets error and gives -1. flightNumber is
// written only when every check passes.
int CheckOlcClaimFields(const OlcClaimFields& f, int& flightNumber, std::string& error) {
  auto fail = [&error](const char* text) {
    error = text;
    return -1;
  };
  if (Trimmed(f.firstName).empty()) return fail("Missing first name");
  if (Trimmed(f.lastName).empty()) return fail("Missing last name");
  if (Trimmed(f.birthDate).empty()) return fail("Missing birth date");
  if (!BirthDateValid(Trimmed(f.birthDate))) return fail("Bad birth date format");
  if (Trimmed(f.gliderType).empty()) return fail("Missing glider type");
  if (Trimmed(f.startPlace).empty()) return fail("Missing start place");
  const std::string_view number = Trimmed(f.flightNumber);
  if (number.empty()) return fail("Missing flight number");
  // Allowing at most six digits keeps std::stoi inside int range before the 1 to
  // kOlcMaxFlightNumber check.
  if (!AllDigits(number) || number.size() > 6) return fail("Bad flight number input");
  const int value = std::stoi(std::string(number));
  if (value < 1 || value > kOlcMaxFlightNumber) return fail("Flight number out of range");
  flightNumber = value;
  error.clear();
  return 0;
}

std::string OlcIgcFileName(GpsTime date, int flightNumber, bool longName) {
  const CalendarTime d = GpsTimeToCalendar(date);
  char name[64];
  if (longName)
    std::snprintf(name, sizeof name, "%d-%02d-%02d-XQV-000-%02d", d.year, d.month, d.day,
                  flightNumber);
  else
    std::snprintf(name, sizeof name, "%d%c%cX000%c", d.year % 10, Base36(d.month), Base36(d.day),
                  Base36(flightNumber));
  return name;
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
        u == '_' || u == '.' || u == '~') {
      encoded += c;
    } else {
      // Each other byte becomes '%' and two uppercase hex digits; a space becomes "%20".
      encoded += '%';
      encoded += kHex[u >> 4];
      encoded += kHex[u & 15];
    }
  }
  return encoded;
}

std::string BuildOlcClaimText(const OlcClaimFields& f, int flightNumber,
                              std::span<const TrackPointRecord> points, const OptimisedRoute& route,
                              std::string_view igcFileName, std::string_view igcText) {
  std::string text = "OLCvnolc=";
  // The name is sent as one field: the trimmed first name, a space, and the trimmed last name.
  const std::string name =
      std::string(Trimmed(f.firstName)) + " " + std::string(Trimmed(f.lastName));
  text += "&na=" + UrlEncode(name);
  text += "&geb=" + UrlEncode(Trimmed(f.birthDate));
  text += "&gty=" + UrlEncode(Trimmed(f.gliderType));
  text += "&sta=" + UrlEncode(Trimmed(f.startPlace));
  text += "&region=" + UrlEncode(Trimmed(f.region));
  text += "&gid=" + UrlEncode(Trimmed(f.callSign));
  text += "&klasse=" + std::to_string(f.gliderClass);
  text += "&igcfn=" + UrlEncode(igcFileName);
  text += "&flugzeug=1";
  text += "&ft=" + std::to_string(flightNumber);
  const int last = static_cast<int>(points.size()) - 1;
  auto at = [&](int i) -> const TrackPointRecord& {
    // Route indices are clamped into the track, so an index out of range takes the nearest end
    // point. std::max keeps the clamp bounds valid when last is -1, though the empty case is
    // skipped below.
    return points[std::clamp(route.index[i], 0, std::max(last, 0))];
  };
  if (!points.empty()) {
    // The start time comes from route point 0 and the finish time from route point 4.
    text += "&s0=" + TimeText(at(0).time);
    for (int i = 0; i < 5; ++i)
      AppendClaimPoint(text, i, at(i));
    text += "&s4=" + TimeText(at(4).time);
  }
  const int version = NavdropVersionNumber();
  char software[64];
  // A version number of 205 gives "Navdrop205".
  std::snprintf(software, sizeof software, "&software=Navdrop%d%02d", version / 100, version % 100);
  text += software;
  if (!igcText.empty()) {
    text += "&IGCigcIGC=";
    // The IGC text goes last and raw, without encoding.
    text += igcText;
  }
  return text;
}

int WriteOlcClaimFile(const std::string& path, std::string_view claimText,
                      std::string_view igcText) {
  constexpr const char* kCaption = "Save OLC data";
  // The path is checked before anything is written.
  if (path.size() > kMaxPathLength) {
    ShowErrorBox(kCaption, "Too long file name");
    return -1;
  }
  // Written beside the old file and renamed over it: a failed save keeps the old claim.
  switch (WriteFileSafely(path, claimText, FileCreation::Replace)) {
    case FileWriteResult::Written:
      break;
    case FileWriteResult::Exists:
    case FileWriteResult::CreateFailed:
      ShowErrorBox(kCaption, "Error opening file");
      return -1;
    case FileWriteResult::WriteFailed:
      ShowErrorBox(kCaption, "File write error");
      return -1;
  }
  // The security check runs only when IGC text was included. A failed check changes only the
  // message, and the function still gives 0.
  const bool unsigned_ = !igcText.empty() && CheckIgcSecurity(igcText) != IgcSecurityResult::Passed;
  ShowInformationBox(kCaption, unsigned_ ? "File written. NO security record" : "File written");
  return 0;
}
