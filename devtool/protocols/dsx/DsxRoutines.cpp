#include "devtool/protocols/dsx/DsxRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/DebugTrace.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/SerialIo.h"
#include "devtool/access/SerialSpeeds.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/Clock.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/TrackMerge.h"
#include "devtool/protocols/brauniger/TrackDownload.h"
#include "devtool/tracklog/TrackLog.h"

#include <algorithm>
#include <any>
#include <cstdio>
#include <mutex>

namespace dsx {

namespace {

namespace fn = access_function;

constexpr std::uint32_t kAnswerWaitMs = 2000;  // one try of the connection; the list; a track
constexpr std::uint32_t kPilotAnswerMs = 500;  // for an error answer to a pilot-data command
constexpr std::uint32_t kFastSpeed = 38400;
constexpr std::uint32_t kSpeedChangeMs = 50;  // "V4\r" needs 3 ms at 9600 baud
constexpr std::size_t kListLineMax = 80;
constexpr char kTrackCaption[] = "Read GPS track log";

FlightChooserSlot gChooser;

enum class Read { Data, Silence, Failed };

// Reads what arrives within waitMs of silence into text.
Read ReadSome(GpsAccessBlock& block, std::string& text, std::uint32_t waitMs) {
  std::uint8_t buffer[512];
  const std::uint64_t start = TickCount();
  while (TickCount() - start < waitMs) {
    const int count = ReadSerial(block, buffer);
    if (count < 0) return Read::Failed;
    if (count == 0) continue;
    TraceBytes({buffer, static_cast<std::size_t>(count)});
    text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
    return Read::Data;
  }
  return Read::Silence;
}

int Connect(GpsAccessBlock& block) {
  const char* caption = "Get GPS product data";
  if (ConnectSerial(block) != 0) return -1;
  const int tries = std::max(block.connectTries, 1);
  bool answered = false;
  for (int left = tries; left > 0 && !answered; --left) {
    ShowAccessStatus(block, FormatPercent("Opening connection (%)", left));
    if (WriteSerialText(block, kOpen) != 0) {
      ReportAccessError(block, "E101 COM port write error", caption);
      return -1;
    }
    std::string answer;
    const std::uint64_t start = TickCount();
    while (!answered && TickCount() - start < kAnswerWaitMs) {
      const Read r = ReadSome(block, answer, kAnswerWaitMs - (TickCount() - start));
      if (r == Read::Failed) {
        ReportAccessError(block, "E102 COM port read error", caption);
        return -1;
      }
      if (r == Read::Silence) break;
      answered = ConnectionAnswered(answer);
    }
    if (block.context.Aborted()) break;
  }
  if (!answered) {
    ReportAccessError(block, "No valid response from GPS", caption);
    return -1;
  }
  if (WriteSerialText(block, kFast) != 0) {
    ReportAccessError(block, "E103 COM port write error", caption);
    return -1;
  }
  // "V4" leaves the port before the speed changes; no purge, which would drop it still queued.
  PauseWorker(block, kSpeedChangeMs);
  if (!block.port ||
      block.port->Configure({kFastSpeed, XonXoffAfterSpeedChange(block.type)}) != 0) {
    ReportAccessError(block, "E104 COM port speed set error", caption);
    return -1;
  }
  block.portSpeed = kFastSpeed;
  PauseWorker(block, 200);
  ShowAccessStatus(block, "Product data read");
  ShowAccessProduct(block, "DSX");
  block.description.makerName = "DSX";
  block.description.displayName = "DSX";
  return 0;
}

// Ends every transfer: the unit leaves its transfer mode.
void Close(GpsAccessBlock& block) {
  WriteSerialText(block, kClose);
  PauseWorker(block, 200);
}

int ReadTrackList(GpsAccessBlock& block, std::vector<ListedTrack>& listed) {
  const char* caption = "Read GPS track list";
  if (WriteSerialText(block, kTrackList) != 0) {
    ReportAccessError(block, "E500 COM port write error", caption);
    return -1;
  }
  std::string text;
  for (;;) {
    const Read r = ReadSome(block, text, kAnswerWaitMs);
    if (r == Read::Failed) {
      ReportAccessError(block, "E503 COM port read error", caption);
      return -1;
    }
    if (r == Read::Silence) {
      ReportAccessError(block, FormatPercent("E505 Format error %", 3), caption);
      return -1;
    }
    std::size_t end;
    while ((end = text.find_first_of("\r\n")) != std::string::npos) {
      const std::string line = text.substr(0, end);
      text.erase(0, end + 1);
      if (line.empty()) continue;
      if (line == kEndLine) {
        ShowAccessStatus(block, FormatPercent("% tracks in track list found", listed.size()));
        return static_cast<int>(listed.size());
      }
      ListedTrack track;
      if (const int error = ParseTrackListLine(line, track); error != 0) {
        ReportAccessError(block, FormatPercent("E505 Format error %", error), caption);
        return -1;
      }
      listed.push_back(track);
    }
    if (text.size() > kListLineMax) {
      ReportAccessError(block, FormatPercent("E505 Format error %", 1), caption);
      return -1;
    }
  }
}

// Reads one track's IGC text up to its "ZZZZ" line (or 2000 ms of silence) into handler.
int ReadTrack(GpsAccessBlock& block, brauniger::IgcLineHandler& handler, std::string& igc) {
  std::string line;
  std::string received;
  std::size_t shown = 0;
  for (;;) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    received.clear();
    const Read r = ReadSome(block, received, kAnswerWaitMs);
    if (r == Read::Failed) {
      ReportAccessError(block, "E203 COM port read error", kTrackCaption);
      return -1;
    }
    if (r == Read::Silence) return 0;
    for (std::size_t i = 0; i < received.size(); ++i) {
      const char c = received[i];
      if (c == '\r' || c == '\n') {
        if (line == kEndLine) {
          igc.resize(igc.size() - line.size());  // the end line is not part of the flight
          return 0;
        }
        line.clear();
      } else {
        line += c;
      }
      igc += c;
      using S = brauniger::IgcLineHandler::Status;
      const S s = handler.Feed(std::string_view(&c, 1));
      if (s == S::BadRecordType) {
        char message[48];
        std::snprintf(message, sizeof message, "E205 Bad record type (%02X)", handler.Detail());
        ReportAccessError(block, message, kTrackCaption);
        return -1;
      }
      if (s == S::TooLong) {
        ReportAccessError(block, "E207 Too long sentence", kTrackCaption);
        return -1;
      }
      if (s == S::FormatError) {
        ReportAccessError(block, FormatPercent("E206 Format error %", handler.Detail()),
                          kTrackCaption);
        return -1;
      }
    }
    const std::size_t count = handler.Points().size();
    if (count > 0 && shown == 0) ShowAccessStatus(block, "Receiving track log");
    if (count / 100 > shown / 100 || (shown == 0 && count > 0)) {
      ShowAccessStatus(block, FormatPercent("Track position %", count));
      block.context.Notify(FormatPercent("Progress %/?", count));
      shown = count;
    }
  }
}

int DownloadTracks(GpsAccessBlock& block) {
  std::vector<ListedTrack> listed;
  const int count = ReadTrackList(block, listed);
  if (count < 0) return -1;
  if (count == 0) {
    ReportAccessError(block, "No tracks found", "Read GPS track list");
    return -1;
  }
  const std::vector<int> numbers = SelectTracks(listed);
  if (numbers.empty()) {
    ShowAccessStatus(block, "No track selected");
    return -1;
  }
  block.context.StartPositions();
  TrackLog log;
  bool allSigned = true;
  for (const int number : numbers) {
    ShowAccessStatus(block, FormatPercent("Requesting track log %", number));
    if (WriteSerialText(block, TrackRequest(number)) != 0) {
      ReportAccessError(block, "E202 COM port write error", kTrackCaption);
      return -1;
    }
    brauniger::IgcLineHandler handler;
    std::string igc;
    if (ReadTrack(block, handler, igc) != 0) return -1;
    if (handler.Points().empty()) {
      ReportAccessError(block, "No points detected", kTrackCaption);
      return -1;
    }
    if (!handler.HasARecord()) {
      ReportAccessError(block, "Bad or missing A-record", kTrackCaption);
      return -1;
    }
    if (handler.GRecords() == 0) allSigned = false;
    if (log.signedIgc.empty()) {
      log.signedIgc = std::move(igc);
      log.signedIgcDate = handler.Date();
      log.signedIgcSerial = handler.Serial();
    }
    const std::string error = MergeFlights(log.points, handler.Points(), OverlapText::StartStop);
    if (!error.empty()) {
      ReportAccessError(block, error, kTrackCaption);
      return -1;
    }
  }
  const int points = static_cast<int>(log.points.size());
  ShowAccessStatus(block, FormatPercent("% points received", points));
  if (!allSigned) ShowInformationBox(kTrackCaption, "No G-records found");
  block.description.utc = true;
  block.description.pressureAltitude = true;
  block.description.origin = allSigned ? kOriginDownload : kOriginFile;
  block.description.familyCode = family_code::kDsx;
  log.description = block.description;
  log.protocolType = block.type;
  block.data = std::move(log);
  return points;
}

int WritePilotData(GpsAccessBlock& block) {
  const char* caption = "Write pilot data";
  const PilotData* given = std::any_cast<PilotData>(&block.data);
  const PilotData data = given ? *given : PilotData();
  block.data.reset();
  for (const std::string& command : PilotDataCommands(data)) {
    ShowAccessStatus(block, "Sending " + command.substr(0, 2));
    if (WriteSerialText(block, command) != 0) {
      ReportAccessError(block, "E400 COM port write error", caption);
      return -1;
    }
    std::string answer;
    const std::uint64_t start = TickCount();
    while (TickCount() - start < kPilotAnswerMs && answer.find('\r') == std::string::npos) {
      if (ReadSome(block, answer, kPilotAnswerMs) == Read::Failed) {
        ReportAccessError(block, "E401 COM port read error", caption);
        return -1;
      }
    }
    if (answer.size() >= 3 && answer[0] == 'E' && answer[1] >= '1' && answer[1] <= '5') {
      char message[64];
      std::snprintf(message, sizeof message, "The unit refused %s with error E%c",
                    command.substr(0, 2).c_str(), answer[1]);
      ReportAccessError(block, message, caption);
      return -1;
    }
  }
  ShowAccessStatus(block, "Data sent");
  return 0;
}

}  // namespace

void SetTrackChooser(TrackChooser chooser) {
  gChooser.Set(std::move(chooser));
}

std::vector<int> SelectTracks(const std::vector<ListedTrack>& listed) {
  std::vector<int> numbers;
  for (const ListedTrack& t : listed) numbers.push_back(t.number);
  return ChooseFlights(
      numbers,
      [&](std::size_t i) {
        char line[40];
        std::snprintf(line, sizeof line, "%3d   %6d", listed[i].number, listed[i].records);
        return std::string(line);
      },
      gChooser.Get());
}

int DsxTransfer(GpsAccessBlock& block) {
  if (Connect(block) != 0) return -1;
  int result = -1;
  switch (block.function) {
    case fn::kReadTrackLog:
      result = DownloadTracks(block);
      break;
    case fn::kWritePilotData:
      result = WritePilotData(block);
      break;
    default:
      break;
  }
  Close(block);
  return result;
}

}  // namespace dsx
