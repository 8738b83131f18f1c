#pragma once
// The one table of the album's track import formats: file extension, the file dialog's filter
// text, and how a file is read (the album's own GPX reader, an IGC file cleaned first, or a
// conversion to GPX by GPSBabel from the format named). A new import format is a row here.

#include <QString>
#include <QStringView>

#include <span>

enum TImportReader {
  irOwnGpx,        // read and cut into trips by the album itself
  irIgc,           // cleaned for GPSBabel (PrepareIgcForImport), then converted from "igc"
  irIgcViaGpsBabel,  // converted to IGC by GPSBabel first (from gpsbabelFormat), then as irIgc
  irGpsBabel,      // converted to GPX by GPSBabel from gpsbabelFormat
};

struct TImportFormat {
  const char* extension;       // lower case, without the dot; empty for "any file"
  const char* filterName;      // the file dialog's name of the format
  TImportReader reader;
  const char* gpsbabelFormat;  // GPSBabel's name of the format (irGpsBabel, irIgcViaGpsBabel)
};

// Every import format, in the order the file dialog lists them. The last row, NMEA logs, has
// no extension: the dialog offers it for any file.
std::span<const TImportFormat> ImportFormats();

// The format of a file extension (any case); with nmea, an extension of no format reads as
// an NMEA log. Null when none.
const TImportFormat* FindImportFormat(QStringView extension, bool nmea);

// The file dialog's filter: all track files first, then each format, then "All Files (*)".
QString ImportFilter();
// Whether the filter the user picked in the dialog is the NMEA row's.
bool IsNmeaFilter(const QString& chosenFilter);

// The waypoint import formats: a GPX file is taken as it is (gpsbabelFormat null), the others
// are converted to GPX by GPSBabel from the format named.
struct TWaypointImportFormat {
  const char* extension;  // lower case, without the dot
  const char* filterName;
  const char* gpsbabelFormat;
};
std::span<const TWaypointImportFormat> WaypointImportFormats();
// The format of a file extension (any case); null when none.
const TWaypointImportFormat* FindWaypointImportFormat(QStringView extension);
// "All supported formats (*.wpt *.gpx ...)", then each format, then "All Files (*)".
QString WaypointImportFilter();
