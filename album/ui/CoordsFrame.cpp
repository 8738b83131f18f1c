#include "album/ui/CoordsFrame.h"

#include "album/locale/CoordinateText.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/track/WayPoints.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <cmath>

namespace {
QString Caption(const char* item, const char* defaultText) {
  return Tr(QStringLiteral("Main"), QLatin1String(item), QLatin1String(defaultText)) + ':';
}
}  // namespace

TfrmCoords::TfrmCoords(QWidget* parent)
    : QWidget(parent),
      fLatitude(new QLineEdit(this)),
      fLongitude(new QLineEdit(this)),
      fElevation(new QSpinBox(this)) {
  setObjectName(QStringLiteral("frmCoords"));
  fElevation->setRange(-100000, 100000);
  fElevation->setSingleStep(1);  // page keys step by 10
  auto* layout = new QFormLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addRow(Caption("WaypointsList.Latitude", "Latitude"), fLatitude);
  layout->addRow(Caption("WaypointsList.Longitude", "Longitude"), fLongitude);
  layout->addRow(Caption("WaypointsList.Elevation", "Elevation"), fElevation);
  connect(fLatitude, &QLineEdit::textChanged, this, &TfrmCoords::FieldChanged);
  connect(fLongitude, &QLineEdit::textChanged, this, &TfrmCoords::FieldChanged);
  connect(fElevation, &QSpinBox::valueChanged, this, &TfrmCoords::FieldChanged);
}

void TfrmCoords::SetPosition(double latitude, double longitude, int altitude) {
  fFilling = true;
  fLatitude->setText(Options().FormatLatitude(latitude));
  fLongitude->setText(Options().FormatLongitude(longitude));
  fElevation->setValue(altitude);
  fFilling = false;
  fChanged = false;
}

void TfrmCoords::ClearPosition() {
  fFilling = true;
  fLatitude->clear();
  fLongitude->clear();
  fElevation->setValue(0);
  fFilling = false;
  fChanged = false;
}

void TfrmCoords::SetWP(const TGpsWayPoint& waypoint) {
  SetPosition(waypoint.latitude, waypoint.longitude, int(std::lround(waypoint.altitude)));
}

void TfrmCoords::FillWP(TGpsWayPoint& waypoint) const {
  waypoint.longitude = GetLon();
  waypoint.latitude = GetLat();
  waypoint.altitude = float(GetAlt());
}

double TfrmCoords::GetLat() const {
  return ConvertCoordinateText(fLatitude->text(), TCoordinateAxis::Latitude, AllowEmpty);
}

double TfrmCoords::GetLon() const {
  return ConvertCoordinateText(fLongitude->text(), TCoordinateAxis::Longitude, AllowEmpty);
}

int TfrmCoords::GetAlt() const { return fElevation->value(); }

bool TfrmCoords::CheckValues() const {
  const double lon = GetLon();
  if (lon > CoordinateInvalid) {
    const double lat = GetLat();
    return lat > CoordinateInvalid || (AllowEmpty && lat == CoordinateEmpty);
  }
  return AllowEmpty && lon == CoordinateEmpty;
}

void TfrmCoords::FieldChanged() {
  if (fFilling) return;
  fChanged = true;
  if (OnChange) OnChange();
}
