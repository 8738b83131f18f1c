#pragma once
// CSV track files: one heading line, then one comma-separated line per point with the time
// (ISO, UTC), the position in decimal degrees and the GPS and pressure altitudes in metres, and
// optional derived columns (calendar time, elapsed time, distances, bearing, speed and climb over
// a window of seconds). The reader finds its columns by their headings, so tables of other
// programs with "," or ";" between fields read too.

#include "devtool/core/TrackPoint.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The optional columns, stored with the settings CsvAbsTime .. CsvVario.
struct CsvColumns {
  bool absTime = false;     // ",AbsTime": "d/m/yyyy  hh:mm:ss"
  bool relTime = false;     // ",RelTime": "h:mm:ss" since the first point
  bool relDist = false;     // ",RelDist": [km] straight from the first point
  bool accDist = false;     // ",AccDist": [km] along the track
  int bearingWindow = 0;    // [s] ",Bearing" over this window, 0 = no column
  bool bearing400 = false;  // the bearing in 400 parts instead of 360
  int speedWindow = 0;      // [s] ",Speed" [km/h] over this window, 0 = no column
  int varioWindow = 0;      // [s] ",Vario" [m/s] over this window, 0 = no column
  bool operator==(const CsvColumns&) const = default;
};

CsvColumns CsvColumnsFromSettings();
void StoreCsvColumns(const CsvColumns& columns);

// The text of the file, CR LF after every line. Heading "Date/time,Latitude,Longitude,H-GPS,
// H-Baro" and the optional columns; per point the time "yyyy-mm-ddThh:mm:ss.mmmZ" (with its
// milliseconds), latitude and longitude "%.6f", the GPS altitude in whole metres (half away from
// zero), the pressure altitude, then the optional columns. On the first point the distances,
// speed, climb and bearing are 0. Speed: the distance covered in the last window seconds (the
// leg crossing the window's start counted by its part inside) x 3.6 / window. Climb: the
// altitude now less the altitude window seconds ago (interpolated) / window, from the pressure
// altitudes when any point has one. Bearing: from the position window seconds ago (interpolated)
// to the point, both projected about the point's meridian; under 10 m apart the previous line's
// bearing is repeated. Where the log is shorter than the window, the first point stands for the
// window's start.
std::string BuildCsvTrackText(std::span<const TrackPointRecord> points, const CsvColumns& columns);

// Writes points as the file path. Gives 0, or -1 after the error box (caption "Save CSV track log
// file": "File write error", "File already exists", "File creation error").
int WriteCsvTrack(const std::string& path, FileCreation creation,
                  std::span<const TrackPointRecord> points, const CsvColumns& columns);

// Reads a table. Lines end at LF (a CR is dropped); line 1 is the heading. Its first 200
// characters are split with "," and, when the columns are not found so, with ";", which then
// separates the fields of the whole file. Headings (any case): time the first holding "TIME" or
// "DATE" (a column headed "Date" with another headed "Time": the date and the time of day, as
// "YYYY/MM/DD" or "YYYY-MM-DD" and "hh:mm:ss"), latitude "LATITUDE", longitude "LONGITUDE", GPS altitude "H-GPS", "ALTITUDE" or
// "HEIGHT", pressure altitude "H-BARO"; the first three are needed, and all found must be
// different columns. Fields: blanks are collapsed first (runs become one, none at the ends) and a
// blank at either end of a field is dropped; a field runs to the separator or is a double-quoted
// text (the rest up to the separator is ignored); a quote inside an unquoted field, or an open one,
// is an error; at most 20 fields. Time by ParseIsoTime (the times are UTC when every one is),
// positions in decimal degrees strictly inside +-90 and +-180, altitudes in metres (missing column
// or empty field: 0). Empty lines are skipped; only the first point starts a segment;
// result.pressureAltitude is set when the table has a pressure altitude column. Gives the number of
// points, or -1 with error: "Could not determine items from header", "Error parsing line %d",
// "Error decoding time on line %d", "Error decoding latitude on line %d", "Error decoding longitude
// on line %d", "Latitude out of range on line %d", "Longitude out of range on line %d", "Bad GPS
// height data on line %d", "Bad pressure height data on line %d" (lines counted from 1, the heading
// being line 1).
int ParseCsvTrackText(std::string_view text, TrackFileResult& result, std::string& error);

// ParseCsvTrackText with the error box (caption "Read CSV track log file"). Gives the number of
// points, 0 after the box; result is unchanged then.
int ReadCsvTrack(std::string_view text, TrackFileResult& result);

// The dialog "Set additional csv parameters" as typed: the four check boxes, the three window
// fields as text and "400 degrees".
struct CsvParameterFields {
  bool absTime = false, relTime = false, relDist = false, accDist = false;
  std::string speed, vario, bearing;
  bool bearing400 = false;
};

CsvParameterFields CsvParameterFieldsOf(const CsvColumns& columns);

// Checks the fields (whole seconds, blanks around allowed, empty = 0). Gives 0 with columns
// filled, or -1 with error "Bad bearing input", "Bad speed input" or "Bad vario input" (caption
// "Check csv parameters").
int CheckCsvParameterFields(const CsvParameterFields& fields, CsvColumns& columns,
                            std::string& error);

// The dialog; the window shows it and hands back what was typed.
class ICsvParametersDialog {
 public:
  virtual ~ICsvParametersDialog() = default;
  // Shows fields; gives the fields at OK, nothing at Cancel.
  virtual std::optional<CsvParameterFields> Ask(const CsvParameterFields& fields) = 0;
};

// "Set .csv parameters": shows the stored columns; at OK stores them when the fields check, else
// the error box. The dialog closes after OK or Cancel either way. Gives 0 when stored, -1 when
// not.
int EditCsvParameters(ICsvParametersDialog& dialog);
