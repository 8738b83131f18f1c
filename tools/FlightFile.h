#pragma once
// Loading a flight file for the command-line helpers, the benchmarks and tests, the way the
// album loads a project track: a GPX file through the album's GPX track store, an IGC file
// first cleaned and converted to GPX by the album's GPSBabel import; then values, properties
// and the phases of an air project.

#include <QString>

#include <memory>

class TGpsTrack;

// The loaded track, or nullptr with error set (the text the album would show: file missing,
// no track, GPSBabel's failure, ...). Messages go to error, never to a dialog.
std::unique_ptr<TGpsTrack> LoadFlightFile(const QString& fileName, QString& error);
