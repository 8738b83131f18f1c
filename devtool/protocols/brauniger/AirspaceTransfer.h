#pragma once
// Airspaces (CTRs) sent to a Brauniger/Flytec instrument in its own sentences, each acknowledged,
// and the instrument's airspace list read back in the same layout.
//
// One airspace is: the header "PBRCTRW,%03d,%03d,%s,%04d" (sentence count, number 0, the name
// padded or cut to 17 characters, the warning distance [m]); the remark (number 1, the floor text
// padded or cut to 17); then one sentence per point ("P") or circle ("C", centre and radius [m]
// "%05d") and three per arc: centre ("X"), start ("T") and end ("Z"), the last two ending with the
// direction. Positions "%02d%02d.%03d,%c,%03d%02d.%03d,%c". A "DA" arc's start and end points
// are computed from its radius and bearings. User text is made safe for a field first.

#include "devtool/airspace/Airspace.h"
#include "devtool/protocols/brauniger/BraunigerLink.h"

#include <string>
#include <vector>

namespace brauniger {

// The sentence bodies of one airspace (without "$", checksum and line end), in order; the count
// is 2 + 1 per point or circle + 3 per arc.
std::vector<std::string> AirspaceSentences(const Airspace& airspace);

// Sends every airspace of the list in order ("% CTR segments sent"; pauses of 100 ms, 200 ms
// after an arc's centre and start) and waits up to 20000 ms for its "$PBRANS" ("Waiting for CTR
// transfer ack."). Status "1" is "CTR transfer ok"; any other answer ends the upload with an
// error box (caption "CTR upload acknowledge status") naming the refused airspace: "Plausibility
// error", "No further memory", "No more writing allowed", "NMEA syntax error", "Unknown ack.
// status", "Missing CTR upload ack.", "E600 Format error %", "E601 COM port read error". A failed
// write is "E500 COM port write error" (caption "Upload CTR"). Gives the number sent and
// acknowledged, or -1.
int UploadAirspaces(Link& link, const Airspaces& airspaces);

// The acknowledgement text of a status character.
const char* AckStatusText(char status);

// Rebuilds airspaces from "$PBRCTR" sentences in the upload layout; feed them one by one.
class AirspaceListReader {
 public:
  // 0, or the parser's number: 1 sentence, 2 fields, 3 count or number, 4 a number out of turn,
  // 5 header, 6 segment letter, 7 position, 8 radius, 9 direction, 10 an arc's parts out of
  // order.
  int Sentence(const std::string& sentence);
  // After the last sentence: 0, or 11 when an airspace was left incomplete.
  int Finish();
  Airspaces& Result() { return fList; }

 private:
  Airspaces fList;
  Airspace fCurrent;
  int fCount = 0, fNext = 0;
  int fArcPart = 0;  // 0: none, 1: centre seen, 2: start seen
  AirspaceSegment fArc;
};

// "Requesting CTR list", the request, sentences until 2000 ms of silence. Gives the number of
// airspaces ("% CTR(s) received"), or -1 after "E700 COM port write error", "E701 COM port read
// error", "E702 Format error %" (a sentence that cannot be checked and split), "E703 Format error
// %" (one that breaks the layout) (caption "Read CTR list") or a stop.
int ReadAirspaceList(Link& link, Airspaces& airspaces);

}  // namespace brauniger
