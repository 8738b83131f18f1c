#pragma once
// The frame in which the user picks the four units of a project (new-project and
// project-options dialogs).

#include <QGroupBox>

class QComboBox;
class QLabel;
class TOptions;

class TmeasureUnitsSetup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TmeasureUnitsSetup(QWidget* parent = nullptr);

  // Fills the lists with the unit names, selects the options' current units and translates
  // the captions.
  void Init(TOptions& options);
  int DUnits() const;
  int SUnits() const;
  int AUnits() const;
  int VUnits() const;
  // Writes the four selections into the options.
  void Apply(TOptions& options) const;

 private:
  QComboBox *fDistance, *fSpeed, *fAltitude, *fVario;
  QLabel *fDistanceLabel, *fSpeedLabel, *fAltitudeLabel, *fVarioLabel;
};
