#include "devtool/services/CompetitionLog.h"

#include "devtool/analysis/SpeedAnalysis.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Notify.h"
#include "devtool/core/Settings.h"
#include "devtool/core/TransferContext.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/tracklog/DownloadFilters.h"
#include "devtool/tracklog/IgcFile.h"
#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/tracklog/TrackLog.h"
#include "devtool/tracklog/TrackSplit.h"

#include <QString>

#include <cstdio>
#include <filesystem>

namespace {

constexpr std::string_view kCaption = "Save log for competition";

bool BadTime(GpsTime t) {
  return t == 0 || t == 0x7FFFFFFF || t == 0xFFFFFFFF;
}

// Writes text as path + extension; -1 after an error box, 0 when a command line found the file
// already there (the host is told), 1 when written.
int WriteOutput(const std::string& base, const char* extension, std::string_view text,
                const CompetitionSave& save) {
  const std::string path = base + extension;
  std::string why;
  const FileWriteResult written = WriteFileSafely(
      path, text, save.commandLine ? FileCreation::New : FileCreation::Replace, &why);
  if (written == FileWriteResult::Exists) {
    NotifyHost("File \"" + path + "\" already processed");
    return 0;
  }
  if (written == FileWriteResult::CreateFailed) {
    ShowErrorBox(kCaption, "Error opening file: " + why);
    return -1;
  }
  if (written == FileWriteResult::WriteFailed) {
    ShowErrorBox(kCaption, "File write error");
    return -1;
  }
  NotifyHost("File \"" + path + "\" written");
  return 1;
}

}  // namespace

std::string CompetitionNameComponent(std::string_view name) {
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    const bool refused = u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' ||
                         c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
    out += refused ? '_' : c;
  }
  if (!out.empty() && out.find_first_not_of('.') == std::string::npos) out = "_";
  return out;
}

std::string CompetitionBaseName(const std::string& folder, const std::string& pilot,
                                const CalendarTime& now, int civlId, int competitionId) {
  const std::string component = CompetitionNameComponent(pilot);
  char time[32];
  std::snprintf(time, sizeof time, "%d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  std::string name = folder;
  if (!name.empty() && name.back() != '/') name += '/';
  name += component.empty() ? "[pilot name]" : component;
  name += std::string(".") + time + ".";
  name += civlId >= 0 ? std::to_string(civlId) : "[CIVLID]";
  name += ".";
  name += competitionId >= 0 ? std::to_string(competitionId) : "[COMPID]";
  return name;
}

int SaveCompetitionLog(TrackLog& log, const CompetitionSave& save, const CalendarTime& now) {
  if (log.points.empty()) return 0;
  if (save.folder.empty()) {
    ShowErrorBox(kCaption, "No competition folder set");
    return -1;
  }
  TrackPoints points;
  bool badTimes = false, filtered = false;
  const auto take = [&](const TrackPointRecord& p) {
    if (BadTime(p.time)) {
      badTimes = true;
    } else if ((save.start != 0 && p.time < save.start) || (save.stop != 0 && p.time > save.stop)) {
      filtered = true;
    } else {
      points.push_back(p);
    }
  };
  if (save.rows.empty()) {
    for (const TrackPointRecord& p : log.points)
      take(p);
  } else {
    for (int row : save.rows)
      if (row >= 0 && static_cast<std::size_t>(row) < log.points.size())
        take(log.points[static_cast<std::size_t>(row)]);
  }
  if (!points.empty() && save.chooser) {
    if (SplitTrackLog(points, save.split, *save.chooser) == 0) return 0;  // cancelled
  }
  if (points.empty()) {
    std::string text = "No positions found";
    if (badTimes) text += "\r\nSome removed due to bad timestamp";
    if (filtered) text += "\r\nSome removed due to time filtering";
    ShowErrorBox(kCaption, text);
    return -1;
  }
  constexpr std::size_t kFewest = 10;
  if (points.size() < kFewest) {
    ShowErrorBox(kCaption, "Too few positions for statistics analysis");
    return -1;
  }
  if (save.varioFilter > 0) {
    const int kept = RemoveClimbOutliers(points, save.varioFilter);
    if (static_cast<std::size_t>(kept) < points.size()) {
      points.resize(static_cast<std::size_t>(kept));
      ShowNoticeBox(kCaption, "Position(s) have been removed due to vario filtering");
      if (points.size() < kFewest) {
        ShowErrorBox(kCaption, "Too few positions for statistics analysis");
        return -1;
      }
    }
  }
  if (save.speedFilter) {
    const int kept = RemoveSpeedSpikes(points);
    if (static_cast<std::size_t>(kept) < points.size()) {
      points.resize(static_cast<std::size_t>(kept));
      if (points.size() < kFewest) {
        ShowErrorBox(kCaption, "Too few positions left after track speed analysis");
        return -1;
      }
      ShowNoticeBox(kCaption, "Position(s) have been removed during track speed analysis");
    }
  }

  const std::string pilot = QString::fromStdU16String(log.pilotName).toStdString();
  const std::string base =
      CompetitionBaseName(save.folder, pilot, now, log.civlId, log.competitionId);
  if (std::string("File \"").size() + base.size() >= 261) {
    ShowErrorBox(kCaption, "Too long filename");
    return -1;
  }

  IgcWriteInput in;
  in.points = points;
  in.origin = log.description.origin;
  in.pilot = pilot;
  in.competitionId = log.competitionId >= 0 ? std::to_string(log.competitionId) : "";
  in.productDescription = log.description.productDescription;
  in.serial = "000";
  in.downloadTime = log.downloadTime;
  in.sign = true;
  in.writeTask = true;
  std::string igc;
  bool igcSigned = false;
  if (WriteIgcText(in, igc, &igcSigned) < 0) {
    ShowErrorBox(kCaption, "Memory allocation error");
    return -1;
  }
  const int igcWritten = WriteOutput(base, ".igc", igc, save);
  if (igcWritten <= 0) return igcWritten;
  if (save.lines)
    save.lines->SetProduct(igcSigned ? "File saved, signature OK" : "File saved, NO signature");
  log.saved = true;
  if (!save.kml) return 1;

  KmlTrip trip;
  trip.hash = log.description.origin == kOriginDownload;
  trip.utc = log.description.utc;
  trip.pressure = log.description.pressureAltitude;
  trip.civlId = log.civlId;
  trip.compId = log.competitionId;
  trip.downloaded = log.downloadTime;
  OptimiseSettings optimise;
  optimise.gapDistance = static_cast<std::int32_t>(SettingNumber(Setting::LoopFlightGap));
  trip.loopGap = optimise.gapDistance;
  if (PrepareKmlTrip(points, optimise, nullptr, trip) < 0) {
    ShowErrorBox("Analysing track", "Memory allocation error");
    return -1;
  }
  std::string kml = kKmlDocumentHeader;
  std::optional<std::string> instrument;
  if (!log.description.productDescription.empty()) instrument = log.description.productDescription;
  if (BuildKmlTrip(trip, "Tracklog from Navdrop competition mode", instrument, kml) < 0) {
    ShowErrorBox(kCaption, "Memory allocation error");
    return -1;
  }
  kml += kKmlDocumentFooter;
  const int kmlWritten = WriteOutput(base, ".kml", kml, save);
  if (kmlWritten < 0) return -1;
  if (kmlWritten > 0 && save.lines)
    save.lines->SetProduct(log.description.origin == kOriginDownload ? "File saved, signature OK"
                                                                     : "File saved, NO signature");
  return 1;
}
