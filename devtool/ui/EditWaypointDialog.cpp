#include "devtool/ui/EditWaypointDialog.h"

#include "devtool/core/DriverUi.h"
#include "devtool/ui/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

bool RunEditWaypointDialog(QWidget* parent, const WaypointFields& initial,
                           WaypointRecord& waypoint) {
  QDialog dialog(parent);
  dialog.setObjectName("EditWaypoint");
  dialog.setWindowTitle(T("Edit Waypoint"));
  auto* form = new QFormLayout(&dialog);
  auto edit = [&](const char* name, const char* label, const std::string& text, int max) {
    auto* e = new QLineEdit(Shown(text), &dialog);
    e->setObjectName(name);
    if (max > 0) e->setMaxLength(max);
    form->addRow(T(label), e);
    return e;
  };
  QLineEdit* id = edit("id", "Waypoint &ID", initial.id, static_cast<int>(kWaypointIdMax));
  QLineEdit* comment =
      edit("comment", "Co&mment", initial.comment, static_cast<int>(kWaypointCommentMax));
  QLineEdit* height = edit("height", "&Height (m)", initial.height, 0);
  auto* type = new QComboBox(&dialog);
  type->setObjectName("type");
  type->addItems({T("Point"), T("Airfield")});
  type->setCurrentIndex(initial.airport ? 1 : 0);
  form->addRow(T("T&ype"), type);
  QLineEdit* timestamp = edit("timestamp", "&Timestamp", initial.timestamp, 0);
  auto* utm = new QCheckBox(T("UTM"), &dialog);
  utm->setObjectName("utm");
  utm->setChecked(initial.utm);
  form->addRow(utm);
  QLineEdit* zone = edit("zone", "&Zone", initial.zone, 0);
  QLineEdit* first = edit("first", initial.utm ? "&Easting" : "&Latitude",
                          initial.utm ? initial.easting : initial.latitude, 0);
  QLineEdit* second = edit("second", initial.utm ? "&Northing" : "Lo&ngitude",
                           initial.utm ? initial.northing : initial.longitude, 0);

  auto fields = [&] {
    WaypointFields f;
    f.id = Typed(id->text());
    f.comment = Typed(comment->text());
    f.height = Typed(height->text());
    f.airport = type->currentIndex() == 1;
    f.timestamp = Typed(timestamp->text());
    f.utm = utm->isChecked();
    if (f.utm) {
      f.zone = Typed(zone->text());
      f.easting = Typed(first->text());
      f.northing = Typed(second->text());
    } else {
      f.latitude = Typed(first->text());
      f.longitude = Typed(second->text());
    }
    return f;
  };
  auto showForm = [&](bool isUtm) {
    zone->setEnabled(isUtm);
    form->labelForField(first)->setProperty("text", T(isUtm ? "&Easting" : "&Latitude"));
    form->labelForField(second)->setProperty("text", T(isUtm ? "&Northing" : "Lo&ngitude"));
  };
  showForm(initial.utm);
  QObject::connect(utm, &QCheckBox::toggled, &dialog, [&](bool on) {
    WaypointFields f = fields();
    f.utm = !on;
    if (!on) {
      f.zone = Typed(zone->text());
      f.easting = Typed(first->text());
      f.northing = Typed(second->text());
      f.latitude.clear();
      f.longitude.clear();
    } else {
      f.latitude = Typed(first->text());
      f.longitude = Typed(second->text());
    }
    SwitchPositionForm(f, on);
    zone->setText(Shown(f.zone));
    first->setText(Shown(on ? f.easting : f.latitude));
    second->setText(Shown(on ? f.northing : f.longitude));
    showForm(on);
  });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  WaypointRecord checked;
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const std::string error = CheckWaypointFields(fields(), checked);
    if (!error.empty()) {
      ShowErrorBox("Edit waypoint", error);
      return;
    }
    dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return false;
  waypoint = checked;
  return true;
}
