#pragma once
// File dialogs and the "New Track Log" choice answered from queues, for the tests of the file
// commands and of the window.

#include "devtool/commands/FileCommands.h"

#include <deque>

class ScriptedDialogs final : public IDriverDialogs {
 public:
  std::deque<std::string> paths;
  std::deque<NewLog> newLogs;
  int filter = 0;  // the filter a typed save choice reports
  int newLogQuestions = 0;

  std::optional<std::string> AskOpenFile(const std::string&, const std::string&,
                                         const std::string&) override {
    return Next();
  }
  std::optional<std::string> AskSaveFile(const std::string&, const std::string&, const std::string&,
                                         const std::string&) override {
    return Next();
  }
  std::optional<IgcPilotValues> AskInstrumentValues(const IgcPilotValues& found) override {
    return found;
  }
  std::optional<IgcSaveValues> AskSaveValues(const IgcSaveValues& preset) override {
    return preset;
  }
  std::optional<Choice> AskSaveFile(const std::string&, const std::vector<std::string>&,
                                    const std::string&, const std::string&) override {
    const std::optional<std::string> path = Next();
    if (!path) return std::nullopt;
    return Choice{*path, filter};
  }
  Existing AskExisting(const std::string&) override { return Existing::Overwrite; }
  NewLog AskNewTrackLog(const TrackLogSpan&, const TrackLogSpan&) override {
    ++newLogQuestions;
    if (newLogs.empty()) return NewLog::Cancel;
    const NewLog answer = newLogs.front();
    newLogs.pop_front();
    return answer;
  }

 private:
  std::optional<std::string> Next() {
    if (paths.empty()) return std::nullopt;
    std::string path = paths.front();
    paths.pop_front();
    return path;
  }
};
