#include "devtool/protocols/brauniger/AllTracksKml.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/protocols/brauniger/BraunigerRoutines.h"
#include "devtool/protocols/brauniger/TrackDownload.h"
#include "devtool/tracklog/DownloadFilters.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace brauniger {

namespace {

constexpr char kCaption[] = "Read GPS track logs";
constexpr int kSilenceMs = 3000;
// Flights with more points than this pass the timestamp filter.
constexpr std::size_t kFilterPointsMin = 9;

std::mutex gFileChooserMutex;
KmlFileChooser gFileChooser;

std::string DateText(GpsTime time) {
  const CalendarTime c = GpsTimeToCalendar(time);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
  return text;
}

// Requests and reads one flight; gives its points, or -1 after the error box.
int ReadFlight(Link& link, int index, bool list, TrackPoints& points) {
  GpsAccessBlock& block = link.Block();
  ShowAccessStatus(block, FormatPercent("Reading track log %", index));
  char body[32];
  if (list)
    std::snprintf(body, sizeof body, "PBRTR,%02d", index);
  else
    std::snprintf(body, sizeof body, "PBRIGC,");
  if (link.SendRequest(body) != 0) {
    ReportAccessError(block, "E202 COM port write error", kCaption);
    return -1;
  }
  IgcLineHandler handler;
  std::size_t shown = 0;
  const auto progress = [&](std::size_t count) {
    if (count == 0 || count < shown + 100) return;
    shown = count;
    ShowAccessStatus(block, FormatPercent("Reading track log %   (%)", index,
                                          static_cast<int>(count)));
  };
  if (ReceiveTrack(link, kSilenceMs, kCaption, handler, nullptr, progress) != 0) return -1;
  if (handler.Points().empty()) {
    ReportAccessError(block, "No points detected", kCaption);
    return -1;
  }
  if (!handler.HasARecord()) {
    ReportAccessError(block, "Bad or missing A-record", kCaption);
    return -1;
  }
  ShowAccessStatus(block, FormatPercent("Reading track log %   (%)", index,
                                        static_cast<int>(handler.Points().size())));
  points = std::move(handler.Points());
  return static_cast<int>(points.size());
}

std::string ProductDescription(const Product& product) {
  std::string text = product.model + " SN" + product.serial + " SW" + product.software;
  if (text.size() > kProductDescriptionMax) text.resize(kProductDescriptionMax);
  return text;
}

}  // namespace

void SetKmlFileChooser(KmlFileChooser chooser) {
  std::lock_guard lock(gFileChooserMutex);
  gFileChooser = std::move(chooser);
}

int ReadAllTracksToKml(Link& link, const Product& product) {
  GpsAccessBlock& block = link.Block();
  const bool list = SupportsTrackList(product);
  std::vector<int> indices{0};
  if (list) {
    std::vector<ListedTrack> listed;
    if (ReadTrackList(link, listed) < 0) return -1;
    indices = ChooseTracks(listed);
    if (indices.empty()) {
      ShowAccessStatus(block, "No track selected");
      return 0;
    }
  }
  OptimiseSettings optimise;
  optimise.gapDistance = static_cast<std::int32_t>(SettingNumber(Setting::LoopFlightGap));
  const bool timestampFilter = SettingNumber(Setting::TimestampFilter) != 0;
  const std::optional<std::string> instrument = ProductDescription(product);
  std::string folders;
  std::string firstDate;
  int written = 0;
  for (int index : indices) {
    TrackPoints points;
    if (ReadFlight(link, index, list, points) < 0) return -1;
    if (timestampFilter && points.size() > kFilterPointsMin)
      points.resize(static_cast<std::size_t>(RemoveTimeReversals(points)));
    ShowAccessStatus(block, FormatPercent("Analysing track log %", index));
    KmlTrip trip;
    trip.hash = true;
    trip.utc = true;
    trip.pressure = true;
    try {
      if (PrepareKmlTrip(points, optimise, &block.context, trip) < 0) {
        if (block.context.Aborted()) {
          ShowAccessStatus(block, "Transfer aborted");
          return -1;
        }
        ReportAccessError(block, "Memory allocation error", "Analysing track");
        return -1;
      }
      const std::string title = DateText(points.front().time);
      if (firstDate.empty()) firstDate = title;
      const int built = BuildKmlTrip(trip, title, instrument, folders);
      if (built < 0) {
        ReportAccessError(block,
                          built == -2 ? "Wide character conversion error"
                                      : "Memory allocation error",
                          "Making GoogleEarth track folder");
        return -1;
      }
    } catch (const std::bad_alloc&) {
      ReportAccessError(block, "Memory allocation error", "Making GoogleEarth track folder");
      return -1;
    }
    ++written;
  }
  ShowAccessStatus(block, "Downloading completed");
  KmlFileChooser chooser;
  {
    std::lock_guard lock(gFileChooserMutex);
    chooser = gFileChooser;
  }
  const std::optional<std::string> path =
      chooser ? chooser(firstDate + ".kml") : std::optional<std::string>();
  if (!path || path->empty()) {
    ShowAccessStatus(block, "File not saved");
    return 0;
  }
  std::error_code ec;
  if (std::filesystem::exists(*path, ec) &&
      ShowYesNoBox(kCaption, "File already exists. Overwrite ?") != platform::mbYes) {
    ShowAccessStatus(block, "File not saved");
    return 0;
  }
  std::string text = kKmlDocumentHeader;
  text += folders;
  text += kKmlDocumentFooter;
  if (WriteFileOrReport(*path, text, FileCreation::Replace, kCaption) != 0) return -1;
  ShowAccessStatus(block, "File written");
  return written;
}

}  // namespace brauniger
