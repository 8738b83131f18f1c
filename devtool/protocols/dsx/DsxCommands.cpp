#include "devtool/protocols/dsx/DsxCommands.h"

#include "devtool/protocols/SentenceText.h"

namespace dsx {

bool ConnectionAnswered(std::string_view answer) {
  const std::size_t conn = answer.find("Conn");
  return conn != std::string_view::npos &&
         answer.find("\n\r\r\n#", conn + 4) != std::string_view::npos;
}

int ParseTrackListLine(std::string_view line, ListedTrack& track) {
  int values[2] = {0, 0};
  std::size_t at = 0;
  for (int& value : values) {
    while (at < line.size() && line[at] == ' ')
      ++at;
    const std::size_t begin = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - begin < 9)
      value = value * 10 + (line[at++] - '0');
    if (at == begin) return 1;
  }
  while (at < line.size() && line[at] == ' ')
    ++at;
  if (at != line.size()) return 1;
  if (values[0] > 999) return 2;
  track.number = values[0];
  track.records = values[1];
  return 0;
}

std::string TrackRequest(int number) {
  return "FR" + std::to_string(number) + "\r";
}

std::vector<std::string> PilotDataCommands(const PilotData& data) {
  const auto field = [](const std::string& text) { return SentenceFieldText(text); };
  return {
      "H1" + field(data.pilot) + "\r",
      "H2" + field(data.glider) + "\r",
      "H3" + field(data.competitionId) + "\r",
      "H4" + field(data.competitionClass) + "\r",
      "H5" + field(data.civlId) + "\r",
      std::string("C1") + (data.gliding ? "1" : "0") + "," + field(data.aircraftType) + "," +
          field(data.callSign) + "," + field(data.sponsor) + "," + field(data.telephone) + "\r",
  };
}

}  // namespace dsx
