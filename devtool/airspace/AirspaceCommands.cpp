/*
 * Carries out the CTR menu's commands on an in-memory airspace list. These cover checking typed
 * numbers, reading and merging OpenAir files, editing one entry, deleting or selecting rows, and
 * turning selected airspaces into waypoints. Each failing step shows its own message box and
 * returns -1 or false. Reading and editing parse into a separate list first, so the caller's list
 * is only touched after parsing succeeded. The segment accuracy lives in the settings and is read
 * each time it is needed.
 */
#include "devtool/airspace/AirspaceCommands.h"

#include "devtool/airspace/AirspacePoints.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"
#include "devtool/core/TransferContext.h"
#include "devtool/tracklog/IgcSteps.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace {

// Strips only blanks and tabs; any other white space stays and makes WholeNumber fail.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A whole number 0..10^9; false for anything else.
bool WholeNumber(std::string_view text, std::uint32_t& value) {
  // Allowing at most nine digits keeps the value below 10^9, so the sum cannot overflow 32 bits.
  // Signs, inner blanks and decimal points are rejected.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return true;
}

}  // namespace

int AirspaceAccuracy() {
  // A stored 0 counts as 1, so callers never get a zero accuracy.
  return static_cast<int>(std::max<std::uint32_t>(1, SettingNumber(Setting::CtrSegError)));
}

int SetAirspaceAccuracy(std::string_view typed) {
  static constexpr char kCaption[] = "Set segment error";
  typed = Trim(typed);
  if (typed.empty()) {
    ShowErrorBox(kCaption, "Missing input");
    return -1;
  }
  std::uint32_t value = 0;
  if (!WholeNumber(typed, value)) {
    ShowErrorBox(kCaption, "Bad input");
    return -1;
  }
  // "0" passes WholeNumber and is refused here.
  if (value < 1) {
    ShowErrorBox(kCaption, "Use 1m or greater");
    return -1;
  }
  SetSettingNumber(Setting::CtrSegError, value);
  return static_cast<int>(value);
}

int ReadAirspaceFile(const std::string& path, Airspaces& list, ITransferContext* status,
                     const OpenAirNotice& notice, bool selectRead) {
  static constexpr char kCaption[] = "Read CTR";
  std::string bytes;
  if (const int error = ReadWholeFile(path, bytes); error != 0) {
    ShowErrorBox(kCaption, (error == ENOENT || error == EACCES ? "Error opening CTR file: "
                                                                : "CTR file read error: ") +
                               SystemErrorText(error));
    return -1;
  }
  if (bytes.empty()) {
    ShowErrorBox(kCaption, "File is empty");
    return -1;
  }
  Airspaces read;
  // Parses into a separate list, so a parse failure returns with list untouched. The parser shows
  // its own errors.
  const int count = ParseOpenAir(bytes, read, notice);
  if (count < 0) return -1;
  if (selectRead)
    for (Airspace& a : read) a.selected = true;
  bool keep = false;
  // The question is only asked when there is something to keep; an empty list is simply replaced.
  if (!list.empty())
    keep = ShowYesNoBox(kCaption, "Keep current CTR list ?") == platform::mbYes;
  try {
    if (keep) {
      list.insert(list.end(), std::make_move_iterator(read.begin()),
                  std::make_move_iterator(read.end()));
    } else {
      list = std::move(read);
    }
  } catch (const std::bad_alloc&) {
    ShowErrorBox(kCaption, "Memory allocation error");
    return -1;
  }
  // The status shows the parser's count.
  if (status) status->SetStatus(FormatPercent("% CTRs read", count));
  return count;
}

bool RequireSelectedAirspaces(const Airspaces& list, std::string_view caption, bool one) {
  if (list.empty()) {
    ShowErrorBox(caption, "No CTR in list");
    return false;
  }
  if (SelectedAirspaceCount(list) == 0) {
    ShowErrorBox(caption, one ? "No CTR selected" : "No CTR(s) selected");
    return false;
  }
  return true;
}

void SelectAirspaceRows(Airspaces& list, std::span<const int> rows) {
  // Every flag is cleared first. Rows outside the list are ignored, and repeated rows do no harm.
  for (Airspace& a : list) a.selected = false;
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(list.size()))
      list[static_cast<std::size_t>(row)].selected = true;
}

int WriteAirspaceFile(const std::string& path, const Airspaces& list, bool arcs) {
  static constexpr char kCaption[] = "Write CTR";
  std::string text;
  try {
    text = WriteOpenAir(list, arcs, true, AirspaceAccuracy());
  } catch (const std::bad_alloc&) {
    ShowErrorBox("Make CTR file buffer", "File buffer memory allocation error");
    return -1;
  }
  if (WriteFileOrReport(path, text, FileCreation::Replace, kCaption) != 0) return -1;
  // Gives the count of selected airspaces, not a count taken from the written text.
  return SelectedAirspaceCount(list);
}

int DeleteSelectedAirspaces(Airspaces& list) {
  const std::size_t before = list.size();
  std::erase_if(list, [](const Airspace& a) { return a.selected; });
  // Gives the number removed: 5 airspaces with 2 selected gives 2 and leaves 3.
  return static_cast<int>(before - list.size());
}

std::string AirspaceEditText(const Airspace& airspace) {
  return WriteOpenAir(Airspaces{airspace}, true, true, AirspaceAccuracy(), true);
}

int ApplyAirspaceEdit(Airspaces& list, int index, std::string_view text,
                      std::string_view warningDistance) {
  static constexpr char kCaption[] = "Edit CTR";
  if (Trim(text).empty()) {
    ShowErrorBox(kCaption, "Missing text");
    return -1;
  }
  warningDistance = Trim(warningDistance);
  if (warningDistance.empty()) {
    ShowErrorBox(kCaption, "Missing warning distance input");
    return -1;
  }
  std::uint32_t distance = 0;
  // The warning distance must be 0..99999 m, so "-5", "1.5" and "100000" are all refused.
  if (!WholeNumber(warningDistance, distance) || distance > 99999) {
    ShowErrorBox(kCaption, "Bad warning distance format");
    return -1;
  }
  Airspaces edited;
  const int count = ParseOpenAir(text, edited);
  if (count < 0) return -1;
  // The new airspaces take over the selection of the one they replace. Appended ones start
  // unselected.
  const bool selected =
      index >= 0 && index < static_cast<int>(list.size()) && list[static_cast<std::size_t>(index)].selected;
  for (Airspace& a : edited) {
    a.warningDistance = static_cast<int>(distance);
    a.selected = selected;
  }
  // erase returns the position after the removed airspace, so the parsed ones take its place.
  // Example: 5 airspaces, index 2 and a text with 2 airspaces give 6, with the new ones at 2 and
  // 3. Any index outside the list appends.
  if (index >= 0 && index < static_cast<int>(list.size())) {
    const auto at = list.begin() + index;
    const auto after = list.erase(at);
    list.insert(after, std::make_move_iterator(edited.begin()), std::make_move_iterator(edited.end()));
  } else {
    list.insert(list.end(), std::make_move_iterator(edited.begin()),
                std::make_move_iterator(edited.end()));
  }
  return count;
}

int AirspacesAsWaypoints(const Airspaces& list, GpsTime now, Waypoints& waypoints,
                         TrackPoints& outline) {
  const int accuracy = AirspaceAccuracy();
  Waypoints all;
  for (std::size_t n = 0; n < list.size(); ++n) {
    if (!list[n].selected) continue;
    Waypoints points;
    // An airspace that cannot be turned into points is skipped, not reported. Its list index is
    // passed along with it.
    if (AirspaceToPoints(list[n], static_cast<int>(n), accuracy, now, points) < 0) continue;
    all.insert(all.end(), points.begin(), points.end());
  }
  // outline is replaced while waypoints is appended to. The count returned is of points, not
  // airspaces.
  outline = AirspaceOutline(all, now);
  waypoints.insert(waypoints.end(), all.begin(), all.end());
  return static_cast<int>(all.size());
}

std::vector<std::string> AirspaceRow(const Airspace& a) {
  // Five columns, in the list's order.
  return {a.name, a.floorText, a.ceilingText, std::to_string(a.warningDistance),
          std::to_string(a.segments.size())};
}
