#pragma once
// The values the record editor reads and writes: times of day and durations as the whole
// numbers the rows hold, the values a record takes over from its track, the picture list of a
// record, and the fields linked to "ground_handling".

#include "album/logbook/TableData.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class TGpsTrack;
class TOptions;
class TTableDef;

// A time of day as a row holds it: hh * 100 + mm.
int ShortTimeValue(int hours, int minutes);
// A duration as a row holds it: d * 10000 + hh * 100 + mm.
int LongTimeValue(int days, int hours, int minutes);
struct TDurationParts {
  int days = 0, hours = 0, minutes = 0;
};
// The parts of a held short time (days 0, hours may exceed 23 for durations taken over from
// long tracks) or long time. Negative values give zeros.
TDurationParts SplitShortTime(int value);
TDurationParts SplitLongTime(int value);

// The time from the first to the last point as hh * 100 + mm, minutes rounded up when the
// seconds exceed 30. Hours go on past 24 (a 25-hour track gives 2500).
int TrackDurationValue(const TGpsTrack& track);

// The values a record takes over from its track, by field name, in this order: "length",
// "date", "duration", "total_duration", "best_duration", "altitude_max",
// "altitude_above_start", "altitude_absolute_max". The length is the measured route's distance,
// else 0 for an air project or the distance along the track for a ground project; lengths and
// altitudes are in the project's units (options) rounded to two decimals. The track's values
// must be calculated.
std::vector<std::pair<QString, TCellValue>> TrackTakeOverValues(const TGpsTrack& track,
                                                                bool airProject,
                                                                const TOptions& options);

// The entries of a picture list value ("a.jpg;b.jpg;"): trimmed, split at ";", empty ones
// dropped.
QStringList PictureListEntries(const QString& value);
// The value of a picture list from the pictures' paths: each path reduced to its file name
// when it lies in the project's "Pictures" folder, each followed by ";".
QString PictureListValue(const QStringList& paths, const QString& projectFolder);
// Whether a path lies in the project's "Pictures" folder (its files are the project's own).
bool IsProjectPicture(const QString& path, const QString& projectFolder);

// The fields "ground_handling" switches off when checked, in this order.
const QStringList& GroundHandlingDependents();
// The fields whose texts become "Ground handling" when it is checked.
const QStringList& GroundHandlingFilled();
