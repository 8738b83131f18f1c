#pragma once
// The file dialogs and small questions of the main window's file commands on screen: file
// choosers, "New Track Log", the IGC save dialogs, "File already exists".

#include "devtool/commands/FileCommands.h"

class QWidget;

class QtDriverDialogs final : public IDriverDialogs {
 public:
  explicit QtDriverDialogs(QWidget* parent) : fParent(parent) {}

  std::optional<std::string> AskOpenFile(const std::string& title, const std::string& filter,
                                         const std::string& folder) override;
  std::optional<std::string> AskSaveFile(const std::string& title, const std::string& filter,
                                         const std::string& folder,
                                         const std::string& proposedName) override;
  std::optional<IgcPilotValues> AskInstrumentValues(const IgcPilotValues& found) override;
  std::optional<IgcSaveValues> AskSaveValues(const IgcSaveValues& preset) override;
  std::optional<Choice> AskSaveFile(const std::string& title,
                                    const std::vector<std::string>& filters,
                                    const std::string& folder,
                                    const std::string& proposedName) override;
  Existing AskExisting(const std::string& path) override;
  NewLog AskNewTrackLog(const TrackLogSpan& current, const TrackLogSpan& incoming) override;

 private:
  QWidget* fParent;
};
