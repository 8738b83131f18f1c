#pragma once
// The project options dialog: the project's comments, its default 3-D model for the track
// player, and its units.

#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class TLogBookDef;
class TOptions;
class TmeasureUnitsSetup;

class TProjectOptionsDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TProjectOptionsDlg(QWidget* parent = nullptr);

  // Fills the dialog from the logbook and the current units. The model list holds an empty
  // entry and the names of the *.dae files in modelsFolder; the logbook's model is added when
  // it is not among them.
  void Init(const TLogBookDef& logBook, TOptions& options, const QString& modelsFolder);
  // Writes units (into options and the logbook), comments and model into the logbook.
  void Apply(TLogBookDef& logBook, TOptions& options) const;

  QPlainTextEdit* ProjectComments;
  QComboBox* DefaultModel;
  TmeasureUnitsSetup* MeasureUnits;
};
