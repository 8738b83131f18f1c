#pragma once
// "Track Setup" of the Google Earth window: the label and the 3-D model a replayed track is
// shown with. The file name is shown read-only; the model is picked from a list.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;

class TTrackSetupDlg : public QDialog {
  Q_OBJECT
 public:
  // models: the choices (ReplayModelChoices: an empty entry first); the one equal to model,
  // letter case ignored, is selected (else the empty entry).
  TTrackSetupDlg(const QString& fileName, const QString& label, const QString& model,
                 const QStringList& models, QWidget* parent = nullptr);

  // The label without surrounding blanks.
  QString Label() const;
  // The chosen model; empty: the project's default model.
  QString Model() const;

  QLineEdit* LabelEdit() const { return fLabel; }
  QComboBox* ModelList() const { return fModel; }

 private:
  QLineEdit* fLabel;
  QComboBox* fModel;
};
