#pragma once
// The competition flows that save competition logs, shared by the window and the command line:
// the pilot chosen (the dialog "Save competition log", or the command line's PILOT, COMPID and
// CIVLID), then the log saved into the competition folder.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <optional>
#include <string>
#include <vector>

class ISplitLogChooser;
class ITransferContext;
struct DriverSession;
struct PilotRecord;
struct TrackLog;

// The numbers the dialog "Select pilot" gives for a waypoint upload (-1 = none).
struct PilotIds {
  int competitionId = -1;
  int civlId = -1;
};

// The dialogs of competition mode that a flow needs (the window installs them).
class ICompetitionDialogs {
 public:
  virtual ~ICompetitionDialogs() = default;
  // "Save competition log": fills log's pilot name and numbers; false when cancelled.
  virtual bool SelectPilot(TrackLog& log) = 0;
  // "Select pilot" before a waypoint upload: the numbers typed or chosen from the pilot list
  // (with a list, the chosen pilot's record takes them and becomes the selected pilot; the
  // "-NNN" box goes to CompWptNNN). Nothing when cancelled.
  virtual std::optional<PilotIds> SelectUploadPilot() = 0;
  // "No pilot ID": shows ids (the waypoints to upload) with the log's pilot and unit; true on
  // OK.
  virtual bool ConfirmPilotIdUpload(const TrackLog& log, const PilotIds& ids) = 0;
};

// Installs dialogs (not owned); null: none, the preselected pilot is taken without asking.
void SetCompetitionDialogs(ICompetitionDialogs* dialogs);

// The pilot the dialog opens on: the first in list whose CIVL ID equals civlId or whose
// competition ID equals competitionId (-1 never matches); -1 when none does.
int PreselectedPilot(const std::vector<PilotRecord>& list, int competitionId, int civlId);

// The pilot of the log: with a pilot list, the dialog (or, without one, the preselected pilot's
// name and numbers); the host then hears "Pilot [<comp. ID>] <name>" (cut to 79 characters).
// Gives false when the dialog was cancelled.
bool SelectCompetitionPilot(TrackLog& log);

// COMP_LOG after the download: without a pilot list, the command line's PILOT, COMPID and CIVLID
// name the log's pilot (each when given; the numbers the unit's waypoints gave stay otherwise);
// with one, SelectCompetitionPilot. Then the current log is saved with all its points (KML as
// well for COMP_LOG=KML or the setting AddKmlToCompOut; the speed filter off with NOCHECK).
// Gives 0 when saved or already processed, -1 otherwise.
int SaveCompetitionLogOfRun(const BatchCommand& command, ISplitLogChooser& chooser,
                            ITransferContext* lines);

// The window's flows in competition mode: the pilot chosen, then the current log saved (rows:
// the selected points, empty for all). Gives 0 when saved, kPilotCancelled when the pilot dialog
// was cancelled, -1 when the save failed.
constexpr int kPilotCancelled = -2;
int SaveCompetitionLogInteractively(const std::vector<int>& rows, ISplitLogChooser& chooser,
                                    ITransferContext* lines);

// COMP_LOG before the download: the pilot list of COMP_FS read (competition mode then on, and
// special mode from COMP_SPECIAL), the time window of FILTER/FILTEREND and the folder of COMP_DIR
// taken into the competition settings. Gives -1 when the pilot list could not be read.
int PrepareCompetitionRun(const BatchCommand& command);

// The ID waypoints a waypoint upload appends: none outside competition mode; in it, the pilot's
// numbers from "Select pilot" (PilotIdWaypoints with CompWptNNN). Nothing when cancelled.
std::optional<Waypoints> CompetitionUploadIds();

// The completion of a waypoint upload in competition mode that the unit confirmed: the selected
// pilot's record notes the unit's display name (AddPilotDevice). Gives true when it did.
bool NotePilotDevice(const std::string& displayName);

// After an interactive competition download whose unit held no ID waypoint: when the log has a
// competition or CIVL ID and its unit takes waypoints (protocol types 0, 1, 2, 4, 6, 7, 8, 12, 16,
// 17, 20), "No pilot ID" offers to upload the ID waypoints; OK starts the upload (sub-parameter 1
// for type 17, else 0) with completion. Gives 0 when the upload started, -1 otherwise.
int OfferPilotIdUpload(DriverSession& session, ITransferContext* lines,
                       CompletionCallback completion);
