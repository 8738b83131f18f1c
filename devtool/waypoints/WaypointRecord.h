#pragma once
// The waypoint record every protocol, reader and writer of the device tool shares, and the rules
// that keep identifiers and comments fit for the units: an identifier is up to six characters
// from "A"-"Z", "0"-"9" and "-", a comment up to 40 characters.

#include "devtool/core/GpsTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kWaypointIdMax = 6;
constexpr std::size_t kWaypointCommentMax = 40;

// Texts are single-byte (Windows-1252), as the units hold them.
struct WaypointRecord {
  std::int32_t latitude = 0;   // [semicircles]
  std::int32_t longitude = 0;  // [semicircles]
  std::int32_t altitude = 0;   // [m]
  std::string identifier;      // up to kWaypointIdMax characters
  std::string comment;         // the waypoint's name or description, up to kWaypointCommentMax
  GpsTime time = 0;            // of creation
  bool airport = false;        // airport or airfield; false: turnpoint
  bool operator==(const WaypointRecord&) const = default;
};

using Waypoints = std::vector<WaypointRecord>;

// Checks an identifier as a text file holds it: leading blanks are skipped; then 1 to 6
// characters from "A"-"Z", "0"-"9" and "-"; a blank ends it and may only be followed by blanks.
// Gives true and the identifier in id when it is valid. Otherwise, with modify, the identifier is
// made valid: trailing blanks dropped, lower-case letters upper-cased, every other character
// "-", cut after six characters; gives true then unless the text is empty or blank. Gives false
// (id unchanged) for an invalid identifier without modify and for an empty one.
bool CheckWaypointId(std::string_view text, bool modify, std::string& id);

// A comment as the units can show it: leading blanks skipped, at most 40 characters, every
// character other than an ASCII letter, digit or blank becomes "-", trailing blanks removed.
std::string CleanWaypointComment(std::string_view text);

// The answer to the question "Modify waypoint ID" asked for an invalid identifier.
enum class ModifyIdAnswer {
  Yes,       // "&Yes": modify this one
  YesToAll,  // "Yes to &All": modify this one and every later one without asking
  No,        // "&No (skip)": leave this waypoint out
  Cancel,    // "&Cancel": the file fails
};

inline constexpr const char kModifyIdCaption[] = "Modify waypoint ID";
inline constexpr const char kModifyIdText[] = "Modify (-> uppercase or truncate) this ID ?";

// Asks the question of an interactive read (opening a file, a conversion); the window shows
// kModifyIdText with the identifier as read and the four buttons.
class IWaypointIdQuestion {
 public:
  virtual ~IWaypointIdQuestion() = default;
  virtual ModifyIdAnswer AskModifyId(std::string_view identifier) = 0;
};

// The question in the device tool's message box (kModifyIdCaption, kModifyIdText and the
// identifier on a second line; Yes, Yes to All, No, Cancel; closing the box is Cancel).
class DriverUiWaypointIdQuestion : public IWaypointIdQuestion {
 public:
  ModifyIdAnswer AskModifyId(std::string_view identifier) override;
};

// The question the format table's readers use (installed by the main window; not owned). Null,
// the default, reads unattended: an invalid identifier fails the file.
IWaypointIdQuestion* InstalledWaypointIdQuestion();
IWaypointIdQuestion* SetWaypointIdQuestion(IWaypointIdQuestion* question);

// The identifier rule of one read: unattended (no question) an invalid identifier fails; asked,
// the answers above decide, and "Yes to All" holds for the rest of the file.
class WaypointIdRule {
 public:
  enum class Result { Valid, Skip, Fail };
  explicit WaypointIdRule(IWaypointIdQuestion* question) : fQuestion(question) {}
  // Gives Valid with the (possibly modified) identifier in id, Skip when the waypoint is to be
  // left out, Fail when the file fails.
  Result Check(std::string_view text, std::string& id);

 private:
  IWaypointIdQuestion* fQuestion;
  bool fModifyAll = false;
};

// What a reader needs beside the text.
struct WaypointReadContext {
  IWaypointIdQuestion* question = nullptr;  // null: unattended
  GpsTime now = 0;  // the time of waypoints whose file gives none; 0: the current time
  GpsTime Now() const { return now ? now : GpsTimeNow(); }
};

// Readers collect waypoints in a list grown by doubling from kWaypointListStart records.
constexpr std::size_t kWaypointListStart = 20;
