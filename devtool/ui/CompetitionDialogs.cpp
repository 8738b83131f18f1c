#include "devtool/ui/CompetitionDialogs.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/services/CompetitionTimes.h"
#include "devtool/services/PilotList.h"
#include "devtool/tracklog/TrackLog.h"
#include "devtool/ui/UiText.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <optional>

namespace {

QString PilotListFile() {
  const std::string dir = SettingText(Setting::PilotListDir);
  const std::string name = SettingText(Setting::PilotListName);
  return PathText((std::filesystem::path(dir) / name).string());
}

// A number field of the pilot dialogs: empty gives -1; digits with blanks around give the
// number; nothing otherwise.
std::optional<int> NumberField(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return -1;
  for (QChar c : t)
    if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
  bool ok = false;
  const int n = t.toInt(&ok);
  if (!ok) return std::nullopt;
  return n;
}

QString NumberText(int n) {
  return n < 0 ? QString() : QString::number(n);
}

// "Set Competition Times".
void SetCompetitionTimes(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("SetCompetitionTimes");
  dialog.setWindowTitle(T("Set Competition Times"));
  auto* form = new QFormLayout(&dialog);
  form->addRow(new QLabel(T("Set the UTC date/times. Positions with timestamp outside these "
                            "limits are removed. Leave entry/entries blank to skip the test."),
                          &dialog));
  form->addRow(new QLabel(T("Format:  YYYY-MM-DD  HH:MM:SS"), &dialog));
  auto* start = new QLineEdit(
      QString::fromStdString(FormatCompetitionTime(SettingNumber(Setting::CompTimeStart))),
      &dialog);
  auto* stop = new QLineEdit(
      QString::fromStdString(FormatCompetitionTime(SettingNumber(Setting::CompTimeStop))), &dialog);
  for (QLineEdit* e : {start, stop})
    e->setMaxLength(79);
  form->addRow(T("Start"), start);
  form->addRow(T("Stop"), stop);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    GpsTime a = 0, b = 0;
    const std::string error =
        ReadCompetitionTimes(start->text().toStdString(), stop->text().toStdString(), a, b);
    if (!error.empty()) {
      ShowErrorBox("Read comp. time", error);
      return;
    }
    SetSettingNumber(Setting::CompTimeStart, a);
    SetSettingNumber(Setting::CompTimeStop, b);
    dialog.accept();
  });
  dialog.exec();
}

QString PilotCount(int n) {
  return T("%d pilots").replace("%d", QString::number(n));
}

QString TimeLabel(Setting setting, const char* none) {
  const std::string text = FormatCompetitionTime(SettingNumber(setting));
  return text.empty() ? T(none) : QString::fromStdString(text);
}

}  // namespace

int ChoosePilotList(QWidget* parent) {
  QString selected;
  const QString chosen = QFileDialog::getOpenFileName(
      parent, T("Read pilot list file"), PathText(SettingText(Setting::PilotListDir)),
      T("FS Database files (*.fsdb)") + ";;" + T("All files (*.*)"), &selected);
  if (chosen.isEmpty()) return -1;
  std::string path = PathOf(chosen);
  if (selected.contains("fsdb") && QFileInfo(chosen).suffix().isEmpty()) path += ".fsdb";
  if (path.size() >= 256 * 4) {
    ShowErrorBox("Error opening file", "Too long file name");
    return -1;
  }
  return ReadPilotList(path, true);
}

void SavePilotListAs(QWidget* parent) {
  if (CurrentPilotList().empty()) {
    ShowErrorBox("Save pilot list", "No pilot list stored");
    return;
  }
  QString selected;
  const QString chosen = QFileDialog::getSaveFileName(
      parent, T("Save pilot list"), PathText(SettingText(Setting::PilotListDir)),
      T("Pilot list files (*.csv)") + ";;" + T("All files (*.*)"), &selected);
  if (chosen.isEmpty()) return;
  std::string path = PathOf(chosen);
  if (QFileInfo(chosen).suffix().isEmpty()) path += ".csv";
  WritePilotListCsv(path);
}

int RunCompetitionModeDialog(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("CompetitionMode");
  dialog.setWindowTitle(T("Competition Mode"));
  auto* grid = new QGridLayout(&dialog);
  auto* mode = new QCheckBox(T("Competition &mode enabled"), &dialog);
  mode->setChecked(SettingNumber(Setting::CompMode) != 0);
  grid->addWidget(mode, 0, 0, 1, 2);
  auto* read = new QPushButton(T("&Read pilot list"), &dialog);
  auto* count = new QLabel(PilotCount(static_cast<int>(CurrentPilotList().size())), &dialog);
  grid->addWidget(read, 1, 0);
  grid->addWidget(count, 1, 1);
  auto* times = new QPushButton(T("&Set comp. time"), &dialog);
  auto* startLabel = new QLabel(TimeLabel(Setting::CompTimeStart, "No start time"), &dialog);
  auto* stopLabel = new QLabel(TimeLabel(Setting::CompTimeStop, "No stop time"), &dialog);
  grid->addWidget(times, 2, 0);
  grid->addWidget(startLabel, 2, 1);
  grid->addWidget(stopLabel, 3, 1);
  auto* kml = new QCheckBox(
      T("An IGC file will always be generated. Check this if a KML file is also wanted."), &dialog);
  kml->setChecked(SettingNumber(Setting::AddKmlToCompOut) != 0);
  grid->addWidget(kml, 4, 0, 1, 2);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(T("&OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(T("&Cancel"), QDialogButtonBox::RejectRole);
  grid->addWidget(buttons, 5, 0, 1, 2);
  int pilots = -1;
  QObject::connect(read, &QPushButton::clicked, &dialog, [&] {
    const int n = ChoosePilotList(&dialog);
    if (n < 0) return;
    pilots = n;
    count->setText(PilotCount(n));
  });
  QObject::connect(times, &QPushButton::clicked, &dialog, [&] {
    SetCompetitionTimes(&dialog);
    startLabel->setText(TimeLabel(Setting::CompTimeStart, "No start time"));
    stopLabel->setText(TimeLabel(Setting::CompTimeStop, "No stop time"));
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() == QDialog::Accepted) {
    SetSettingNumber(Setting::CompMode, mode->isChecked() ? 1 : 0);
    SetSettingNumber(Setting::AddKmlToCompOut, kml->isChecked() ? 1 : 0);
  }
  return pilots;
}

bool QtCompetitionDialogs::SelectPilot(TrackLog& log) {
  QDialog dialog(fParent);
  dialog.setObjectName("SaveCompetitionLog");
  const std::string port = SettingText(Setting::PortName);
  const std::string maker = log.description.makerName;
  QString where = Shown(port);
  if (!maker.empty()) where += ", " + Shown(maker);
  dialog.setWindowTitle(T("Save competition log") + " (" + where + ")");
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  auto* comp = new QLineEdit(&dialog);
  auto* civl = new QLineEdit(&dialog);
  auto* name = new QLineEdit(&dialog);
  name->setMaxLength(60);
  form->addRow(T("C&OMP ID"), comp);
  form->addRow(T("CI&VL ID"), civl);
  form->addRow(T("&Pilot name"), name);
  auto* listFile = new QLabel(PilotListFile(), &dialog);
  auto* browseList = new QPushButton(T("B&rowse..."), &dialog);
  form->addRow(T("Pilot list file"), listFile);
  form->addRow(QString(), browseList);
  layout->addLayout(form);
  layout->addWidget(new QLabel(T("&Select pilot from list"), &dialog));
  auto* pilots = new QListWidget(&dialog);
  layout->addWidget(pilots);
  auto* folderForm = new QFormLayout;
  auto* folder = new QLabel(PathText(SettingText(Setting::CompDir)), &dialog);
  auto* browseFolder = new QPushButton(T("&Browse..."), &dialog);
  folderForm->addRow(T("Track log folder"), folder);
  folderForm->addRow(QString(), browseFolder);
  layout->addLayout(folderForm);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(T("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(T("&Cancel"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);

  const auto show = [&](const PilotRecord& p) {
    comp->setText(NumberText(p.competitionId));
    civl->setText(NumberText(p.civlId));
    name->setText(QString::fromStdString(p.name));
  };
  const auto fill = [&] {
    pilots->clear();
    const PilotList& list = CurrentPilotList();
    for (const PilotRecord& p : list)
      pilots->addItem(QString::fromStdString(PilotListEntry(p)));
    pilots->setEnabled(!list.empty());
    comp->setText(NumberText(log.competitionId));
    civl->setText(NumberText(log.civlId));
    name->clear();
    if (list.empty()) return;
    const int row = PreselectedPilot(list, log.competitionId, log.civlId);
    pilots->setCurrentRow(row < 0 ? 0 : row);
    if (row >= 0) show(list[static_cast<std::size_t>(row)]);
  };
  fill();
  QObject::connect(pilots, &QListWidget::itemClicked, &dialog, [&] {
    const int row = pilots->currentRow();
    if (row >= 0 && row < static_cast<int>(CurrentPilotList().size()))
      show(CurrentPilotList()[static_cast<std::size_t>(row)]);
  });
  // Typing a number looks its pilot up.
  const auto lookUp = [&](QLineEdit* typed, QLineEdit* other, bool byComp) {
    const std::optional<int> n = NumberField(typed->text());
    const PilotList& list = CurrentPilotList();
    for (std::size_t i = 0; n && *n >= 0 && i < list.size(); ++i) {
      if ((byComp ? list[i].competitionId : list[i].civlId) != *n) continue;
      const int number = byComp ? list[i].civlId : list[i].competitionId;
      if (number >= 0) other->setText(QString::number(number));
      name->setText(QString::fromStdString(list[i].name));
      pilots->setCurrentRow(static_cast<int>(i));
      return;
    }
    other->clear();
    name->clear();
  };
  QObject::connect(comp, &QLineEdit::textEdited, &dialog, [&] { lookUp(comp, civl, true); });
  QObject::connect(civl, &QLineEdit::textEdited, &dialog, [&] { lookUp(civl, comp, false); });
  QObject::connect(browseList, &QPushButton::clicked, &dialog, [&] {
    if (ChoosePilotList(&dialog) < 0) return;
    listFile->setText(PilotListFile());
    fill();
  });
  QObject::connect(browseFolder, &QPushButton::clicked, &dialog, [&] {
    const std::string start = SettingText(Setting::CompDir).empty()
                                  ? SettingText(Setting::PilotListDir)
                                  : SettingText(Setting::CompDir);
    const QString chosen =
        QFileDialog::getExistingDirectory(&dialog, T("Get track log folder"), PathText(start));
    if (chosen.isEmpty()) return;
    SetSettingText(Setting::CompDir, PathOf(chosen));
    folder->setText(chosen);
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const std::optional<int> c = NumberField(comp->text());
    if (!c) {
      ShowErrorBox("Pilot parameter check", "Bad comp. pilot ID");
      return;
    }
    const std::optional<int> v = NumberField(civl->text());
    if (!v) {
      ShowErrorBox("Pilot parameter check", "Bad CIVL pilot ID");
      return;
    }
    log.competitionId = *c;
    log.civlId = *v;
    log.pilotName = name->text().left(60).toStdU16String();
    dialog.accept();
  });
  return dialog.exec() == QDialog::Accepted;
}
