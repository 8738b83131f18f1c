#pragma once
// The competition's pilot list: read from a CSV file, an FS database (".fsdb", XML with
// Fs/FsParticipants/FsParticipant) or a RACE database (XML under RACE with tblPilot rows), and
// written as CSV. One list for the process; reading a new one replaces it only when the whole
// file was good.

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct PilotRecord {
  std::string name;  // UTF-8, at most 80 characters
  int civlId = -1;   // -1 = none
  int competitionId = -1;
  std::array<std::string, 4> devices;  // display names of the units the IDs went to (<= 50)
  bool operator==(const PilotRecord&) const = default;
};

using PilotList = std::vector<PilotRecord>;

// The process's list.
PilotList& CurrentPilotList();

// Decodes a pilot list file's bytes. The first tag decides the format: none: CSV; "RACE": RACE
// database; "?xml": FS database; any other: "Missing opening tag '<?xml>'". Only a UTF-8 byte
// order mark may stand before the first tag ("Unknown BOM before opening tag '<?xml>'", "...
// '<RACE>'"); these three and "Database file is empty" have caption "Read pilot list file".
// Errors of the formats (caption "Decoding pilot list file"), pilots counted from 1:
//  CSV: "Bad CompId number", "Bad CivlId number";
//  FS: "Missing data for pilot %d in list", "Missing name for pilot %d in list",
//      "Bad/missing comp. ID for pilot %d in list", "Bad CIVL ID for pilot %d in list";
//  RACE: "Missing data ...", "Missing name ...", "Name too long for pilot %d in list",
//      "Bad/missing pilot ID for pilot %d in list", "Bad/missing CIVL ID for pilot %d in list";
//  both XML formats: the well-formedness texts of WalkXml; any format: "No pilots found".
// Gives the number of pilots, or -1 with error and caption.
int ParsePilotList(std::string_view bytes, PilotList& pilots, std::string& error,
                   std::string& caption);

// CSV lines: up to seven fields split at ","; further commas belong to the seventh; a field in
// double quotes may hold commas and doubled quotes. Fields are trimmed with inner blank runs
// made one; empty lines and lines with an empty first field are skipped, and before the first
// pilot so is a heading whose first field is "Name" in any case. Fields: name, competition ID,
// CIVL ID (blanks, a sign, digits; negative means none), four device texts.
int ParsePilotCsv(std::string_view text, PilotList& pilots, std::string& error);

// The CSV text: "Name,CompId,CivlId,Device1,...,Device4" and one line per pilot (CR LF). A name
// or device text holding a comma, a double quote or outer blanks is quoted so that the text
// reads back as the same list.
std::string PilotListCsvText(const PilotList& pilots);

// Reads the file path (UTF-8) into the process's list after the error boxes of ParsePilotList
// (and "Error opening database file" with the system's text). With fromDialog and a list
// loaded, the question "Current list will be overwritten, continue ?" may cancel. The file's
// folder and name become PilotListDir and PilotListName. Gives the number of pilots, or -1 (the
// old list stays).
int ReadPilotList(const std::string& path, bool fromDialog);

// Writes the list as CSV to path (replacing it): "No pilot list stored" (caption "Save pilot
// list") without a list, "File write error". Gives 0 or -1.
int WritePilotListCsv(const std::string& path);

// The pilot chosen last in the pilot dialogs (the name of its record), empty when none.
std::string& SelectedPilotName();

// Notes that the unit displayName holds the IDs of the pilot named name: its first empty device
// slot takes the name, unless one of the four holds it already. Gives true when the list changed
// (false also without such a pilot or a free slot).
bool AddPilotDevice(PilotList& pilots, std::string_view name, std::string_view displayName);

// One pilot as the lists show it: "%s (comp. %d, CIVL %d)", "%s (comp. %d)", "%s (CIVL %d)", "%s".
std::string PilotListEntry(const PilotRecord& pilot);
