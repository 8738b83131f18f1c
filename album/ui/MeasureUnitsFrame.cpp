#include "album/ui/MeasureUnitsFrame.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

namespace {
const QString kModule = QStringLiteral("MeasureUnits");

QComboBox* NewList(QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setEditable(false);
  return list;
}
}  // namespace

TmeasureUnitsSetup::TmeasureUnitsSetup(QWidget* parent)
    : QGroupBox(QStringLiteral("Measure Units:"), parent),
      fDistance(NewList(this)),
      fSpeed(NewList(this)),
      fAltitude(NewList(this)),
      fVario(NewList(this)),
      fDistanceLabel(new QLabel(QStringLiteral("Distance Units:"), this)),
      fSpeedLabel(new QLabel(QStringLiteral("Speed Units:"), this)),
      fAltitudeLabel(new QLabel(QStringLiteral("Altitude Units:"), this)),
      fVarioLabel(new QLabel(QStringLiteral("Vario Units:"), this)) {
  setObjectName(QStringLiteral("MeasureUnitsSetup"));
  auto* layout = new QFormLayout(this);
  layout->addRow(fDistanceLabel, fDistance);
  layout->addRow(fSpeedLabel, fSpeed);
  layout->addRow(fAltitudeLabel, fAltitude);
  layout->addRow(fVarioLabel, fVario);
}

void TmeasureUnitsSetup::Init(TOptions& options) {
  auto fill = [](QComboBox* list, int count, auto name, int current) {
    list->clear();
    for (int unit = 0; unit < count; ++unit) list->addItem(name(unit));
    list->setCurrentIndex(current >= 0 && current < count ? current : -1);
  };
  fill(fDistance, DistanceUnitCount, [&](int u) { return options.DistanceUnitName(u); },
       options.DistanceUnits);
  fill(fSpeed, SpeedUnitCount, [&](int u) { return options.SpeedUnitName(u); },
       options.SpeedUnits);
  fill(fAltitude, AltitudeUnitCount, [&](int u) { return options.AltitudeUnitName(u); },
       options.AltitudeUnits);
  fill(fVario, VarioUnitCount, [&](int u) { return options.VarioUnitName(u); },
       options.VarioUnits);

  setTitle(Tr(kModule, QStringLiteral("MeasureUnits"), QStringLiteral("Measure Units:")));
  fDistanceLabel->setText(Tr(kModule, QStringLiteral("Distance"), QStringLiteral("Distance Units:")));
  fSpeedLabel->setText(Tr(kModule, QStringLiteral("Speed"), QStringLiteral("Speed Units:")));
  fAltitudeLabel->setText(Tr(kModule, QStringLiteral("Altitude"), QStringLiteral("Altitude Units:")));
  fVarioLabel->setText(Tr(kModule, QStringLiteral("Vario"), QStringLiteral("Vario Units:")));
}

int TmeasureUnitsSetup::DUnits() const { return fDistance->currentIndex(); }
int TmeasureUnitsSetup::SUnits() const { return fSpeed->currentIndex(); }
int TmeasureUnitsSetup::AUnits() const { return fAltitude->currentIndex(); }
int TmeasureUnitsSetup::VUnits() const { return fVario->currentIndex(); }

void TmeasureUnitsSetup::Apply(TOptions& options) const {
  // A list without a selection keeps the unit it has.
  if (DUnits() >= 0) options.DistanceUnits = TDistanceUnits(DUnits());
  if (SUnits() >= 0) options.SpeedUnits = TSpeedUnits(SUnits());
  if (AUnits() >= 0) options.AltitudeUnits = TAltitudeUnits(AUnits());
  if (VUnits() >= 0) options.VarioUnits = TVarioUnits(VUnits());
}
