#pragma once
// The dialogs "Split Log" (which parts of a log of several flights to keep) and "Track List"
// (which track of a file to read).

#include "devtool/files/TrackFileText.h"
#include "devtool/tracklog/TrackSplit.h"

#include <optional>
#include <string>
#include <vector>

class QString;
class QWidget;

class QtSplitLogChooser final : public ISplitLogChooser {
 public:
  explicit QtSplitLogChooser(QWidget* parent) : fParent(parent) {}
  std::optional<std::vector<int>> ChooseParts(const std::string& caption,
                                              const std::vector<std::string>& lines) override;

 private:
  QWidget* fParent;
};

class QtTrackListChooser final : public ITrackListChooser {
 public:
  explicit QtTrackListChooser(QWidget* parent) : fParent(parent) {}
  // Title "Track List (<port>, <maker>)".
  void SetTitleParts(std::string port, std::string maker) {
    fPort = std::move(port);
    fMaker = std::move(maker);
  }
  std::optional<int> ChooseTrack(const std::vector<std::string>& lines) override;

 private:
  QWidget* fParent;
  std::string fPort, fMaker;
};

// "Track List" of an instrument's flights, one line each; several may be chosen. Gives the chosen
// rows, or nothing when cancelled.
std::optional<std::vector<int>> ChooseInstrumentTracks(QWidget* parent, const QString& title,
                                                       const std::vector<std::string>& lines);
