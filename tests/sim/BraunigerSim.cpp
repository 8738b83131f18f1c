#include "tests/sim/BraunigerSim.h"

#include "devtool/protocols/SentenceText.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string Body(const std::string& line) {
  // "$" + body + "*hh": the body between them.
  const std::size_t dollar = line.find('$');
  const std::size_t star = line.rfind('*');
  if (dollar == std::string::npos || star == std::string::npos || star < dollar) return {};
  return line.substr(dollar + 1, star - dollar - 1);
}

std::vector<std::string> Split(const std::string& body) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = body.find(',', start);
    f.push_back(body.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return f;
}

}  // namespace

std::string BraunigerSentence(const std::string& body) {
  return ChecksummedSentence(body);
}

BraunigerDevice::BraunigerDevice(BraunigerSetup setup, BraunigerFaults faults)
    : fSetup(std::move(setup)), fFaults(faults) {}

void BraunigerDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    if (b == 0x11 || b == 0x13) continue;
    if (b == '\n') {
      std::string line;
      line.swap(fLine);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (fFaults.silentAfter >= 0 && fHandled >= fFaults.silentAfter) continue;
      ++fHandled;
      Handle(line, out);
      continue;
    }
    fLine += static_cast<char>(b);
  }
}

void BraunigerDevice::Answer(const std::string& body, DeviceOutput& out) {
  std::string sentence = BraunigerSentence(body);
  if (fAnswers++ == fFaults.spoilAnswer) sentence[sentence.size() - 3] ^= 0x01;
  out.Send(sentence);
}

void BraunigerDevice::SendText(std::string text, DeviceOutput& out) {
  // Line by line, so that a spoilt line can be chosen and flow bytes put inside lines.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    if (fAnswers++ == fFaults.spoilAnswer && !line.empty()) line[0] = static_cast<char>(std::tolower(line[0]));
    if (fSetup.flowBytes && line.size() > 10) {
      line.insert(5, 1, '\x13');
      line.insert(9, 1, '\x11');
    }
    out.Send(line);
    start = end;
  }
}

void BraunigerDevice::Handle(const std::string& line, DeviceOutput& out) {
  const std::string body = Body(line);
  const std::vector<std::string> f = Split(body);
  const std::string& name = f[0];
  if (name == "PBRSNP") {
    Answer("PBRSNP," + fSetup.model + "," + fSetup.user + "," + fSetup.serial + "," +
               fSetup.software,
           out);
  } else if (name == "PBRTL") {
    const int count = static_cast<int>(fSetup.flights.size());
    for (int i = 0; i < count; ++i) {
      const BraunigerFlight& flight = fSetup.flights[static_cast<std::size_t>(i)];
      const CalendarTime c = GpsTimeToCalendar(flight.start);
      char text[96];
      std::snprintf(text, sizeof text, "PBRTL,%02d,%02d,%02d.%02d.%02d,%02d:%02d:%02d,%02u:%02u:%02u",
                    count, i, c.day, c.month, c.year % 100, c.hour, c.minute, c.second,
                    flight.duration / 3600, flight.duration / 60 % 60, flight.duration % 60);
      Answer(text, out);
    }
  } else if (name == "PBRTR" || name == "PBRIGC") {
    const std::size_t index = name == "PBRIGC" ? 0 : static_cast<std::size_t>(std::atoi(f.size() > 1 ? f[1].c_str() : "99"));
    if (index < fSetup.flights.size()) SendText(fSetup.flights[index].igc, out);
  } else if (name == "PBRWPS") {
    for (const std::string& w : fSetup.waypointSentences) Answer("PBRWPS," + w, out);
  } else if (name == "PBRWPR") {
    std::lock_guard lock(fMutex);
    fWaypoints.push_back(body);
  } else if (name == "PBRCTRW" && f.size() >= 4) {
    const int count = std::atoi(f[1].c_str()), number = std::atoi(f[2].c_str());
    {
      std::lock_guard lock(fMutex);
      fAirspaceSentences.push_back(body);
      if (number == 0) fCurrentName = f[3];
    }
    if (number == count - 1) {
      std::lock_guard lock(fMutex);
      const bool room = static_cast<int>(fAccepted.size()) < fSetup.airspaceMemory;
      if (room) fAccepted.push_back(fCurrentName);
      Answer(room ? "PBRANS,1" : "PBRANS,3", out);
    }
  } else if (name == "PBRCTR") {
    for (const std::string& s : fSetup.airspaceSentences) Answer("PBRCTR," + s, out);
  }
}

std::vector<std::string> BraunigerDevice::StoredWaypoints() const {
  std::lock_guard lock(fMutex);
  return fWaypoints;
}

std::vector<std::string> BraunigerDevice::StoredAirspaceSentences() const {
  std::lock_guard lock(fMutex);
  return fAirspaceSentences;
}

std::vector<std::string> BraunigerDevice::AcceptedAirspaces() const {
  std::lock_guard lock(fMutex);
  return fAccepted;
}

std::string DemoFlightIgc(GpsTime start, int points, const std::string& serial, bool withG) {
  const CalendarTime day = GpsTimeToCalendar(start);
  std::string text;
  char line[128];
  std::snprintf(line, sizeof line, "AFLY%s COMPEO+ SN12345 SW1.25\r\n", serial.c_str());
  text += line;
  std::snprintf(line, sizeof line, "HFDTE%02d%02d%02d\r\n", day.day, day.month, day.year % 100);
  text += line;
  text += "HFPLTPILOT:Test Pilot\r\nHFGTYGLIDERTYPE:Test Glider\r\nHFDTM100GPSDATUM:WGS-84\r\n";
  for (int i = 0; i < points; ++i) {
    const CalendarTime t = GpsTimeToCalendar(start + static_cast<GpsTime>(2 * i));
    const int latMilli = 46 * 60000 + 30000 + i * 7;   // 46 deg 30.000 min N, northwards
    const int lonMilli = 7 * 60000 + 30000 + i * 11;  // 7 deg 30.000 min E, eastwards
    std::snprintf(line, sizeof line, "B%02d%02d%02d%02d%05dN%03d%05dEA%05d%05d\r\n", t.hour,
                  t.minute, t.second, latMilli / 60000, latMilli % 60000, lonMilli / 60000,
                  lonMilli % 60000, 1000 + i, 1010 + i);
    text += line;
  }
  if (withG) text += "G5A3F0C21B9E84D7710A2C4F6E8D0B1A3\r\nG77E1D0C3B2A5968F\r\n";
  return text;
}

BraunigerSetup DemoBraunigerSetup(std::vector<int> flightPoints) {
  BraunigerSetup setup;
  // 2023-06-10 11:00:00 UTC, the latest flight; each older one a day before.
  CalendarTime latest{2023, 6, 0, 10, 11, 0, 0, 0};
  GpsTime start = CalendarToGpsTime(latest);
  for (int points : flightPoints) {
    setup.flights.push_back({DemoFlightIgc(start, points), start,
                             static_cast<std::uint32_t>(2 * points)});
    start -= 1000;  // the older flight ends before the next begins, within the hour
  }
  setup.waypointSentences = {
      "4630.000,N,00730.000,E,TAKEOF,Takeoff Ridge,1450",
      "4628.500,N,00735.250,E,LAND  ,Landing field,0560",
      "3330.123,S,07020.456,W,,Cerro Alto,2100",
  };
  return setup;
}
