/*
 * Runs the competition-mode steps around a track log: choosing the log's pilot, preparing settings
 * from the command line, saving the competition log, and offering or building the ID waypoints of
 * an upload. The window installs its dialogs through SetCompetitionDialogs. Each flow reads that
 * pointer once; when it is null, the flow falls back to the preselected pilot or skips the step
 * that asks. All flows work on the shared current track log, pilot list and settings, so
 * PrepareCompetitionRun must run before the download and SaveCompetitionLogOfRun after it.
 */
#include "devtool/commands/CompetitionSteps.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/commands/DriverSession.h"
#include "devtool/commands/TrackLogSteps.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/Notify.h"
#include "devtool/core/Settings.h"
#include "devtool/services/CompetitionIds.h"
#include "devtool/services/CompetitionLog.h"
#include "devtool/services/PilotList.h"
#include "devtool/tracklog/TrackLog.h"

#include <QString>

#include <algorithm>
#include <array>
#include <atomic>

namespace {

// Set by the window and read by the flows; each flow loads it once into a local, so the null check
// and the call use the same pointer.
std::atomic<ICompetitionDialogs*> gDialogs{nullptr};

std::u16string Wide(const std::string& utf8) {
  return QString::fromStdString(utf8).toStdU16String();
}

// Gathers the save options. With a command, KML is written unless competitionIgc is set, or when
// AddKmlToCompOut is on, and NOCHECK turns the speed filter off. Without one (the window), the
// track-log settings decide the speed filter. The chooser and lines are stored as pointers.
CompetitionSave SaveOfRun(const BatchCommand* command, ISplitLogChooser& chooser,
                          ITransferContext* lines) {
  const TrackLog& log = CurrentTrackLog();
  const TrackLogSettings settings = CurrentTrackLogSettings();
  CompetitionSave save;
  save.commandLine = command != nullptr;
  save.kml = (command && !command->competitionIgc) || SettingNumber(Setting::AddKmlToCompOut) != 0;
  save.speedFilter = command ? !command->noCheck : settings.speedFilter;
  save.varioFilter = settings.varioFilter;
  save.start = SettingNumber(Setting::CompTimeStart);
  save.stop = SettingNumber(Setting::CompTimeStop);
  save.folder = SettingText(Setting::CompDir);
  save.split =
      SplitOptionsForRun(settings, SettingText(Setting::PortName), log.description.makerName);
  save.chooser = &chooser;
  save.lines = lines;
  return save;
}

}  // namespace

void SetCompetitionDialogs(ICompetitionDialogs* dialogs) {
  gDialogs = dialogs;
}

int PreselectedPilot(const std::vector<PilotRecord>& list, int competitionId, int civlId) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const PilotRecord& p = list[i];
    // The first record matching either number wins, whichever number matched: with a list of
    // [competition ID 5, CIVL ID 9] and IDs 5 and 9 given, row 0 is chosen.
    if ((civlId >= 0 && p.civlId == civlId) ||
        (competitionId >= 0 && p.competitionId == competitionId))
      return static_cast<int>(i);
  }
  return -1;
}

bool SelectCompetitionPilot(TrackLog& log) {
  if (ICompetitionDialogs* dialogs = gDialogs.load()) {
    if (!dialogs->SelectPilot(log)) return false;
  } else {
    const PilotList& list = CurrentPilotList();
    const int row = PreselectedPilot(list, log.competitionId, log.civlId);
    if (row >= 0) {
      const PilotRecord& p = list[static_cast<std::size_t>(row)];
      log.pilotName = Wide(p.name);
      log.competitionId = p.competitionId;
      log.civlId = p.civlId;
    }
  }
  const std::string name = QString::fromStdU16String(log.pilotName).toStdString();
  // Remembered for NotePilotDevice, and only when a pilot list exists.
  if (!CurrentPilotList().empty()) SelectedPilotName() = name;
  std::string text = "Pilot [" + std::to_string(log.competitionId) + "] " + name;
  NotifyHost(text.substr(0, 79));
  return true;
}

int PrepareCompetitionRun(const BatchCommand& command) {
  if (!command.competitionFile.empty()) {
    // A failed read returns before any setting changes.
    if (ReadPilotList(command.competitionFile, false) < 0) return -1;
    SetSettingNumber(Setting::CompMode, 1);
    SetSettingNumber(Setting::CompSpecial, command.competitionSpecial ? 1 : 0);
  }
  // Zero means not given, so the stored time window stays.
  if (command.filterStart != 0) SetSettingNumber(Setting::CompTimeStart, command.filterStart);
  if (command.filterEnd != 0) SetSettingNumber(Setting::CompTimeStop, command.filterEnd);
  if (!command.competitionDir.empty()) SetSettingText(Setting::CompDir, command.competitionDir);
  return 0;
}

int SaveCompetitionLogOfRun(const BatchCommand& command, ISplitLogChooser& chooser,
                            ITransferContext* lines) {
  TrackLog& log = CurrentTrackLog();
  // Without a pilot list, each command value overrides only when given; an empty PILOT or a
  // negative ID leaves what the unit's waypoints set.
  if (CurrentPilotList().empty()) {
    if (!command.pilot.empty()) log.pilotName = Wide(command.pilot);
    if (command.competitionId >= 0) log.competitionId = command.competitionId;
    if (command.civlId >= 0) log.civlId = command.civlId;
  } else if (!SelectCompetitionPilot(log)) {
    return -1;
  }
  return SaveCompetitionLog(log, SaveOfRun(&command, chooser, lines), CalendarNowUtc()) < 0 ? -1
                                                                                            : 0;
}

int SaveCompetitionLogInteractively(const std::vector<int>& rows, ISplitLogChooser& chooser,
                                    ITransferContext* lines) {
  TrackLog& log = CurrentTrackLog();
  // An empty log fails before any dialog opens.
  if (log.points.empty()) return -1;
  if (!SelectCompetitionPilot(log)) return kPilotCancelled;
  CompetitionSave save = SaveOfRun(nullptr, chooser, lines);
  save.rows = rows;
  return SaveCompetitionLog(log, save, CalendarNowUtc()) > 0 ? 0 : -1;
}

std::optional<Waypoints> CompetitionUploadIds() {
  if (SettingNumber(Setting::CompMode) == 0) return Waypoints{};
  ICompetitionDialogs* dialogs = gDialogs.load();
  // With no dialogs installed, the upload goes on with no ID waypoints rather than being
  // cancelled.
  if (!dialogs) return Waypoints{};
  const std::optional<PilotIds> ids = dialogs->SelectUploadPilot();
  if (!ids) return std::nullopt;
  return PilotIdWaypoints(ids->competitionId, ids->civlId, SettingNumber(Setting::CompWptNNN) != 0);
}

bool NotePilotDevice(const std::string& displayName) {
  return AddPilotDevice(CurrentPilotList(), SelectedPilotName(), displayName);
}

int OfferPilotIdUpload(DriverSession& session, ITransferContext* lines,
                       CompletionCallback completion) {
  namespace pt = protocol_type;
  // The families that take waypoints.
  static constexpr std::array kTypes{pt::kGarminSerial, pt::kMlr,       pt::kTopNavigator,
                                     pt::kBrauniger,    pt::kMagellan,  pt::kXcTrainer,
                                     pt::kGarminUsb,    pt::kFlymaster, pt::kIqBasic,
                                     pt::kDigifly,      pt::kSyride};
  const TrackLog& log = CurrentTrackLog();
  // Needs at least one ID and a family in kTypes; otherwise nothing is asked.
  if (log.competitionId < 0 && log.civlId < 0) return -1;
  if (std::find(kTypes.begin(), kTypes.end(), log.protocolType) == kTypes.end()) return -1;
  ICompetitionDialogs* dialogs = gDialogs.load();
  const PilotIds ids{log.competitionId, log.civlId};
  if (!dialogs || !dialogs->ConfirmPilotIdUpload(log, ids)) return -1;
  Waypoints waypoints =
      PilotIdWaypoints(ids.competitionId, ids.civlId, SettingNumber(Setting::CompWptNNN) != 0);
  const int type = log.protocolType;
  if (StartGpsAccess(lines, access_function::kWriteWaypoints, type, type == pt::kDigifly ? 1 : 0,
                     std::move(completion), std::move(waypoints)) != 0)
    return -1;
  // The session is marked busy only once the access has started, so a refused start leaves the
  // session free.
  session.busy = true;
  return 0;
}
