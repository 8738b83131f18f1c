#pragma once
// GPSBabel, the outside program the album starts to convert track files and to talk to Garmin
// and Magellan units. Every call runs it as a child process with an argument list.

#include "album/common/Progress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The program: "gpsbabel" on the PATH, or the one named by the environment variable
// ODYSSA_GPSBABEL. Empty when there is none.
QString GpsBabelProgram();
// Whether this GPSBabel reads and writes a format (asked once with "gpsbabel -^2"; newer
// versions dropped some formats, e.g. "compegps", "mapsource" and "cetus").
bool GpsBabelHasFormat(const QString& format);

// Called with the command line of every conversion (the window puts it on the clipboard).
void SetGpsBabelCommandLineHook(std::function<void(const QString&)> hook);

// How long a conversion may run before it is stopped [ms]: ten minutes, ample for the largest
// track files on the slowest machines.
constexpr int kGpsBabelTimeoutMs = 10 * 60 * 1000;
// Changes the time-out (tests); 0 or less restores kGpsBabelTimeoutMs.
void SetGpsBabelTimeout(int milliseconds);

// Converts a file: gpsbabel -i inputFormat -f input -o outputFormat -F output. Gives true when
// the output file exists afterwards; otherwise shows "Error converting file <input> to
// <format> format" (or why GPSBabel cannot: missing, or the format not available) in the
// album's message box and gives false. While GPSBabel runs, progress offers its Cancel; a
// cancelled run, and one that exceeds the time-out, is ended, its output removed, and the
// message says which of the two it was.
bool ConvertWithGPSBabel(const QString& input, const QString& output, const QString& inputFormat,
                         const QString& outputFormat, IProgress& progress = NoProgress());

// The track filter after a track read from a unit: joins and orders the tracks of a GPX file
// and splits them at pauses; in place. splitDistance [m] and splitTime [s]: 0 = not set.
QStringList GpsBabelTrackFilterArguments(const QString& file, double splitDistance,
                                         int splitTime);
// Runs the filter; a file holding a flight twice (pressure and GPS altitudes, as GPSBabel reads
// IGC files) keeps only the GNSSALTTRK copy first.
bool FilterGpsBabelTracks(const QString& file, double splitDistance, int splitTime);
// After a read from a unit: all tracks and segments of a GPX file joined into one segment in
// time order (the album reads one segment per track and cuts trips itself); in place.
bool MergeGpsBabelTracks(const QString& file);
// Removes every "trk" but the GNSSALTTRK one when there is one; gives whether it did.
bool KeepOneAltitudeTrack(const QString& file);

// The arguments of a device read ("Garmin" or "Magellan"; baud only for Magellan; port "usb:" or
// a device path) of waypoints (-w) or tracks (-t) into a GPX file, and of a Magellan write.
QStringList GpsBabelDeviceReadArguments(const QString& device, int baud, const QString& port,
                                        const QString& outputFile, bool waypoints);
QStringList GpsBabelDeviceWriteArguments(const QString& inputFile, int baud, const QString& port);

// An IGC file cleaned for GPSBabel's reader (see PrepareIgcText), written as "tmptrack.igc"
// in the process's private temporary folder; gives its path, empty when it cannot be read or
// written.
QString PrepareIgcForImport(const QString& igcFile);
// The cleaning itself: an A record first, only A, H (date only), B, I and G records, no empty
// or repeated lines, and B records whose time runs backwards dropped or replacing the one
// before, as GPSBabel's reader needs.
QByteArray PrepareIgcText(const QByteArray& text);
