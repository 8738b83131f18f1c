#pragma once
// ExifTool, the outside program that reads the metadata of a record's pictures in one run.
// It is started with an argument vector, never through a shell, and every file is passed as an
// absolute path, so no file name can be read as an option:
//   exiftool -c "%.8f #" -d "%Y:%m:%d %H:%M:%S" <absolute path>...
// Its standard output is read through a pipe, polled every 20 ms until the program ends.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TGpsWayPoint;

namespace pictures {

// The program: the one named by the environment variable ODYSSA_EXIFTOOL, else "exiftool" on
// the PATH; empty when there is none.
QString ExifToolProgram();
// The arguments for files (made absolute).
QStringList ExifToolArguments(const QStringList& files);

// Takes ExifTool's values for files from its output into waypoints (one per file, same order):
// a "========" line selects the file named by the rest of the line (exactly; with one file it
// is selected from the start); "GPS Latitude" is + with "N" and - otherwise, "GPS Longitude"
// + with "E", both the number before "#"; "GPS Altitude" the number before the first blank,
// negative when the value says "Below Sea Level"; "Date/Time Original", else "Create Date",
// gives the capture time when it is a date of the year 2 or later.
void ParseExifToolOutput(const QString& output, const QStringList& files,
                         const std::vector<TGpsWayPoint*>& waypoints);

// Runs ExifTool once over files (absolute paths) and takes its values into waypoints. Gives
// false, with error set, when the program is missing, cannot be started or does not end within
// timeoutMs; waypoints keep what they held.
bool ReadWithExifTool(const QStringList& files, const std::vector<TGpsWayPoint*>& waypoints,
                      QString* error = nullptr, int timeoutMs = 120000);

// Reads several pictures: each existing file with the EXIF library, then ExifTool once over
// them, whose values are taken where it gives them. One waypoint per path, same order.
std::vector<std::unique_ptr<TGpsWayPoint>> ReadPictures(const QStringList& paths,
                                                        bool useExifTool = true);

}  // namespace pictures
