/*
 * Asks for the start and end positions of the vector that a rotation turns onto the equator,
 * proposed from the first and last selected records. The four position texts go to
 * RotateTrackFromTexts when OK is pressed. An error is shown in a box and the dialog stays open,
 * so rotated is only reported as filled when the dialog was accepted.
 */
#include "devtool/ui/RotateTrackDialog.h"

#include "devtool/commands/RotateTrack.h"
#include "devtool/core/DriverUi.h"
#include "devtool/ui/UiText.h"
#include "devtool/waypoints/PositionText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

bool AskRotateTrack(QWidget* parent, std::span<const TrackPointRecord> selected,
                    TrackPoints& rotated) {
  // An empty selection gives false without a dialog, since front() and back() need a record.
  if (selected.empty()) return false;
  QDialog dialog(parent);
  dialog.setObjectName("RotateTrack");
  dialog.setWindowTitle(T("Rotate Track"));
  auto* form = new QFormLayout(&dialog);
  auto* note = new QLabel(
      T("Select the vector determined by the start and end positions. This vector is rotated so "
        "that the start position is placed at latitude 0, longitude 0. The vector is then "
        "rotated so that it is placed along the equator and with direction eastwards."),
      &dialog);
  note->setWordWrap(true);
  form->addRow(note);
  auto* note2 =
      new QLabel(T("The selected track is then moved using the same rotation constants."), &dialog);
  note2->setWordWrap(true);
  form->addRow(note2);
  // Records hold positions in semicircles; they are converted to hundredths before they are
  // formatted as text.
  auto position = [](std::int32_t semicircles, Axis axis) {
    return Shown(FormatPosition(SemicirclesToHundredths(semicircles), axis));
  };
  auto edit = [&](const char* name, const char* label, const QString& text) {
    auto* e = new QLineEdit(text, &dialog);
    e->setObjectName(name);
    form->addRow(T(label), e);
    return e;
  };
  // The start is proposed from the first selected record and the end from the last.
  QLineEdit* startLat =
      edit("startLatitude", "Start latitude", position(selected.front().latitude, Axis::Latitude));
  QLineEdit* startLon = edit("startLongitude", "Start longitude",
                             position(selected.front().longitude, Axis::Longitude));
  QLineEdit* endLat =
      edit("endLatitude", "End latitude", position(selected.back().latitude, Axis::Latitude));
  QLineEdit* endLon =
      edit("endLongitude", "End longitude", position(selected.back().longitude, Axis::Longitude));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    std::string caption;
    const std::string error =
        RotateTrackFromTexts(selected,
                             {Typed(startLat->text()), Typed(startLon->text()),
                              Typed(endLat->text()), Typed(endLon->text())},
                             rotated, caption);
    // The caption for the error box comes from RotateTrackFromTexts as well.
    if (!error.empty()) {
      ShowErrorBox(caption, error);
      return;
    }
    dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.resize(520, 300);
  // True only for OK with positions that RotateTrackFromTexts accepted.
  return dialog.exec() == QDialog::Accepted;
}
