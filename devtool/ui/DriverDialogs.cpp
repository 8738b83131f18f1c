/*
 * Implements the driver's prompts in Qt: open and save file choosers, the IGC pilot forms, an
 * append-or-overwrite question for an existing file and the new-track-log choice. Each prompt is
 * modal. Backing out gives nullopt or Cancel; otherwise the values are read from the widgets after
 * exec() returns. Paths come back through PathOf and texts through Typed.
 */
#include "devtool/ui/DriverDialogs.h"

#include "devtool/ui/UiText.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An empty folder stays an empty QString, so the file dialog falls back to its own default start
// folder.
QString Folder(const std::string& folder) {
  return folder.empty() ? QString() : PathText(folder);
}

// The pilot texts of an IGC file as a form; gives the line edits in field order.
std::vector<QLineEdit*> PilotForm(QDialog& dialog, QFormLayout* form, const IgcPilotValues& v) {
  std::vector<QLineEdit*> edits;
  const std::pair<const char*, const std::string*> fields[] = {{"&Pilot", &v.pilot},
                                                               {"Glider &type", &v.gliderType},
                                                               {"Glider &ID", &v.gliderId},
                                                               {"&Site", &v.site},
                                                               {"&Class", &v.competitionClass}};
  for (const auto& [label, text] : fields) {
    auto* edit = new QLineEdit(Shown(*text), &dialog);
    edit->setMaxLength(80);
    form->addRow(T(label), edit);
    edits.push_back(edit);
  }
  return edits;
}

IgcPilotValues PilotValues(const std::vector<QLineEdit*>& e) {
  return {Typed(e[0]->text()), Typed(e[1]->text()), Typed(e[2]->text()), Typed(e[3]->text()),
          Typed(e[4]->text())};
}

// Unlike a bare button box, this one is already wired to accept and reject, so the callers just
// read the widgets after exec().
QDialogButtonBox* OkCancel(QDialog& dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

std::optional<std::string> QtDriverDialogs::AskOpenFile(const std::string& title,
                                                        const std::string& filter,
                                                        const std::string& folder) {
  const QString path =
      QFileDialog::getOpenFileName(fParent, T(title), Folder(folder), Shown(filter));
  if (path.isEmpty()) return std::nullopt;
  return PathOf(path);
}

std::optional<std::string> QtDriverDialogs::AskSaveFile(const std::string& title,
                                                        const std::string& filter,
                                                        const std::string& folder,
                                                        const std::string& proposedName) {
  QString start = Folder(folder);
  // The proposed name is joined onto the folder with '/': folder "C:/logs" and name "a.igc" give
  // "C:/logs/a.igc". With no folder, the start is just the name.
  if (!proposedName.empty())
    start = (start.isEmpty() ? QString() : QString(start + "/")) + PathText(proposedName);
  const QString path = QFileDialog::getSaveFileName(fParent, T(title), start, Shown(filter));
  if (path.isEmpty()) return std::nullopt;
  return PathOf(path);
}

std::optional<IKmlSaveDialogs::Choice> QtDriverDialogs::AskSaveFile(
    const std::string& title, const std::vector<std::string>& filters, const std::string& folder,
    const std::string& proposedName) {
  QStringList list;
  for (const std::string& f : filters)
    list << Shown(f);
  QString start = Folder(folder);
  if (!proposedName.empty())
    start = (start.isEmpty() ? QString() : QString(start + "/")) + PathText(proposedName);
  // Preselects the first filter. The chosen filter's position in the list is returned, which is -1
  // when it is not found, as with an empty list.
  QString selected = list.isEmpty() ? QString() : list.front();
  const QString path =
      QFileDialog::getSaveFileName(fParent, T(title), start, list.join(";;"), &selected);
  if (path.isEmpty()) return std::nullopt;
  return Choice{PathOf(path), static_cast<int>(list.indexOf(selected))};
}

std::optional<IgcPilotValues> QtDriverDialogs::AskInstrumentValues(const IgcPilotValues& found) {
  QDialog dialog(fParent);
  dialog.setWindowTitle(T("Save IGC file from instrument"));
  auto* form = new QFormLayout(&dialog);
  const std::vector<QLineEdit*> edits = PilotForm(dialog, form, found);
  form->addRow(OkCancel(dialog));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return PilotValues(edits);
}

std::optional<IgcSaveValues> QtDriverDialogs::AskSaveValues(const IgcSaveValues& preset) {
  QDialog dialog(fParent);
  dialog.setObjectName("SaveIgc");
  dialog.setWindowTitle(T("Save IGC file"));
  auto* form = new QFormLayout(&dialog);
  const std::vector<QLineEdit*> edits = PilotForm(dialog, form, preset.texts);
  auto* enl = new QCheckBox(T("Add ENL from trk depth"), &dialog);
  enl->setChecked(preset.addEnl);
  form->addRow(enl);
  form->addRow(OkCancel(dialog));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return IgcSaveValues{PilotValues(edits), enl->isChecked()};
}

IKmlSaveDialogs::Existing QtDriverDialogs::AskExisting(const std::string& path) {
  // The question box lists the existing file's path.
  QMessageBox box(QMessageBox::Question, T("File already exists"), PathText(path),
                  QMessageBox::NoButton, fParent);
  QPushButton* append = box.addButton(T("&Append"), QMessageBox::AcceptRole);
  QPushButton* overwrite = box.addButton(T("&Overwrite"), QMessageBox::DestructiveRole);
  box.addButton(T("&Cancel"), QMessageBox::RejectRole);
  box.exec();
  // Closing the box without a choice matches neither button, so it gives Cancel.
  if (box.clickedButton() == append) return Existing::Append;
  if (box.clickedButton() == overwrite) return Existing::Overwrite;
  return Existing::Cancel;
}

IDriverDialogs::NewLog QtDriverDialogs::AskNewTrackLog(const TrackLogSpan& current,
                                                       const TrackLogSpan& incoming) {
  QDialog dialog(fParent);
  dialog.setObjectName("NewTrackLog");
  dialog.setWindowTitle(T("New Track Log"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(T("Start"), &dialog), 0, 1);
  grid->addWidget(new QLabel(T("End"), &dialog), 0, 2);
  grid->addWidget(new QLabel(T("Duration"), &dialog), 0, 3);
  const std::pair<const char*, const TrackLogSpan*> rows[] = {{"Current:", &current},
                                                              {"New:", &incoming}};
  int row = 1;
  for (const auto& [label, span] : rows) {
    grid->addWidget(new QLabel(T(label), &dialog), row, 0);
    grid->addWidget(new QLabel(Shown(span->start), &dialog), row, 1);
    grid->addWidget(new QLabel(Shown(span->end), &dialog), row, 2);
    grid->addWidget(new QLabel(Shown(span->duration), &dialog), row, 3);
    ++row;
  }
  layout->addLayout(grid);
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* overwrite = buttons->addButton(T("&Overwrite"), QDialogButtonBox::AcceptRole);
  QPushButton* append = buttons->addButton(T("&Append"), QDialogButtonBox::AcceptRole);
  buttons->addButton(T("&Cancel"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  // Stays Cancel unless Overwrite or Append is clicked. Both buttons have AcceptRole, but the
  // box's accepted signal is not connected, so only their own handlers set the choice and close
  // the dialog.
  NewLog choice = NewLog::Cancel;
  QObject::connect(overwrite, &QPushButton::clicked, &dialog, [&] {
    choice = NewLog::Overwrite;
    dialog.accept();
  });
  QObject::connect(append, &QPushButton::clicked, &dialog, [&] {
    choice = NewLog::Append;
    dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.exec();
  return choice;
}
