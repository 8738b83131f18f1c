/*
 * Provides Qt front ends for two coordinate tools: a UTM/UPS and degrees converter and a two-point
 * distance calculator. The dialogs only move text. Field texts pass through Typed into the
 * CoordinateTools functions, results come back through Shown, and each error goes through Report
 * as an error box. Both dialogs are modal and stack-local, and their lambdas capture the widgets
 * by reference.
 */
#include "devtool/ui/CoordinateDialogs.h"

#include "devtool/commands/CoordinateTools.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/ui/UiText.h"
#include "devtool/waypoints/PositionText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The object name lets the field be found by name. The length caps what the user can type.
QLineEdit* Field(QDialog& dialog, const char* name, int max) {
  auto* e = new QLineEdit(&dialog);
  e->setObjectName(name);
  e->setMaxLength(max);
  return e;
}

// An empty error text means success. On success it returns true so the caller writes its results;
// on failure it shows the box and returns false, leaving the fields untouched.
bool Report(const ToolError& error) {
  if (error.text.empty()) return true;
  ShowErrorBox(error.caption, error.text);
  return false;
}

}  // namespace

void ShowCoordinateConversion(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("CoordinateConversion");
  dialog.setWindowTitle(T("Coordinate conversion"));
  auto* form = new QFormLayout(&dialog);
  QLineEdit* zone = Field(dialog, "zone", 80);
  QLineEdit* easting = Field(dialog, "easting", 80);
  QLineEdit* northing = Field(dialog, "northing", 80);
  QLineEdit* latitude = Field(dialog, "latitude", 80);
  QLineEdit* longitude = Field(dialog, "longitude", 80);
  form->addRow(T("&Zone"), zone);
  form->addRow(T("&Easting"), easting);
  form->addRow(T("&Northing"), northing);
  auto* toDegrees = new QPushButton(T("To &degrees"), &dialog);
  form->addRow(toDegrees);
  form->addRow(T("L&atitude (N/S)"), latitude);
  form->addRow(T("L&ongitude (E/W)"), longitude);
  auto* toUtm = new QPushButton(T("To &UTM/UPS"), &dialog);
  form->addRow(toUtm);
  form->addRow(new QLabel(T("NOTE:  Only WGS84 is supported"), &dialog));
  auto* exitButton = new QPushButton(T("E&xit"), &dialog);
  form->addRow(exitButton);
  QObject::connect(toDegrees, &QPushButton::clicked, &dialog, [&] {
    DegreeTexts out;
    if (Report(ConvertToDegrees(
            {Typed(zone->text()), Typed(easting->text()), Typed(northing->text())}, out))) {
      latitude->setText(Shown(out.latitude));
      longitude->setText(Shown(out.longitude));
    }
  });
  QObject::connect(toUtm, &QPushButton::clicked, &dialog, [&] {
    UtmTexts out;
    // The current zone text is passed along with the degrees, and the returned zone overwrites it.
    if (Report(ConvertToUtm({Typed(latitude->text()), Typed(longitude->text())},
                            Typed(zone->text()), out))) {
      zone->setText(Shown(out.zone));
      easting->setText(Shown(out.easting));
      northing->setText(Shown(out.northing));
    }
  });
  QObject::connect(exitButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  dialog.exec();
}

void ShowCalculateDistance(QWidget* parent, const Waypoints& waypoints,
                           const TrackPoints& selected) {
  QDialog dialog(parent);
  dialog.setObjectName("CalculateDistance");
  dialog.setWindowTitle(T("Calculate distance"));
  auto* grid = new QGridLayout(&dialog);
  auto* utm = new QCheckBox(T("&UTM"), &dialog);
  grid->addWidget(utm, 0, 0);
  // One end of the distance: From is grid column 1 and To is column 2. first and second hold
  // latitude and longitude, or easting and northing in UTM mode.
  struct End {
    QComboBox* list;
    QLabel* comment;
    QLineEdit *zone, *first, *second;
  } ends[2];
  const char* titles[2] = {"&From", "&To"};
  for (int i = 0; i < 2; ++i) {
    End& e = ends[i];
    const int column = 1 + i;
    grid->addWidget(new QLabel(T(titles[i]), &dialog), 0, column);
    e.list = new QComboBox(&dialog);
    for (const WaypointRecord& w : waypoints)
      e.list->addItem(Shown(w.identifier));
    grid->addWidget(e.list, 1, column);
    e.comment = new QLabel(&dialog);
    grid->addWidget(e.comment, 2, column);
    e.zone = Field(dialog, i == 0 ? "fromZone" : "toZone", 40);
    e.first = Field(dialog, i == 0 ? "fromFirst" : "toFirst", 40);
    e.second = Field(dialog, i == 0 ? "fromSecond" : "toSecond", 40);
    // The zone field can be edited only in UTM mode; the UTM toggle below enables it.
    e.zone->setEnabled(false);
    grid->addWidget(e.zone, 3, column);
    grid->addWidget(e.first, 4, column);
    grid->addWidget(e.second, 5, column);
  }
  auto* firstLabel = new QLabel(T("&Latitude"), &dialog);
  auto* secondLabel = new QLabel(T("Lo&ngitude"), &dialog);
  grid->addWidget(new QLabel(T("&Zone"), &dialog), 3, 0);
  grid->addWidget(firstLabel, 4, 0);
  grid->addWidget(secondLabel, 5, 0);
  auto* distance = new QLineEdit(&dialog);
  distance->setObjectName("distance");
  distance->setReadOnly(true);
  auto* fai = new QLineEdit(&dialog);
  fai->setObjectName("fai");
  fai->setReadOnly(true);
  grid->addWidget(new QLabel(T("Distance (m):"), &dialog), 6, 0);
  grid->addWidget(distance, 6, 1);
  grid->addWidget(new QLabel(T("&FAI:"), &dialog), 7, 0);
  grid->addWidget(fai, 7, 1);
  auto* calculate = new QPushButton(T("&Calculate"), &dialog);
  auto* exitButton = new QPushButton(T("E&xit"), &dialog);
  grid->addWidget(calculate, 8, 1);
  grid->addWidget(exitButton, 8, 2);

  // Waypoint and track positions are in semicircles. They are converted to hundredths and
  // formatted as degree text, and in UTM mode that text goes through ConvertToUtm with an empty
  // zone.
  auto show = [&](End& e, std::int32_t lat, std::int32_t lon) {
    if (utm->isChecked()) {
      UtmTexts out;
      ConvertToUtm({FormatPosition(SemicirclesToHundredths(lat), Axis::Latitude),
                    FormatPosition(SemicirclesToHundredths(lon), Axis::Longitude)},
                   {}, out);
      e.zone->setText(Shown(out.zone));
      e.first->setText(Shown(out.easting));
      e.second->setText(Shown(out.northing));
    } else {
      e.first->setText(Shown(FormatPosition(SemicirclesToHundredths(lat), Axis::Latitude)));
      e.second->setText(Shown(FormatPosition(SemicirclesToHundredths(lon), Axis::Longitude)));
    }
  };
  auto takeWaypoint = [&](End& e, int index) {
    // An empty waypoint list makes the combo's index -1, which ends here without touching the
    // fields.
    if (index < 0 || index >= static_cast<int>(waypoints.size())) return;
    const WaypointRecord& w = waypoints[static_cast<std::size_t>(index)];
    e.comment->setText(Shown(w.comment));
    show(e, w.latitude, w.longitude);
  };
  for (End& e : ends) {
    // The pointer is copied into each lambda, so each connection keeps its own end rather than
    // referring to the loop variable.
    End* end = &e;
    QObject::connect(e.list, &QComboBox::currentIndexChanged, &dialog,
                     [&, end](int index) { takeWaypoint(*end, index); });
    takeWaypoint(e, e.list->currentIndex());
  }
  // Selected track positions override the waypoint values: the first becomes From and the last
  // becomes To, so a single selection gives both ends the same point.
  if (!selected.empty()) {
    show(ends[0], selected.front().latitude, selected.front().longitude);
    show(ends[1], selected.back().latitude, selected.back().longitude);
  }
  // Toggling swaps the row labels, presets the zone with "32V" when on and clears it when off. It
  // then refills both ends from their current waypoints, which replaces any selected track
  // positions shown before.
  QObject::connect(utm, &QCheckBox::toggled, &dialog, [&](bool on) {
    firstLabel->setText(T(on ? "&Easting" : "&Latitude"));
    secondLabel->setText(T(on ? "&Northing" : "Lo&ngitude"));
    for (End& e : ends) {
      e.zone->setEnabled(on);
      e.zone->setText(on ? QString("32V") : QString());
      e.first->clear();
      e.second->clear();
      takeWaypoint(e, e.list->currentIndex());
    }
  });
  QObject::connect(calculate, &QPushButton::clicked, &dialog, [&] {
    DistanceEnd from, to;
    DistanceEnd* targets[2] = {&from, &to};
    for (int i = 0; i < 2; ++i) {
      targets[i]->utm = utm->isChecked();
      // Both the degree set and the grid set are built from the same two fields, and the utm flag
      // is passed with them.
      targets[i]->degrees = {Typed(ends[i].first->text()), Typed(ends[i].second->text())};
      targets[i]->grid = {Typed(ends[i].zone->text()), Typed(ends[i].first->text()),
                          Typed(ends[i].second->text())};
    }
    std::string d, f;
    if (Report(CalculateDistance(from, to, d, f))) {
      distance->setText(Shown(d));
      fai->setText(Shown(f));
    }
  });
  QObject::connect(exitButton, &QPushButton::clicked, &dialog, &QDialog::reject);
  dialog.exec();
}
