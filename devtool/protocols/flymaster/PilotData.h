#pragma once
// The pilot-data commands of Flymaster instruments: pilot and glider names, the altitude alarm,
// and the competition and CIVL IDs of the B1 NAV.

#include "devtool/protocols/flymaster/SentenceLink.h"

#include <string>

namespace flymaster {

enum class PilotDataMode { Names = 0, AltitudeAlarm = 1, Ids = 2 };

// What a pilot-data write sends; the records of access function 5.
struct PilotData {
  PilotDataMode mode = PilotDataMode::Names;
  std::string pilot;              // at most 14 characters
  std::string competitionNumber;  // at most 7
  std::string gliderBrand;        // at most 14
  std::string gliderModel;        // at most 14
  int altitude = 0;               // [m] of the alarm
  std::string competitionId;      // decimal text, empty when none (at most 7)
  std::string civlId;             // decimal text, empty when none (at most 7)
};

// The sentence of the command (lower-case checksum). Every text is cut to its length and made
// safe for its field: a "," "*" "$" or line end typed into a name cannot add a field or a
// sentence.
std::string PilotDataSentence(const PilotData& data);

// The pilot data of the command line's USERNAME: the IDs command with the name cut to 14
// characters and the IDs as decimal texts (empty when negative).
PilotData UserNameData(const std::string& name, int competitionId, int civlId);

// Opens the port, asks for the product data (the current request, then the old one), refuses
// the command the unit does not know, sends it, pauses 500 ms and shows "Data sent". 0, or -1
// after an error box: "Could not get product data" (caption "Set Flymaster data"), "Command not
// available for B1 NAV" or "Command available for B1 NAV only" (caption "Set pilot data" or "Set
// altitude alarm"), "E401 COM port write error".
int WritePilotData(SentenceLink& link, const PilotData& data);

}  // namespace flymaster
