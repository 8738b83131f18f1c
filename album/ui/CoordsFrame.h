#pragma once
// The frame in which the user types a position: latitude, longitude and elevation.

#include <QWidget>

#include <functional>

class QLabel;
class TGpsWayPoint;
class QLineEdit;
class QSpinBox;

class TfrmCoords : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmCoords(QWidget* parent = nullptr);

  // Whether empty latitude and longitude fields are accepted (off unless the dialog says so).
  bool AllowEmpty = false;
  // Called after every change of the three fields.
  std::function<void()> OnChange;

  // Shows a position [deg, deg, m] and clears the changed flag.
  void SetPosition(double latitude, double longitude, int altitude);
  // Empties the latitude and longitude fields, elevation 0, and clears the changed flag.
  void ClearPosition();
  // The same with a waypoint's position; FillWP writes the fields into one.
  void SetWP(const TGpsWayPoint& waypoint);
  void FillWP(TGpsWayPoint& waypoint) const;
  // The converted field texts (see ConvertCoordinateText) and the elevation [m].
  double GetLat() const;
  double GetLon() const;
  int GetAlt() const;
  // Longitude first; true when both fields convert (or are empty where that is allowed).
  bool CheckValues() const;
  bool Changed() const { return fChanged; }

  QLineEdit* LatitudeEdit() const { return fLatitude; }
  QLineEdit* LongitudeEdit() const { return fLongitude; }
  QSpinBox* ElevationEdit() const { return fElevation; }

 private:
  void FieldChanged();

  QLineEdit *fLatitude, *fLongitude;
  QSpinBox* fElevation;
  bool fChanged = false;
  bool fFilling = false;
};
