/*
 * Builds the Qt dialogs of competition mode. These are the settings dialog for mode, KML output
 * and start/stop times, the file dialogs that read and save the pilot list, and three pilot
 * dialogs for the ICompetitionDialogs flows. Each dialog is a stack-local QDialog run modally with
 * exec(), and its lambdas capture the widgets by reference, which works only because the
 * connections go away with the dialog. The pilot list is shared state reached through
 * CurrentPilotList(). Row i of every QListWidget filled by ListPilots is index i of that list, and
 * after a successful ChoosePilotList the dialogs re-read the file label and refill the list.
 */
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

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

// Joins the directory and name settings with std::filesystem's `/`, which supplies the separator.
// With an empty directory the result is just the name.
QString PilotListFile() {
  const std::string dir = SettingText(Setting::PilotListDir);
  const std::string name = SettingText(Setting::PilotListName);
  return PathText((std::filesystem::path(dir) / name).string());
}

// A number field of the pilot dialogs: empty gives -1; digits with blanks around give the
// number; nothing otherwise.
std::optional<int> NumberField(const QString& text) {
  const QString t = text.trimmed();
  // -1 is the "no ID" value, the inverse of NumberText, which shows any negative number as an
  // empty field, so an absent ID survives a round trip through the fields.
  if (t.isEmpty()) return -1;
  // isDigit accepts any Unicode decimal digit, so the check above '9' keeps only ASCII 0-9. Signs
  // and inner blanks fail too: " 42 " gives 42, while "-3" and "4 2" give nothing.
  for (QChar c : t)
    if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
  bool ok = false;
  const int n = t.toInt(&ok);
  // toInt fails on overflow, so "99999999999" gives nothing instead of a wrapped number.
  if (!ok) return std::nullopt;
  return n;
}

// The pilot list shown in a pilot dialog's list (disabled without pilots).
const PilotList& ListPilots(QListWidget* pilots) {
  // Cleared first so that refilling after a new list is read does not append a second copy of the
  // pilots.
  pilots->clear();
  const PilotList& list = CurrentPilotList();
  for (const PilotRecord& p : list)
    pilots->addItem(QString::fromStdString(PilotListEntry(p)));
  pilots->setEnabled(!list.empty());
  return list;
}

// "OK" and "&Cancel" at the foot of a pilot dialog.
QDialogButtonBox* OkCancel(QDialog& dialog, QVBoxLayout* layout) {
  // The box is only built here; each caller connects accepted and rejected itself, so OK can run a
  // validating lambda instead of closing at once.
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(T("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(T("&Cancel"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  return buttons;
}

// The two number fields of a pilot dialog; nothing after the box for a bad one.
std::optional<PilotIds> IdFields(const QLineEdit* comp, const QLineEdit* civl, const char* caption,
                                 const char* badComp, const char* badCivl) {
  // The fields are checked in order, so a bad competition ID shows only its own box and the CIVL
  // field is not looked at.
  const std::optional<int> c = NumberField(comp->text());
  if (!c) {
    ShowErrorBox(caption, badComp);
    return std::nullopt;
  }
  const std::optional<int> v = NumberField(civl->text());
  if (!v) {
    ShowErrorBox(caption, badCivl);
    return std::nullopt;
  }
  return PilotIds{*c, *v};
}

QString NumberText(int n) {
  return n < 0 ? QString() : QString::number(n);
}

// "Set Competition Times".
void SetCompetitionTimes(QWidget* parent) {
  // The dialog writes CompTimeStart and CompTimeStop itself on OK. Callers re-read the settings
  // afterwards instead of getting a result.
  QDialog dialog(parent);
  dialog.setObjectName("SetCompetitionTimes");
  dialog.setWindowTitle(T("Set Competition Times"));
  auto* form = new QFormLayout(&dialog);
  form->addRow(new QLabel(T("Set the UTC date/times. Positions with timestamp outside these "
                            "limits are removed. Leave entry/entries blank to skip the test."),
                          &dialog));
  form->addRow(new QLabel(T("Format:  YYYY-MM-DD  HH:MM:SS"), &dialog));
  // The fields start with the stored times. An empty formatted time, which TimeLabel treats as
  // "none", leaves a field blank.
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
  // On a read error the handler returns without accept(), so the dialog stays open with the user's
  // text. Both settings are written only when both fields were read without error.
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

// A pilot dialog's title: "<title> (<port>)", or "<title> (<port>, <maker>)" when the unit's
// maker is known.
QString UnitTitle(const char* title, const std::string& maker) {
  // For example, title "Select pilot", port "COM3" and an empty maker give "Select pilot (COM3)".
  QString where = Shown(SettingText(Setting::PortName));
  if (!maker.empty()) where += ", " + Shown(maker);
  return T(title) + " (" + where + ")";
}

QString PilotCount(int n) {
  // The "%d" placeholder is replaced after translation, so a translated text keeps its own
  // position for the number.
  return T("%d pilots").replace("%d", QString::number(n));
}

QString TimeLabel(Setting setting, const char* none) {
  const std::string text = FormatCompetitionTime(SettingNumber(setting));
  return text.empty() ? T(none) : QString::fromStdString(text);
}

}  // namespace

// Returns ReadPilotList's count, or -1 when the file dialog is cancelled or the path is rejected.
int ChoosePilotList(QWidget* parent) {
  QString selected;
  const QString chosen = QFileDialog::getOpenFileName(
      parent, T("Read pilot list file"), PathText(SettingText(Setting::PilotListDir)),
      T("FS Database files (*.fsdb)") + ";;" + T("All files (*.*)"), &selected);
  if (chosen.isEmpty()) return -1;
  std::string path = PathOf(chosen);
  // ".fsdb" is added only when the fsdb filter was chosen and the name has no suffix. With that
  // filter "comp" becomes "comp.fsdb", while "comp.txt" stays as typed. With "All files" nothing
  // is added.
  if (selected.contains("fsdb") && QFileInfo(chosen).suffix().isEmpty()) path += ".fsdb";
  // The limit applies to the byte length of the converted path string: 1024 bytes or more is
  // refused before anything is read.
  if (path.size() >= 256 * 4) {
    ShowErrorBox("Error opening file", "Too long file name");
    return -1;
  }
  return ReadPilotList(path, true);
}

void SavePilotListAs(QWidget* parent) {
  // With no pilots there is nothing to write, so the user gets an error box instead of a file
  // dialog.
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
  // Unlike the read dialog, ".csv" is added to any suffixless name whichever filter was chosen.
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
  // Stays -1 unless a read succeeds. The count of the last successful read is returned even when
  // the dialog is cancelled, because Cancel does not undo reading the list.
  int pilots = -1;
  QObject::connect(read, &QPushButton::clicked, &dialog, [&] {
    const int n = ChoosePilotList(&dialog);
    if (n < 0) return;
    pilots = n;
    count->setText(PilotCount(n));
  });
  // SetCompetitionTimes stores the times on its own OK. The labels are then re-read from the
  // settings, so they change even if this dialog is later cancelled.
  QObject::connect(times, &QPushButton::clicked, &dialog, [&] {
    SetCompetitionTimes(&dialog);
    startLabel->setText(TimeLabel(Setting::CompTimeStart, "No start time"));
    stopLabel->setText(TimeLabel(Setting::CompTimeStop, "No stop time"));
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Only the two check boxes depend on OK here; pilot list and times were already stored by their
  // own dialogs.
  if (dialog.exec() == QDialog::Accepted) {
    SetSettingNumber(Setting::CompMode, mode->isChecked() ? 1 : 0);
    SetSettingNumber(Setting::AddKmlToCompOut, kml->isChecked() ? 1 : 0);
  }
  return pilots;
}

bool QtCompetitionDialogs::SelectPilot(TrackLog& log) {
  QDialog dialog(fParent);
  dialog.setObjectName("SaveCompetitionLog");
  dialog.setWindowTitle(UnitTitle("Save competition log", log.description.makerName));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  auto* comp = new QLineEdit(&dialog);
  auto* civl = new QLineEdit(&dialog);
  auto* name = new QLineEdit(&dialog);
  // 60 matches the left(60) applied when the name is stored in the log.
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
  QDialogButtonBox* buttons = OkCancel(dialog, layout);

  const auto show = [&](const PilotRecord& p) {
    comp->setText(NumberText(p.competitionId));
    civl->setText(NumberText(p.civlId));
    name->setText(QString::fromStdString(p.name));
  };
  // The list is refilled, but the ID fields come from the log, not from the list. PreselectedPilot
  // picks the row of the log's pilot. When no pilot matches, row 0 is only highlighted, the fields
  // keep the log's IDs and the name stays empty.
  const auto fill = [&] {
    const PilotList& list = ListPilots(pilots);
    comp->setText(NumberText(log.competitionId));
    civl->setText(NumberText(log.civlId));
    name->clear();
    if (list.empty()) return;
    const int row = PreselectedPilot(list, log.competitionId, log.civlId);
    pilots->setCurrentRow(row < 0 ? 0 : row);
    // The fields are overwritten from the list only when a pilot actually matched.
    if (row >= 0) show(list[static_cast<std::size_t>(row)]);
  };
  fill();
  QObject::connect(pilots, &QListWidget::itemClicked, &dialog, [&] {
    const int row = pilots->currentRow();
    // The bounds check covers currentRow() being -1 when nothing is current. It also relies on
    // widget rows matching list indexes.
    if (row >= 0 && row < static_cast<int>(CurrentPilotList().size()))
      show(CurrentPilotList()[static_cast<std::size_t>(row)]);
  });
  // Typing a number looks its pilot up, unless the other field holds a number no pilot has
  // (a pilot missing from the list, being typed in by hand).
  const auto lookUp = [&](QLineEdit* typed, QLineEdit* other, bool byComp) {
    const std::optional<int> n = NumberField(typed->text());
    const PilotList& list = CurrentPilotList();
    // For example, if the CIVL field holds 777 and no pilot has CIVL 777, typing a competition ID
    // changes nothing else, so a hand-typed pilot is not wiped.
    if (const std::optional<int> o = NumberField(other->text()); o && *o >= 0) {
      const bool known = std::any_of(list.begin(), list.end(), [&](const PilotRecord& p) {
        return (byComp ? p.civlId : p.competitionId) == *o;
      });
      if (!known) return;
    }
    // Putting n in the loop condition means an empty, negative or invalid typed value finds no
    // pilot and falls through to clearing.
    for (std::size_t i = 0; n && *n >= 0 && i < list.size(); ++i) {
      if ((byComp ? list[i].competitionId : list[i].civlId) != *n) continue;
      const int number = byComp ? list[i].civlId : list[i].competitionId;
      // A pilot without the other number (negative) leaves the other field as it is, but the name
      // and row still follow the match.
      if (number >= 0) other->setText(QString::number(number));
      name->setText(QString::fromStdString(list[i].name));
      pilots->setCurrentRow(static_cast<int>(i));
      return;
    }
    // When nothing matches, the other field and the name are cleared, so the fields never show a
    // mix of two pilots.
    other->clear();
    name->clear();
  };
  // textEdited fires only for user edits, not for setText, so lookUp filling the other field does
  // not set off the other field's lookup.
  QObject::connect(comp, &QLineEdit::textEdited, &dialog, [&] { lookUp(comp, civl, true); });
  QObject::connect(civl, &QLineEdit::textEdited, &dialog, [&] { lookUp(civl, comp, false); });
  QObject::connect(browseList, &QPushButton::clicked, &dialog, [&] {
    if (ChoosePilotList(&dialog) < 0) return;
    listFile->setText(PilotListFile());
    fill();
  });
  QObject::connect(browseFolder, &QPushButton::clicked, &dialog, [&] {
    // Starts in the pilot list folder while no track log folder is set.
    const std::string start = SettingText(Setting::CompDir).empty()
                                  ? SettingText(Setting::PilotListDir)
                                  : SettingText(Setting::CompDir);
    const QString chosen =
        QFileDialog::getExistingDirectory(&dialog, T("Get track log folder"), PathText(start));
    if (chosen.isEmpty()) return;
    // Stored at once, so the chosen folder remains even if the dialog is then cancelled.
    SetSettingText(Setting::CompDir, PathOf(chosen));
    folder->setText(chosen);
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The log is changed only after both IDs parse. The name is cut to 60 characters and stored as
  // UTF-16.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const std::optional<PilotIds> ids =
        IdFields(comp, civl, "Pilot parameter check", "Bad comp. pilot ID", "Bad CIVL pilot ID");
    if (!ids) return;
    log.competitionId = ids->competitionId;
    log.civlId = ids->civlId;
    log.pilotName = name->text().left(60).toStdU16String();
    dialog.accept();
  });
  return dialog.exec() == QDialog::Accepted;
}

std::optional<PilotIds> QtCompetitionDialogs::SelectUploadPilot() {
  QDialog dialog(fParent);
  dialog.setObjectName("SelectPilot");
  dialog.setWindowTitle(UnitTitle("Select pilot", CurrentTrackLog().description.makerName));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(
      T("Running in competition mode. Type your CIVL and/or pilot ID, or select from a list."),
      &dialog));
  auto* fileForm = new QFormLayout;
  auto* listFile = new QLabel(PilotListFile(), &dialog);
  auto* browse = new QPushButton(T("&Browse..."), &dialog);
  fileForm->addRow(T("Pilot list file"), listFile);
  fileForm->addRow(QString(), browse);
  layout->addLayout(fileForm);
  auto* listLabel = new QLabel(&dialog);
  auto* pilots = new QListWidget(&dialog);
  listLabel->setBuddy(pilots);
  layout->addWidget(listLabel);
  layout->addWidget(pilots);
  layout->addWidget(new QLabel(T("Pilot ID(s) to be uploaded as waypoint(s):"), &dialog));
  auto* idForm = new QFormLayout;
  auto* comp = new QLineEdit(&dialog);
  auto* civl = new QLineEdit(&dialog);
  auto* extra = new QCheckBox(T("-NNN"), &dialog);
  extra->setChecked(SettingNumber(Setting::CompWptNNN) != 0);
  idForm->addRow(T("C&OMPID"), comp);
  idForm->addRow(T("CI&VLID"), civl);
  idForm->addRow(QString(), extra);
  layout->addLayout(idForm);
  QDialogButtonBox* buttons = OkCancel(dialog, layout);

  const auto show = [&](int row) {
    const PilotList& list = CurrentPilotList();
    if (row < 0 || row >= static_cast<int>(list.size())) return;
    comp->setText(NumberText(list[static_cast<std::size_t>(row)].competitionId));
    civl->setText(NumberText(list[static_cast<std::size_t>(row)].civlId));
  };
  // Unlike SelectPilot, this always selects row 0 and copies its IDs into the fields. The count is
  // shown in the label only when the list is not empty.
  const auto fill = [&] {
    const PilotList& list = ListPilots(pilots);
    listLabel->setText(
        list.empty()
            ? T("&Select pilot from list")
            : T("&Select pilot from list (%d pilots)").replace("%d", QString::number(list.size())));
    if (list.empty()) return;
    pilots->setCurrentRow(0);
    show(0);
  };
  fill();
  QObject::connect(pilots, &QListWidget::itemClicked, &dialog, [&] { show(pilots->currentRow()); });
  QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
    if (ChoosePilotList(&dialog) < 0) return;
    listFile->setText(PilotListFile());
    fill();
  });
  // Filled only by the OK handler and returned only when the dialog was accepted.
  PilotIds ids;
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const std::optional<PilotIds> typed =
        IdFields(comp, civl, "Check ID", "Bad comp. ID", "Bad CIVL ID");
    if (!typed) return;
    // Both fields empty gives -1 for both IDs. The user is asked, and any answer but Yes keeps the
    // dialog open.
    if (typed->competitionId < 0 && typed->civlId < 0 &&
        ShowYesNoBox("Check ID", "Both IDs missing, continue ?") != platform::mbYes)
      return;
    ids = *typed;
    // The typed IDs are written into the highlighted pilot's record in the shared list, and that
    // pilot's name becomes SelectedPilotName. With an empty list only the returned IDs are set.
    PilotList& list = CurrentPilotList();
    const int row = pilots->currentRow();
    if (row >= 0 && row < static_cast<int>(list.size())) {
      PilotRecord& pilot = list[static_cast<std::size_t>(row)];
      pilot.competitionId = ids.competitionId;
      pilot.civlId = ids.civlId;
      SelectedPilotName() = pilot.name;
    }
    SetSettingNumber(Setting::CompWptNNN, extra->isChecked() ? 1 : 0);
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return ids;
}

// Shows the IDs (blank for negative ones), the log's pilot name and the product name, and gives
// true only for OK.
bool QtCompetitionDialogs::ConfirmPilotIdUpload(const TrackLog& log, const PilotIds& ids) {
  QDialog dialog(fParent);
  dialog.setObjectName("NoPilotId");
  dialog.setWindowTitle(T("No pilot ID"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(T("The GPS did not contain any COMPID or CIVLID."), &dialog));
  layout->addWidget(new QLabel(T("Do you want to upload the following ID(s) ?"), &dialog));
  auto* form = new QFormLayout;
  form->addRow(T("COMPID:"), new QLabel(NumberText(ids.competitionId), &dialog));
  form->addRow(T("CIVLID:"), new QLabel(NumberText(ids.civlId), &dialog));
  form->addRow(T("Pilot name:"), new QLabel(QString::fromStdU16String(log.pilotName), &dialog));
  form->addRow(T("Product:"), new QLabel(Shown(log.description.displayName), &dialog));
  layout->addLayout(form);
  QDialogButtonBox* buttons = OkCancel(dialog, layout);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return dialog.exec() == QDialog::Accepted;
}
