#include "album/ui/PreferencesDialog.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("Preferences"), QLatin1String(item), QString::fromUtf8(text));
}

QSpinBox* Metres(QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(0, 100000);
  box->setSingleStep(100);
  box->setSuffix(QStringLiteral(" m"));
  return box;
}

}  // namespace

TPreferencesDlg::TPreferencesDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PreferencesDlg"));
  setWindowTitle(T("MainCaption", "Preferences"));
  Tabs = new QTabWidget(this);

  // General
  auto* general = new QWidget(Tabs);
  auto* generalBox = new QGroupBox(T("General", "General"), general);
  ShowButtonIcons = new QCheckBox(T("ShowButtonIcons", "Show Button Icons"), generalBox);
  auto* autosave = new QCheckBox(T("Autosave", "Autosave after every change"), generalBox);
  autosave->setChecked(true);
  autosave->setEnabled(false);
  auto* generalLayout = new QVBoxLayout(generalBox);
  generalLayout->addWidget(ShowButtonIcons);
  generalLayout->addWidget(autosave);

  auto* tracksBox = new QGroupBox(T("Tracks", "Tracks"), general);
  MaxTracksToShow = new QSpinBox(tracksBox);
  MaxTracksToShow->setRange(1, 1000);
  auto* tracksLayout = new QFormLayout(tracksBox);
  tracksLayout->addRow(T("MaxTracksShow", "Maximum number of tracks to show on the map"),
                       MaxTracksToShow);

  auto* photoBox = new QGroupBox(T("Photo", "Photo"), general);
  TimeZoneSign = new QComboBox(photoBox);
  TimeZoneSign->addItems({QStringLiteral("+"), QStringLiteral("-")});
  TimeZone = new QLineEdit(photoBox);
  TimeZone->setInputMask(QStringLiteral("90:00:00;_"));
  auto* zoneRow = new QHBoxLayout;
  zoneRow->addWidget(TimeZoneSign);
  zoneRow->addWidget(TimeZone, 1);
  auto* photoLayout = new QFormLayout(photoBox);
  photoLayout->addRow(T("PhotoTimeZone", "Time Zone setting in your photocamera"), zoneRow);

  auto* fieldsBox = new QGroupBox(T("CustomFields", "Custom Fields"), general);
  auto* fieldsLayout = new QFormLayout(fieldsBox);
  for (std::size_t i = 0; i < 4; ++i) {
    ShowField[i] = new QCheckBox(fieldsBox);
    FieldName[i] = new QLineEdit(fieldsBox);
    fieldsLayout->addRow(ShowField[i], FieldName[i]);
  }
  auto* generalTab = new QVBoxLayout(general);
  generalTab->addWidget(generalBox);
  generalTab->addWidget(tracksBox);
  generalTab->addWidget(photoBox);
  generalTab->addWidget(fieldsBox);
  generalTab->addStretch(1);
  Tabs->addTab(general, T("GeneralTab", "General"));

  // XC Tasks: one group per route kind, checkable for the automatic measurement.
  auto* tasks = new QWidget(Tabs);
  auto* tasksLayout = new QVBoxLayout(tasks);
  FinishRadius = nullptr;
  StartRadius = nullptr;
  for (TRouteType rt : {rtOD, rtTriFAI, rtReturn, rtPPM, rtPPMLiv}) {
    const QString kind = Options().GetRouteTypeText(rt);
    auto* box = new QGroupBox(tasks);
    UseInAuto[rt] = new QCheckBox(kind, box);
    Bonus[rt] = new QDoubleSpinBox(box);
    Bonus[rt]->setRange(0.1, 10);
    Bonus[rt]->setSingleStep(0.1);
    Bonus[rt]->setDecimals(2);
    MinimalDistance[rt] = Metres(box);
    auto* form = new QFormLayout(box);
    form->addRow(UseInAuto[rt]);
    form->addRow(T("ScoreBonus", "Score Bonus"), Bonus[rt]);
    form->addRow(T("MinimalDistance", "Minimal Distance"), MinimalDistance[rt]);
    if (rt == rtReturn) {
      FinishRadius = Metres(box);
      form->addRow(T("FinishRadius", "Finish Radius"), FinishRadius);
    } else if (rt == rtPPMLiv) {
      StartRadius = Metres(box);
      form->addRow(T("PPMStartRadius", "Start Radius"), StartRadius);
    }
    tasksLayout->addWidget(box);
  }
  tasksLayout->addStretch(1);
  Tabs->addTab(tasks, T("XCTasksTab", "XC Tasks"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Tabs);
  layout->addWidget(buttons);
}

void TPreferencesDlg::Init(const TPreferences& p) {
  ShowButtonIcons->setChecked(p.ShowButtonIcons);
  MaxTracksToShow->setValue(p.MaxTracksToShow);
  QString sign, time;
  FormatCameraTimeZone(p.CameraTimeZone, sign, time);
  TimeZoneSign->setCurrentText(sign);
  TimeZone->setText(time);
  for (std::size_t i = 0; i < 4; ++i) {
    ShowField[i]->setChecked(p.ShowField[i]);
    FieldName[i]->setText(p.FieldName[i]);
  }
  const TMeasureTrackOptions& m = p.MeasureOptions;
  const double minimum[RouteTypeCount] = {0,
                                          m.MinimumOpenDistance,
                                          m.ReturnFlightMinimumDistance,
                                          m.PPMFlightMinimumDistance,
                                          m.FAITriangleMinimumDistance,
                                          m.PPMLivingstoneMinimumDistance};
  for (int rt = rtOD; rt < RouteTypeCount; ++rt) {
    UseInAuto[std::size_t(rt)]->setChecked(m.UseInAutoMeasurement[std::size_t(rt)]);
    Bonus[std::size_t(rt)]->setValue(m.RouteTypeBonus[std::size_t(rt)]);
    MinimalDistance[std::size_t(rt)]->setValue(int(std::lround(minimum[rt])));
  }
  FinishRadius->setValue(int(std::lround(m.ReturnFlightFinishRadius)));
  StartRadius->setValue(int(std::lround(m.PPMLivingstoneStartRadius)));
}

bool TPreferencesDlg::Apply(TPreferences& p) const {
  int zone = 0;
  if (!ParseCameraTimeZone(TimeZoneSign->currentText(), TimeZone->text(), zone)) return false;
  p.ShowButtonIcons = ShowButtonIcons->isChecked();
  p.MaxTracksToShow = MaxTracksToShow->value();
  p.CameraTimeZone = zone;
  for (std::size_t i = 0; i < 4; ++i) {
    p.ShowField[i] = ShowField[i]->isChecked();
    p.FieldName[i] = FieldName[i]->text();
  }
  TMeasureTrackOptions& m = p.MeasureOptions;
  for (int rt = rtOD; rt < RouteTypeCount; ++rt) {
    m.UseInAutoMeasurement[std::size_t(rt)] = UseInAuto[std::size_t(rt)]->isChecked();
    m.RouteTypeBonus[std::size_t(rt)] = Bonus[std::size_t(rt)]->value();
  }
  m.MinimumOpenDistance = MinimalDistance[rtOD]->value();
  m.ReturnFlightMinimumDistance = MinimalDistance[rtReturn]->value();
  m.PPMFlightMinimumDistance = MinimalDistance[rtPPM]->value();
  m.FAITriangleMinimumDistance = MinimalDistance[rtTriFAI]->value();
  m.PPMLivingstoneMinimumDistance = MinimalDistance[rtPPMLiv]->value();
  m.ReturnFlightFinishRadius = FinishRadius->value();
  m.PPMLivingstoneStartRadius = StartRadius->value();
  return true;
}
