#pragma once
// The file types of the FTP dialog's "&Get file": the filter list of its open dialog, the filter
// it starts at, and what a chosen name becomes (the type's extension added, the folder and type
// remembered as FtpLocalFolder and FtpLocalFileExt).

#include <string>
#include <vector>

// One entry of the open dialog's filter list.
struct FtpFileFilter {
  std::string text;       // "IGC files (*.igc)", "IGC files (*)"; the pattern in brackets
  std::string extension;  // ".igc" for entries 1 to 9; empty for the entries 10 to 18
};

// The 18 entries: one "<name> files (*<ext>)" per track file type, then one "<name> files (*)"
// per type that lists every file (a "*.*" pattern would hide the names without a dot here), the
// types in the order kml, plt, dat, tnc, mps, log, igc, gpx, csv and named after their rows of
// the file format table.
std::vector<FtpFileFilter> FtpFileFilters();

// The entry (1 to 9) the dialog starts at for a stored FtpLocalFileExt; any value outside 1 to 9
// gives 1.
int FtpStartFilter(unsigned stored);

// The chosen file under the chosen entry (1 to 18): with an entry 1 to 9 and a file name without
// extension, the type's extension is added; a path of more than 256 characters then gives
// "Too long file name" (caption "Error opening file") and -1, nothing stored. Otherwise path is
// the file to send, its folder is stored as FtpLocalFolder and the entry (10 to 18 taken as 1 to
// 9) as FtpLocalFileExt; gives 0.
int TakeFtpLocalFile(int filter, std::string& path);
