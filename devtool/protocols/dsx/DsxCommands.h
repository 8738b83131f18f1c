#pragma once
// What a DSX instrument and the program say to each other, as pure functions over text: the
// connection answer, the track list, the track request and the pilot-data commands. Every
// command ends with CR.
//
// The track list answer and the track request are not described by the maker anywhere public;
// they are chosen here, and only here, so that a trace of a real unit can correct them:
//   - "FL\r" is answered by one line per stored track, "<number> <records>" (decimal, blanks
//     between), and the line "ZZZZ" that also ends a track;
//   - "FR<number>\r" asks for one track, which arrives as IGC text ending with the line "ZZZZ".

#include <string>
#include <string_view>
#include <vector>

namespace dsx {

inline constexpr std::string_view kOpen = "V1\r";   // at 9600 baud
inline constexpr std::string_view kFast = "V4\r";   // the unit goes to 38400 baud
inline constexpr std::string_view kClose = "V0\r";  // ends every transfer
inline constexpr std::string_view kTrackList = "FL\r";
inline constexpr std::string_view kEndLine = "ZZZZ";  // ends a track and the track list

// Whether the answer to "V1" so far holds "Conn" followed by LF, CR, CR, LF and "#".
bool ConnectionAnswered(std::string_view answer);

struct ListedTrack {
  int number = 0;   // 0..999
  int records = 0;  // the IGC lines the unit holds for it
};
// One line of the list (without its line end). 0, or the number of "E505 Format error %": 1 not
// two decimal numbers, 2 a track number above 999.
int ParseTrackListLine(std::string_view line, ListedTrack& track);

// "FR<number>\r".
std::string TrackRequest(int number);

// The pilot data the unit keeps (access function 5).
struct PilotData {
  std::string pilot, glider, competitionId, competitionClass, civlId;
  std::string aircraftType, callSign, sponsor, telephone;
  bool gliding = false;  // class "Gliding && motorplanes", else "Freeflight"
};
// The commands, in order: "H1" pilot name, "H2" glider, "H3" competition ID, "H4" competition
// class, "H5" CIVL ID, "C1" the class ("0" free flight, "1" gliding and motor planes) and the
// aircraft type, call sign, sponsor and telephone, separated by ","; each ends with CR. User text
// is made safe to stand as one field (a "," or CR typed into a name cannot add a field or end
// the command).
std::vector<std::string> PilotDataCommands(const PilotData& data);

}  // namespace dsx
