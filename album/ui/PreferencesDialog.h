#pragma once
// The preferences dialog: a "General" tab (tool-bar icons, tracks on the map, the camera's
// time zone, the custom record fields) and an "XC Tasks" tab (per route kind: in the automatic
// measurement or not, score bonus, minimal distance, and the radii of out-and-return and PPM
// Livingstone).

#include "album/project/Preferences.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

class TPreferencesDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TPreferencesDlg(QWidget* parent = nullptr);

  // Fills the controls from preferences.
  void Init(const TPreferences& preferences);
  // Writes the controls into preferences; false (and nothing written) when the camera time
  // zone is not a time.
  bool Apply(TPreferences& preferences) const;

  QTabWidget* Tabs;
  QCheckBox* ShowButtonIcons;
  QSpinBox* MaxTracksToShow;
  QComboBox* TimeZoneSign;
  QLineEdit* TimeZone;
  std::array<QCheckBox*, 4> ShowField;
  std::array<QLineEdit*, 4> FieldName;
  // Per route type (index TRouteType; rtNone unused).
  std::array<QCheckBox*, RouteTypeCount> UseInAuto{};
  std::array<QDoubleSpinBox*, RouteTypeCount> Bonus{};
  std::array<QSpinBox*, RouteTypeCount> MinimalDistance{};
  QSpinBox* FinishRadius;
  QSpinBox* StartRadius;
};
