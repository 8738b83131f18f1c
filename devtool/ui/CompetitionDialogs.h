#pragma once
// The dialogs of competition mode: "Competition Mode", "Set Competition Times", "Save
// competition log" (the pilot of a log) and the pilot list's file dialogs.

#include "devtool/commands/CompetitionSteps.h"

class QWidget;

// "Competition Mode" (menu "Competition &Mode"). Gives the number of pilots when a pilot list
// was read in the dialog, else -1.
int RunCompetitionModeDialog(QWidget* parent);

// "Read pilot list file": a file dialog, then ReadPilotList (asking before an existing list is
// replaced). Gives the number of pilots, or -1.
int ChoosePilotList(QWidget* parent);

// Menu "Save pilot list as .csv".
void SavePilotListAs(QWidget* parent);

// The competition dialogs for the flows of CompetitionSteps.
class QtCompetitionDialogs final : public ICompetitionDialogs {
 public:
  explicit QtCompetitionDialogs(QWidget* parent) : fParent(parent) {}
  bool SelectPilot(TrackLog& log) override;
  std::optional<PilotIds> SelectUploadPilot() override;
  bool ConfirmPilotIdUpload(const TrackLog& log, const PilotIds& ids) override;

 private:
  QWidget* fParent;
};
