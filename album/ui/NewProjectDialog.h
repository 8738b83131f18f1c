#pragma once
// The dialog that starts a new project: its name, the folder it goes into (the default
// projects folder until the user picks one), air or ground project, and the units.

#include "album/logbook/LogBookDef.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QRadioButton;
class QLabel;
class TOptions;
class TmeasureUnitsSetup;

class TNewProjectDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TNewProjectDlg(TOptions& options, QWidget* parent = nullptr);

  // Decides whether OK may close the dialog (the folder is prepared then): gives the new
  // project folder, or empty to keep the dialog open.
  std::function<QString(const QString& parentFolder, const QString& name)> Prepare;

  QString ProjectName() const;
  // The parent folder picked, or the default projects folder.
  QString ParentFolder() const;
  TLogBookProjectType ProjectType() const;
  TmeasureUnitsSetup* MeasureUnits() const { return fUnits; }
  // The folder Prepare gave.
  const QString& ProjectFolder() const { return fProjectFolder; }

  void accept() override;

 private:
  void PickFolder();

  QLineEdit* fName;
  QLineEdit* fFolder;
  QRadioButton* fOnTheAir;
  QRadioButton* fOnTheGround;
  TmeasureUnitsSetup* fUnits;
  QString fPickedParent;  // empty: the default location
  QString fProjectFolder;
};
