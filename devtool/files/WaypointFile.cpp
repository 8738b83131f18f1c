/*
 * Recognises and reads a waypoint file by trying the format table's rows in order: each row's
 * probe looks at the text, and the first row that accepts it parses it. ParseWaypointFile wraps
 * that search. It turns exceptions into an error result and keeps the caller's list until
 * waypoints are found. ReadWaypointFile adds the error boxes, and the table adapters route
 * MapSource tracks to their own reader and writer.
 */
#include "devtool/files/WaypointFile.h"

#include "devtool/core/DriverUi.h"
#include "devtool/files/MapSourceFile.h"
#include "devtool/files/TrackFileText.h"

#include <exception>

namespace {

constexpr const char* kDecodingCaption = "Decoding waypoint file";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

int Parse(std::string_view text, const WaypointReadContext& context, Waypoints& waypoints,
          WaypointFileError& error, WaypointFileKind& kind) {
  // The text formats end before DOS end-of-file bytes (Ctrl-Z) an old program put after the last
  // line; the binary MapSource file keeps every byte.
  const std::string_view textual = WithoutEndOfFileMark(text);
  kind = WaypointFileKind::None;
  for (const FileFormat& format : WaypointFileFormats()) {
    // start is the text probed and parsed, without a UTF-8 byte order mark; text keeps the whole
    // input.
    WaypointText in{format.kind == WaypointFileKind::MapSource ? text : textual, {}};
    in.start = in.text;
    if (in.start.starts_with(kUtf8Bom)) in.start.remove_prefix(kUtf8Bom.size());
    if (!format.probe || !format.probe(in)) continue;
    kind = format.kind;
    error.caption = format.errorCaption;
    const int found = format.parse(in, context, waypoints, error.text);
    // A row with nextWhenEmpty lets a later matching row try the same text when it finds no
    // waypoints. An error (-1) always stops the search.
    if (found != 0 || !format.nextWhenEmpty) return found;
  }
  return 0;
}

}  // namespace

int ReadWaypointsForTable(std::string_view text, Waypoints& waypoints) {
  return ReadWaypointFile(text, InstalledWaypointIdQuestion(), waypoints);
}

int ReadMapSourceTrackForTable(std::string_view text, ITrackListChooser*, TrackFileResult& result) {
  return ReadMapSourceTrack(text, result);
}

int WriteMapSourceTrackForTable(const std::string& path, FileCreation creation,
                                const TrackFileWrite& in) {
  return WriteMapSourceTrack(path, creation, in.points);
}

int ParseWaypointFile(std::string_view text, const WaypointReadContext& context,
                      Waypoints& waypoints, WaypointFileError& error, WaypointFileKind* kind) {
  WaypointFileKind found = WaypointFileKind::None;
  Waypoints read;
  int count;
  try {
    // Parsing fills a local list, so the caller's waypoints are replaced only when count > 0. kind
    // is reported even on failure.
    count = Parse(text, context, read, error, found);
  } catch (const std::exception&) {
    error = {kDecodingCaption, "Waypoint memory allocation"};
    count = -1;
  }
  if (kind) *kind = found;
  if (count > 0) waypoints = std::move(read);
  return count;
}

int ReadWaypointFile(std::string_view text, IWaypointIdQuestion* question, Waypoints& waypoints) {
  WaypointReadContext context;
  context.question = question;
  WaypointFileError error;
  const int count = ParseWaypointFile(text, context, waypoints, error);
  if (count < 0) {
    ShowErrorBox(error.caption, error.text);
    return -1;
  }
  if (count == 0) ShowErrorBox(kDecodingCaption, "No waypoints found");
  return count;
}

