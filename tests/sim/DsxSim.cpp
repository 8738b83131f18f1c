#include "tests/sim/DsxSim.h"

#include "tests/sim/BraunigerSim.h"

#include <algorithm>

void FillDemoDsxUnit(DsxUnitState& state, const std::vector<int>& points) {
  const GpsTime start = CalendarToGpsTime(MakeCalendarTime(2024, 8, 20, 10, 0, 0));
  for (std::size_t i = 0; i < points.size(); ++i)
    state.tracks.push_back(
        {static_cast<int>(i + 1),
         DemoFlightIgc(start - static_cast<GpsTime>(i) * 86400, points[i], "DSX")});
}

void DsxDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    if (b == '\r') {
      fState.received.push_back(fLine);
      Command(fLine, out);
      fLine.clear();
    } else if (fLine.size() < 200) {
      fLine += static_cast<char>(b);
    }
  }
}

void DsxDevice::Command(const std::string& command, DeviceOutput& out) {
  if (command == "V1") {
    if (fState.silentOpens > 0) {
      --fState.silentOpens;
      return;
    }
    out.Send(std::string_view("\r\nConnected to DSX T-Bird\n\r\r\n#"));
  } else if (command == "FL") {
    for (const DsxUnitState::Track& t : fState.tracks)
      out.Send(std::to_string(t.number) + " " +
               std::to_string(std::count(t.igc.begin(), t.igc.end(), '\n')) + "\r\n");
    out.Send(std::string_view("ZZZZ\r"));
  } else if (command.rfind("FR", 0) == 0) {
    const int number = std::atoi(command.c_str() + 2);
    for (const DsxUnitState::Track& t : fState.tracks)
      if (t.number == number) out.Send(t.igc);
    out.Send(std::string_view("ZZZZ\r"));
  } else if (command.size() >= 2 && (command[0] == 'H' || command[0] == 'C')) {
    if (command.substr(0, 2) == fState.refuse) out.Send(std::string_view("E3\r"));
  }
  // "V4" and "V0" need no answer.
}
