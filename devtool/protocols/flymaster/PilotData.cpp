/*
 * Builds and sends the Flymaster pilot-data commands. PilotDataSentence turns a PilotData into one
 * of three sentences chosen by its mode, and UserNameData fills the IDs mode from the command
 * line. WritePilotData connects, identifies the unit through product requests, refuses a mode the
 * unit lacks, then sends the sentence without reading an answer.
 */
#include "devtool/protocols/flymaster/PilotData.h"

#include "devtool/access/SerialIo.h"
#include "devtool/protocols/SentenceText.h"
#include "devtool/protocols/flymaster/FlymasterConnect.h"

namespace flymaster {

namespace {

// Cuts to most characters first, then passes the text through SentenceFieldText.
std::string Field(const std::string& text, std::size_t most) {
  return SentenceFieldText(text.substr(0, most));
}

}  // namespace

// Names and AltitudeAlarm end with a trailing comma; an alarm of 1500 gives "PFMALT,1500,".
std::string PilotDataSentence(const PilotData& d) {
  std::string body;
  switch (d.mode) {
    case PilotDataMode::Names:
      body = "PFMPLT," + Field(d.pilot, 14) + "," + Field(d.competitionNumber, 7) + "," +
             Field(d.gliderBrand, 14) + "," + Field(d.gliderModel, 14) + ",";
      break;
    case PilotDataMode::AltitudeAlarm:
      body = "PFMALT," + std::to_string(d.altitude) + ",";
      break;
    case PilotDataMode::Ids:
      body = "PFMIDS," + Field(d.competitionId, 7) + "," + Field(d.civlId, 7) + "," +
             Field(d.pilot, 14);
      break;
  }
  return ChecksummedSentence(body, HexCase::Lower);
}

// A negative ID, such as -1, leaves its text empty.
PilotData UserNameData(const std::string& name, int competitionId, int civlId) {
  PilotData d;
  d.mode = PilotDataMode::Ids;
  d.pilot = name.substr(0, 14);
  d.competitionId = competitionId < 0 ? std::string() : std::to_string(competitionId);
  d.civlId = civlId < 0 ? std::string() : std::to_string(civlId);
  return d;
}

int WritePilotData(SentenceLink& link, const PilotData& data) {
  GpsAccessBlock& block = link.Block();
  constexpr const char kCaption[] = "Set Flymaster data";
  if (ConnectSerial(block) != 0) return -1;
  Product product;
  // The request with true is tried only when the first answered 0; a negative first answer fails
  // straight away.
  int answer = RequestProduct(link, false, product);
  if (answer == 0) answer = RequestProduct(link, true, product);
  if (answer <= 0) {
    ReportAccessError(block, "Could not get product data", kCaption);
    return -1;
  }
  const char* refusal = nullptr;
  // The IDs command goes only to a unit reported as old, and the other two commands only to a unit
  // that is not.
  if (data.mode == PilotDataMode::Ids && !product.old)
    refusal = "Command available for B1 NAV only";
  else if (data.mode != PilotDataMode::Ids && product.old)
    refusal = "Command not available for B1 NAV";
  if (refusal) {
    ReportAccessError(
        block, refusal,
        data.mode == PilotDataMode::AltitudeAlarm ? "Set altitude alarm" : "Set pilot data");
    return -1;
  }
  if (link.Send(PilotDataSentence(data)) != 0) {
    ReportAccessError(block, "E401 COM port write error", kCaption);
    return -1;
  }
  // No answer is read; the pause gives the unit time before the status changes.
  PauseWorker(block, 500);
  ShowAccessStatus(block, "Data sent");
  return 0;
}

}  // namespace flymaster
