#pragma once
// The dialogs of the track tools on screen: "Set additional csv parameters", "Trip track setup"
// and the many-file chooser of the KML/IGC conversions.

#include "devtool/commands/ConvertFiles.h"
#include "devtool/commands/TrackTrim.h"
#include "devtool/files/CsvTrackFile.h"

class QWidget;

class QtCsvParametersDialog final : public ICsvParametersDialog {
 public:
  explicit QtCsvParametersDialog(QWidget* parent) : fParent(parent) {}
  std::optional<CsvParameterFields> Ask(const CsvParameterFields& fields) override;

 private:
  QWidget* fParent;
};

// OK checks the ten fields (CheckTrimFields; "Parameter %d error", caption "Check parameters")
// and stays open on an error; "Set default" resets the fourteen trim settings and refills.
class QtTrimSetupDialog final : public ITrimSetupDialog {
 public:
  explicit QtTrimSetupDialog(QWidget* parent) : fParent(parent) {}
  std::optional<TrimFields> Ask(const TrimFields& fields) override;

 private:
  QWidget* fParent;
};

class QtConvertFilesDialog final : public IConvertFilesDialog {
 public:
  explicit QtConvertFilesDialog(QWidget* parent) : fParent(parent) {}
  std::optional<std::vector<std::string>> ChooseFiles(const std::string& title,
                                                      const std::string& filter,
                                                      const std::string& folder) override;

 private:
  QWidget* fParent;
};
