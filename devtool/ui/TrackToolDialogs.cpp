#include "devtool/ui/TrackToolDialogs.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/StatusText.h"
#include "devtool/ui/UiText.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

std::optional<CsvParameterFields> QtCsvParametersDialog::Ask(const CsvParameterFields& fields) {
  QDialog dialog(fParent);
  dialog.setObjectName("CsvParameters");
  dialog.setWindowTitle(T("Set additional csv parameters"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(T("Select parameter(s)."), &dialog));
  auto box = [&](const char* text, bool on) {
    auto* check = new QCheckBox(T(text), &dialog);
    check->setChecked(on);
    layout->addWidget(check);
    return check;
  };
  QCheckBox* absTime = box("Time (dd/mm/yyyy hh:mm:ss)", fields.absTime);
  QCheckBox* relTime = box("Elapsed time", fields.relTime);
  QCheckBox* relDist = box("Distance from start", fields.relDist);
  QCheckBox* accDist = box("Accumulated distance (km)", fields.accDist);
  layout->addWidget(new QLabel(T("To omit use blank or 0."), &dialog));
  auto* form = new QFormLayout;
  auto* speed = new QLineEdit(Q(fields.speed), &dialog);
  auto* vario = new QLineEdit(Q(fields.vario), &dialog);
  auto* bearing = new QLineEdit(Q(fields.bearing), &dialog);
  speed->setObjectName("speed");
  vario->setObjectName("vario");
  bearing->setObjectName("bearing");
  form->addRow(T("Speed last N seconds (km/h)"), speed);
  form->addRow(T("Climb last N seconds (m/s)"), vario);
  form->addRow(T("Bearing last N seconds"), bearing);
  layout->addLayout(form);
  QCheckBox* parts400 = box("400 degrees", fields.bearing400);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  CsvParameterFields typed;
  typed.absTime = absTime->isChecked();
  typed.relTime = relTime->isChecked();
  typed.relDist = relDist->isChecked();
  typed.accDist = accDist->isChecked();
  typed.speed = speed->text().toStdString();
  typed.vario = vario->text().toStdString();
  typed.bearing = bearing->text().toStdString();
  typed.bearing400 = parts400->isChecked();
  return typed;
}

std::optional<TrimFields> QtTrimSetupDialog::Ask(const TrimFields& fields) {
  QDialog dialog(fParent);
  dialog.setObjectName("TripTrackSetup");
  dialog.setWindowTitle(T("Trip track setup"));
  auto* layout = new QVBoxLayout(&dialog);
  std::array<QLineEdit*, 10> edits{};
  std::size_t next = 0;
  auto section = [&](const char* title, const char* text, const char* disable,
                     std::initializer_list<const char*> labels) {
    auto* group = new QGroupBox(T(title), &dialog);
    auto* form = new QFormLayout(group);
    auto* explanation = new QLabel(T(text) + "\n" + T(disable), group);
    explanation->setWordWrap(true);
    form->addRow(explanation);
    for (const char* label : labels) {
      edits[next] = new QLineEdit(Q(fields[next]), group);
      edits[next]->setObjectName(QString("field%1").arg(next + 1));
      form->addRow(T(label), edits[next]);
      ++next;
    }
    layout->addWidget(group);
  };
  section("TAKEOFF LOCATION",
          "Search for a time span where all points are within a maximum distance from each "
          "other.",
          "Disable this by setting either to zero.", {"Time span (s)", "Distance (m)"});
  section("TAKEOFF TIME BASED ON SPEED",
          "Search for the first time the average speed exceeds a minimum value. The takeoff time "
          "is then adjusted by a set value.",
          "Disable this by setting speed to zero.",
          {"Speed (m/s)", "Time span (s)", "Time adjust (s)"});
  section("TAKEOFF TIME BASED ON START SPHERE",
          "Define a sphere with a center at the takeoff location. Search for the first time the "
          "track leaves this sphere. The takeoff time is then adjusted by a set value.",
          "Disable this by setting radius to zero.", {"Radius (m)", "Time adjust (s)"});
  section("LANDING TIME BASED ON SPEED",
          "Search backwards from the end of the track for the first time the average speed gets "
          "above a minimum value. The landing time is then adjusted by a set value.",
          "Disable this by setting speed to zero.",
          {"Speed (m/s)", "Time span (s)", "Time adjust (s)"});
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* reset = buttons->addButton(T("Set default"), QDialogButtonBox::ResetRole);
  buttons->addButton(T("&Cancel"), QDialogButtonBox::RejectRole);
  buttons->addButton(T("&OK"), QDialogButtonBox::AcceptRole);
  layout->addWidget(buttons);
  TrimFields typed;
  auto read = [&] {
    for (std::size_t i = 0; i < edits.size(); ++i)
      typed[i] = edits[i]->text().toStdString();
  };
  QObject::connect(reset, &QPushButton::clicked, &dialog, [&] {
    ResetTrimSettings();
    const TrimFields defaults = TrimFieldsOf(TrimParametersFromSettings());
    for (std::size_t i = 0; i < edits.size(); ++i)
      edits[i]->setText(Q(defaults[i]));
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    read();
    TrimParameters checked;
    if (const int bad = CheckTrimFields(typed, checked); bad != 0) {
      ShowErrorBox("Check parameters", FormatPercent("Parameter % error", bad));
      return;
    }
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return typed;
}

std::optional<std::vector<std::string>> QtConvertFilesDialog::ChooseFiles(
    const std::string& title, const std::string& filter, const std::string& folder) {
  QFileDialog dialog(fParent, T(title), Q(folder), T(filter) + ";;" + T("All Files (*.*)"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<std::string> files;
  for (const QString& file : dialog.selectedFiles())
    files.push_back(file.toStdString());
  return files;
}
