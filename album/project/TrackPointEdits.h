#pragma once
// The track points dialog without widgets: the texts and colour of each point's row, and the
// commands that work point by point on a loaded project track: detect the phases again, set the
// start of the flight, find the stop points, split the track in two, delete points. Edits change
// the loaded track in place; split and delete write the track files at once and keep the
// registry's lengths in step (the caller saves the logbook).

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class TGpsPoint;
class TGpsTrack;
class TLogBookDef;
class TOptions;

namespace trackpoints {

// The columns of a point's row, in order: date and time (the locale's short date, a blank and
// its long time without a zone), elevation, latitude, longitude, speed, vario (Options'
// formats), the point's number (index + 1) and the heading in degrees ("00.000").
constexpr int ColumnCount = 8;
QStringList PointCells(const TGpsPoint& point, int index, const TOptions& options,
                       const QLocale& locale);
// Column captions: item "Points.<Name>" of module "TrackPoints" and the English default.
struct TPointColumn {
  const char* item;
  const char* text;
};
const std::array<TPointColumn, ColumnCount>& PointColumns();

// The background of a row by the point's phase as red, green, blue; none for ptNone.
std::optional<std::array<int, 3>> PhaseColor(int ptType);

// Indices of the points the phase detection found standing (ptStopped), in order.
std::vector<int> StopPoints(const TGpsTrack& track);

// Detect Points: the forced start of the flight is dropped, the phases are detected again and
// the track's route data (with its start time) go into the registry; the logbook is marked
// modified. Set as Start Point: the same with the flight forced to start at point index.
void DetectPoints(TLogBookDef& logBook, TGpsTrack& track, bool airProject);
void SetStartPoint(TLogBookDef& logBook, TGpsTrack& track, int index, bool airProject);

// The name proposed for the part split off trackName: its base (the name cut before a first
// "(" whose text up to the first ")" is an integer, else the whole name) followed by "(n)" for
// the first n = 2, 3, ... that names no file of the track folder and no registered track.
QString ProposeSplitName(const TLogBookDef& logBook, const QString& trackFolder,
                         const QString& trackName);

enum class TSplitCheck {
  Ok,
  NoPoint,      // the index is no point of the track
  FirstPoint,   // the split track would be left without points
  InvalidName,  // empty, "." or "..", or with "/", "\" or control characters
  SameTrack,    // the name of the track being split (any letter case)
};
TSplitCheck CheckSplit(const TGpsTrack& track, int index, const QString& newName);
// Whether a track of that name exists already (its file, or a registered track in any letter
// case): the user is asked before it is replaced.
bool SplitTargetExists(const TLogBookDef& logBook, const QString& trackFolder,
                       const QString& newName);

// Splits track at point index: the points from index to the last become a new track, saved as
// <trackFolder>/<newName>.gpx (under its registered name when one differs only in letter case),
// and are removed from track, which is saved to its own file; both get their values and
// properties. The new file is registered with its logbook length rounded to metres, no route
// and an unknown start; a registered track it replaced keeps its record link and gets the new
// length, no route and its date and start read again from the file. The split track's entry
// gets its new length. Gives the new track's name, or nothing with error set when the split is
// not allowed (CheckSplit) or a file cannot be written; then track and files are as they were.
std::optional<QString> SplitTrack(TLogBookDef& logBook, const QString& trackFolder,
                                  TGpsTrack& track, int index, const QString& newName,
                                  QString* error);

// The points Delete removes of a track of count points, given the selected indices: valid ones
// in ascending order, without the first point when every point is selected (a track never loses
// all its points).
std::vector<int> PointsToDelete(std::vector<int> selected, int count);
// Deletes those points, computes values and properties, saves the track to its file and sets
// its registered length. Gives false with error set when the file cannot be written; then the
// points are back in the track. A track of one point is left alone.
bool DeletePoints(TLogBookDef& logBook, const QString& trackFolder, TGpsTrack& track,
                  const std::vector<int>& selected, QString* error);

}  // namespace trackpoints
