#include "devtool/protocols/flymaster/TrackList.h"

#include "devtool/core/BatchCommand.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/SentenceText.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace flymaster {

namespace {

constexpr const char kCaption[] = "Read GPS track data";
constexpr int kListIdleMs = 2000;
constexpr std::size_t kListLineMax = 79;

FlightChooserSlot gChooser;

}  // namespace

int TrackDirectory::Count() const {
  int count = 0;
  for (int i = 0; i <= kTrackIndexMax; ++i)
    count += Listed(i) ? 1 : 0;
  return count;
}

int ReadTrackList(SentenceLink& link, TrackDirectory& directory) {
  GpsAccessBlock& block = link.Block();
  directory = TrackDirectory{};
  ShowAccessStatus(block, "Requesting track list");
  link.Discard();
  if (link.Send("$PFMDNL,LST,*72\r\n") != 0) {
    ReportAccessError(block, "E500 COM port write error", kCaption);
    return -1;
  }
  std::string line;
  std::vector<std::string_view> fields;
  int lines = 0;
  for (;;) {
    const ReadResult r = link.ReadLine(kListIdleMs, true, kListLineMax, line);
    if (r == ReadResult::Timeout) break;
    if (r == ReadResult::PortError) {
      ReportAccessError(block, "E503 COM port read error", kCaption);
      return -1;
    }
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    TrackListEntry entry;
    // A sentence that fails its check has no fields: too few parameters.
    if (CheckSentence(line, fields) < 0) fields.clear();
    if (const char* error = ParseTrackListEntry(fields, "$PFMLST", entry)) {
      ReportAccessError(block, error, kCaption);
      return -1;
    }
    ++lines;
    if (entry.index <= kTrackIndexMax) {
      directory.start[static_cast<std::size_t>(entry.index)] = entry.start;
      directory.duration[static_cast<std::size_t>(entry.index)] = entry.duration;
    }
    // Every line names the number of tracks: once that many came, the list is complete and
    // the silence that would end it need not be waited for.
    if (lines >= entry.count) break;
  }
  const int count = directory.Count();
  ShowAccessStatus(block, FormatPercent("% tracks in track list found", count));
  if (count == 0) {
    ReportAccessError(block, "No track in track list", kCaption);
    return -1;
  }
  return count;
}

void SetTrackChooser(TrackChooser chooser) {
  gChooser.Set(std::move(chooser));
}

std::string TrackLine(const TrackDirectory& directory, int index) {
  const CalendarTime t = GpsTimeToCalendar(directory.start[static_cast<std::size_t>(index)]);
  const std::uint32_t d = directory.duration[static_cast<std::size_t>(index)];
  char text[80];
  std::snprintf(text, sizeof text, "%3d  %02u.%02u.%04u  %02u:%02u:%02u  %02u:%02u:%02u", index,
                t.day, t.month, t.year, t.hour, t.minute, t.second, d / 3600, d / 60 % 60, d % 60);
  return text;
}

std::vector<int> SelectTracks(const TrackDirectory& directory) {
  std::vector<int> indices;
  for (int i = 0; i <= kTrackIndexMax; ++i)
    if (directory.Listed(i)) indices.push_back(i);
  return ChooseFlights(
      indices, [&](std::size_t i) { return TrackLine(directory, indices[i]); }, gChooser.Get());
}

}  // namespace flymaster
