#pragma once
// Reading the chosen flights of a Brauniger/Flytec instrument into one KML file in a single run
// (protocol type 11): each flight becomes a trip folder of the KML track writer, and the folders
// are saved together in a file the user names.

#include "devtool/protocols/brauniger/BraunigerConnect.h"

#include <functional>
#include <optional>
#include <string>

namespace brauniger {

// Asks where the KML file goes (called on the worker; it may show a dialog and wait for it):
// the path, or nothing when the user cancelled. proposedName is a file name without folder.
using KmlFileChooser = std::function<std::optional<std::string>(const std::string& proposedName)>;
// Installs the chooser of an interactive run (the main window's save dialog); without one the
// flights are downloaded and nothing is saved.
void SetKmlFileChooser(KmlFileChooser chooser);

// After the connect: the track list (the current flight alone on an instrument without one), the
// tracks chosen (ChooseTracks; none ends the transfer), each requested with "Reading track log
// %" and read until 3000 ms of silence, passed through the timestamp filter when it is switched
// on and the flight has more than 9 points, analysed ("Analysing track log %") and built into a
// trip folder; then "Downloading completed", the file is asked for ("File already exists.
// Overwrite ?" before an existing one is replaced) and written as one document ("File
// written"). Gives the number of flights written, 0 when no track or no file was chosen, -1
// after an error box (caption "Read GPS track logs") or a stop.
int ReadAllTracksToKml(Link& link, const Product& product);

}  // namespace brauniger
