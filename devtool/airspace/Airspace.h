#pragma once
// The airspace (CTR) model: the list the user reads from OpenAir files, edits, writes and sends to
// instruments. Positions are degrees (latitude north and longitude east positive), distances
// metres. Texts are single-byte, as the files and the instruments hold them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text limits [characters]; longer texts are cut when read.
constexpr std::size_t kAirspaceNameMax = 50;
constexpr std::size_t kAirspaceAltitudeTextMax = 49;
constexpr std::size_t kAirspaceClassTextMax = 10;

// The warning distance of an airspace read from a file [m].
constexpr int kDefaultWarningDistance = 200;
// The ceiling of an airspace whose AH text is no altitude ("UNL") [m].
constexpr double kUnlimitedCeiling = 100000;

enum class SegmentType {
  Point = 0,        // DP: position
  ArcPoints = 1,    // DB: centre, start and end point, direction
  ArcBearings = 2,  // DA: centre, radius, start and end bearing, direction
  Circle = 3,       // DC: centre, radius
};

struct AirspaceSegment {
  SegmentType type = SegmentType::Point;
  double latitude = 0, longitude = 0;  // [deg] the point, or the centre of an arc or circle
  double startLatitude = 0, startLongitude = 0;  // [deg] DB
  double endLatitude = 0, endLongitude = 0;      // [deg] DB
  double radius = 0;                             // [m] DA, DC
  double startBearing = 0, endBearing = 0;       // [deg] DA, clockwise from north
  char direction = '+';                          // arcs: '+' clockwise, '-' counter-clockwise
  bool operator==(const AirspaceSegment&) const = default;
};

// Class codes: A 0, B 1, C 2, D 3, E 4, P 5, Q 6, R 7, W 8, CTR 9, CTZ 10, GP 11, other 12.
constexpr int kAirspaceClassOther = 12;
// The code of an AC text, compared without regard to case.
int AirspaceClassCode(std::string_view classText);
// The short class name of a code ("A" .. "GP"), "?" for 12 and anything out of range.
const char* AirspaceClassName(int code);

struct Airspace {
  std::string name;         // up to kAirspaceNameMax
  std::string ceilingText;  // AH, up to kAirspaceAltitudeTextMax
  double ceiling = 0;       // [m]
  std::string floorText;    // AL (also the remark on Brauniger/Flytec instruments)
  double floor = 0;         // [m]
  std::string classText;    // AC, up to kAirspaceClassTextMax
  int classCode = kAirspaceClassOther;
  bool selected = false;
  int warningDistance = kDefaultWarningDistance;  // [m]
  std::vector<AirspaceSegment> segments;
  bool operator==(const Airspace&) const = default;
};

// The list in file order.
using Airspaces = std::vector<Airspace>;

// How many airspaces of a list are selected.
int SelectedAirspaceCount(const Airspaces& airspaces);
