#pragma once
// Converting many files at once: KML track files to IGC, or IGC files to KML track files, each
// written beside its source with the other extension, with the progress on the product line.

#include "devtool/analysis/FlightOptimiser.h"
#include "devtool/core/GpsTime.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ITransferContext;

enum class ConvertDirection { KmlToIgc, IgcToKml };

struct ConvertOptions {
  OptimiseSettings optimise;            // for the routes of a KML file
  CalendarTime now = CalendarNowUtc();  // the download time of the IGC files written
  // Pauses before and after each file so that the window shows which one is on; pause waits
  // (the window passes one that keeps painting), null sleeps.
  std::chrono::milliseconds before{200}, after{500};
  std::function<void(std::chrono::milliseconds)> pause;
};

// Converts one file. Gives 0, or -1 with error: "Too long filename", "Invalid file extension"
// (not "kml" or "igc" in any case, or not the one the direction reads), "File open error",
// "File size read error", "Empty file", "Memory allocation  error", "File read error", the KML
// reader's text, "File decode error" (IGC), "File write error".
int ConvertFile(ConvertDirection direction, const std::string& path, const ConvertOptions& options,
                std::string& error, ITransferContext* lines, int number);

// Converts every file in the order given; the product line (lines, when given) shows
// "(%d) " with the file's number, up to 70 characters of its name and ": Reading", ": Analysing"
// or ": Saving"; a failed file shows an error box with the error and the file name on two lines
// (caption "Convert .kml to .igc" or "Convert .igc to .kml") and the next file goes on. At the
// end the status line shows "%d of %d file(s) converted". Gives the number converted.
int ConvertFiles(ConvertDirection direction, const std::vector<std::string>& paths,
                 const ConvertOptions& options, ITransferContext* lines);

// The open dialog of the command (many files).
class IConvertFilesDialog {
 public:
  virtual ~IConvertFilesDialog() = default;
  // title, filter and starting folder; gives the files chosen, nothing when cancelled.
  virtual std::optional<std::vector<std::string>> ChooseFiles(const std::string& title,
                                                              const std::string& filter,
                                                              const std::string& folder) = 0;
};

// "&Convert .kml files to .igc" and "Convert .igc files to .kml": the dialog "Convert .kml
// file(s) to .igc" (filter "Log files (*.kml)") or "Convert .igc file(s) to .kml" ("Log files
// (*.igc)") starting in folder; "No file(s) selected", "Too many files selected" (names of more
// than 100000 characters in all), then ConvertFiles. Gives the number converted, -1 after an
// error box, 0 when cancelled.
int ConvertChosenFiles(ConvertDirection direction, IConvertFilesDialog& dialog,
                       const std::string& folder, const ConvertOptions& options,
                       ITransferContext* lines);
