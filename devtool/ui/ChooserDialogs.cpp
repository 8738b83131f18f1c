/*
 * Builds the Qt dialogs behind the choosers. QtSplitLogChooser and ChooseInstrumentTracks share
 * ChooseRows, a multi-select list that returns every selected row. QtTrackListChooser builds its
 * own single-select list and returns one row. All three use AddList, a monospaced list whose first
 * line starts selected and current. Each dialog lives on the stack and runs modally with exec; its
 * widgets are parented to it and deleted with it.
 */
#include "devtool/ui/ChooserDialogs.h"

#include "devtool/ui/QtDriverUi.h"
#include "devtool/ui/UiText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QListWidget* AddList(QDialog& dialog, QVBoxLayout* layout, const std::vector<std::string>& lines,
                     QAbstractItemView::SelectionMode mode) {
  // Parented to the dialog, so it is deleted with it and needs no delete here.
  auto* list = new QListWidget(&dialog);
  list->setObjectName("lines");
  list->setSelectionMode(mode);
  QFont font = list->font();
  // A fixed-width font keeps the columns of the lines aligned, such as the split lines' date, time
  // and duration.
  font.setFamily("Monospace");
  font.setStyleHint(QFont::TypeWriter);
  list->setFont(font);
  for (const std::string& line : lines)
    list->addItem(Shown(line));
  // The first line starts selected, so pressing OK at once chooses it.
  if (list->count() > 0) list->item(0)->setSelected(true);
  list->setCurrentRow(0);
  layout->addWidget(list);
  return list;
}

// A dialog of labels over a list of lines of which several may be chosen; OK with nothing
// selected does nothing. The rows chosen, or nothing on cancel.
std::optional<std::vector<int>> ChooseRows(QWidget* parent, const char* objectName,
                                           const QString& title, const QStringList& labels,
                                           const std::vector<std::string>& lines) {
  QDialog dialog(parent);
  dialog.setObjectName(objectName);
  dialog.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&dialog);
  for (const QString& label : labels)
    layout->addWidget(new QLabel(label, &dialog));
  QListWidget* list = AddList(dialog, layout, lines, QAbstractItemView::ExtendedSelection);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  // The lambda captures list and dialog by reference; both outlive exec, which blocks until the
  // dialog closes.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (!list->selectedItems().isEmpty()) dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.resize(420, 300);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<int> chosen;
  // Rows are gathered in list order, so the indices come out ascending whatever order they were
  // clicked in.
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) chosen.push_back(i);
  return chosen;
}

}  // namespace

std::optional<std::vector<int>> QtSplitLogChooser::ChooseParts(
    const std::string& caption, const std::vector<std::string>& lines) {
  return ChooseRows(fParent, "SplitLog", Shown(caption),
                    {T("The track contains several parts."), T("Select the part(s) to save.")},
                    lines);
}

std::optional<int> QtTrackListChooser::ChooseTrack(const std::vector<std::string>& lines) {
  QDialog dialog(fParent);
  dialog.setObjectName("TrackList");
  // The title is built from fPort and fMaker as set by SetTitleParts; an empty maker leaves out
  // the ", maker" part.
  QString title = T("Track List") + " (" + Shown(fPort);
  if (!fMaker.empty()) title += ", " + Shown(fMaker);
  dialog.setWindowTitle(title + ")");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(
      new QLabel(T("Multiple track selection is not available on all GPS types."), &dialog));
  QListWidget* list = AddList(dialog, layout, lines, QAbstractItemView::SingleSelection);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // The Cancel button's text is replaced with the one from T, which carries an accelerator.
  buttons->button(QDialogButtonBox::Cancel)->setText(T("&Cancel"));
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A double-click on a row also accepts the dialog.
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  dialog.resize(420, 300);
  // OK with nothing selected acts as Cancel.
  if (dialog.exec() != QDialog::Accepted || list->selectedItems().isEmpty()) return std::nullopt;
  // With single selection there is at most one selected item, and its row is the index into lines.
  return list->row(list->selectedItems().front());
}

std::optional<std::vector<int>> ChooseInstrumentTracks(QWidget* parent, const QString& title,
                                                       const std::vector<std::string>& lines) {
  return ChooseRows(parent, "InstrumentTracks", title, {T("Select the track(s) to read.")}, lines);
}
