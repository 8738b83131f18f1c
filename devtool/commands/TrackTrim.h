#pragma once
// Trimming a track log to the flight: finding the take-off and the landing with four tests
// (a quiet take-off location, the speed after it, leaving a sphere about it, the speed before
// the landing), keeping only the points between them, and undoing that. The parameters are
// whole numbers stored with the settings; the window asks the questions through the message
// boxes and shows the dialog "Trip track setup" behind ITrimSetupDialog.

#include "devtool/core/TrackPoint.h"
#include "devtool/tracklog/TrackLog.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct TrimParameters {
  std::uint32_t startInterval = 10;    // [s] take-off location: time span
  std::uint32_t startDistance = 1000;  // [m] take-off location: greatest distance
  std::uint32_t takeoffSpeed = 6;      // [m/s] take-off by speed
  std::uint32_t takeoffInterval = 10;  // [s]
  std::uint32_t takeoffAdjust = 10;    // [s]
  std::uint32_t sphereRadius = 300;    // [m] take-off by leaving the start sphere
  std::uint32_t sphereAdjust = 60;     // [s]
  std::uint32_t landingSpeed = 4;      // [m/s] landing by speed
  std::uint32_t landingInterval = 10;  // [s]
  std::uint32_t landingAdjust = 10;    // [s]
  bool operator==(const TrimParameters&) const = default;
};

// The parameters of the settings (TrimTrack...), and storing them.
TrimParameters TrimParametersFromSettings();
void StoreTrimParameters(const TrimParameters& parameters);
// Puts all fourteen trim settings (the ten above and the four cylinder values, which take no
// part in the trim) back to their defaults.
void ResetTrimSettings();

struct TrimBounds {
  std::size_t first = 0;  // the first point kept
  std::size_t last = 0;   // the last point kept
  bool operator==(const TrimBounds&) const = default;
};

// The first and last point to keep (an empty log gives 0, 0). Distances are ellipsoidal, the
// sphere's is three-dimensional with the GPS altitudes. Take-off: the first point a from which
// every pair of points within the time span lies within the distance (L, a window of one point
// never qualifies); from L, the first point leaving the sphere (S) and the first point whose
// speed over the span reaches the limit (V), each moved back by its time adjust (not before L);
// the start is the earlier of S and V, or the one of them that is on (L when both are off).
// Landing: searching back from the end, the first point
// whose speed over the span before it is above the limit, moved forward by its time adjust. A
// test with a zero parameter is left out.
TrimBounds FindTrimBounds(std::span<const TrackPointRecord> points, const TrimParameters& p);

// The question before trimming: "Remove %dm %ds from start\nRemove %dm %ds from finish".
std::string TrimQuestionText(std::span<const TrackPointRecord> points, const TrimBounds& bounds);

// The log as it was before the last trim.
struct TrimUndo {
  std::optional<TrackPoints> points;
};

// "Trim track": without points "No track to trim"; otherwise the bounds are found and the
// question asked (Ok/Cancel, caption "Trim track"). On Ok the whole log is kept in undo (the
// previous copy dropped) and only the points from the start to the end remain; the status line
// (status, when given) shows "%d positions". Gives 1 when trimmed, 0 when cancelled, -1 after
// an error box.
class ITransferContext;
int TrimTrack(TrackLog& log, TrimUndo& undo, const TrimParameters& parameters,
              ITransferContext* status);

// "Undo trim track": the copy of the last trim replaces the log and is consumed; the status line
// shows "%d positions". Without a copy of at least one point "No track to restore" (caption
// "Undo trim track"). Gives 0, or -1 after the box.
int UndoTrimTrack(TrackLog& log, TrimUndo& undo, ITransferContext* status);

// The ten fields of "Trip track setup", in their order (1 to 10): start time span, start
// distance, take-off speed, span, adjust, sphere radius, adjust, landing speed, span, adjust.
using TrimFields = std::array<std::string, 10>;

TrimFields TrimFieldsOf(const TrimParameters& parameters);
// Each field must hold a whole number (digits, blanks around, not empty). Gives 0 with
// parameters filled, or the number (1 to 10) of the first bad field.
int CheckTrimFields(const TrimFields& fields, TrimParameters& parameters);

// The dialog "Trip track setup": shows fields; Ask gives what was typed at OK (Check then
// decides whether it closes), nothing at Cancel.
class ITrimSetupDialog {
 public:
  virtual ~ITrimSetupDialog() = default;
  virtual std::optional<TrimFields> Ask(const TrimFields& fields) = 0;
};

// "Setup track trim": until the fields check or the user cancels, asks; a bad field shows
// "Parameter %d error" (caption "Check parameters") and asks again with what was typed. Good
// fields are stored. "Set default" is the dialog's own: it calls ResetTrimSettings and refills
// the fields with TrimFieldsOf(TrimParametersFromSettings()). Gives 0 when stored, -1 when
// cancelled.
int EditTrimParameters(ITrimSetupDialog& dialog);
