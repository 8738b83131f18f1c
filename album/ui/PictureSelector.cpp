#include "album/ui/PictureSelector.h"

#include "album/locale/Localization.h"
#include "album/pictures/PictureExif.h"
#include "album/project/ProjectPaths.h"
#include "album/project/ProjectPictures.h"
#include "album/project/RecordValues.h"
#include "album/ui/ProgressWindow.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString M(const char* item, const char* text) {
  return Tr(QStringLiteral("Main"), QLatin1String(item), QString::fromUtf8(text));
}

constexpr int kPathRole = Qt::UserRole;

}  // namespace

TPictureSelector::TPictureSelector(const QString& projectFolder, QWidget* parent)
    : QWidget(parent),
      fProjectFolder(projectFolder),
      fList(new QListWidget),
      fAdd(new QPushButton(M("RecordEditor.AddPicture", "Add"))),
      fEditInfo(new QPushButton(M("RecordEditor.EditPictureInfo", "Edit Info"))),
      fDelete(new QPushButton(M("RecordEditor.DeletePicture", "Delete"))) {
  fList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {fAdd, fEditInfo, fDelete})
    buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fList, 1);
  layout->addLayout(buttons);
  connect(fList, &QListWidget::itemSelectionChanged, this, &TPictureSelector::UpdateButtons);
  connect(fAdd, &QPushButton::clicked, this, &TPictureSelector::AddCommand);
  connect(fDelete, &QPushButton::clicked, this, &TPictureSelector::DeleteCommand);
  connect(fEditInfo, &QPushButton::clicked, this, [this] {
    QListWidgetItem* item = fList->currentItem();
    if (item && EditInfo) EditInfo(item->data(kPathRole).toString());
  });
  UpdateButtons();
}

void TPictureSelector::AddItem(const QString& path) {
  auto* item = new QListWidgetItem(QFileInfo(path).fileName(), fList);
  item->setData(kPathRole, path);
}

void TPictureSelector::SetValue(const QString& value) {
  fList->clear();
  for (const QString& entry : PictureListEntries(value)) {
    const QString found = project::FindPicture(entry, fProjectFolder);
    AddItem(found.isEmpty() ? entry : found);
  }
  UpdateButtons();
  NotifyChanged();
}

QStringList TPictureSelector::Paths() const {
  QStringList out;
  for (int i = 0; i < fList->count(); ++i)
    out << fList->item(i)->data(kPathRole).toString();
  return out;
}

QString TPictureSelector::Value() const {
  return PictureListValue(Paths(), fProjectFolder);
}

void TPictureSelector::AddCommand() {
  const QStringList files =
      ChooseFiles ? ChooseFiles()
                  : QFileDialog::getOpenFileNames(
                        this, QString(), QString(),
                        QStringLiteral("Image files (*.jpg *.tif *.jpeg *.gif *.bmp);;"
                                       "All Files (*)"));
  if (files.isEmpty()) return;
  const bool wasEmpty = fList->count() == 0;
  const QString folder = project::PicturesPath(fProjectFolder);
  QDir().mkpath(folder);
  pictures::TExifCaptureTime captureTime;
  TProgressWindow progress(this);
  for (int i = 0; i < files.size(); ++i) {
    const QString& source = files[i];
    progress.Start(QStringLiteral("Reading ") + QFileInfo(source).fileName(), int(files.size()));
    progress.Position(i);
    const QString target = folder + project::PictureCopyName(source, folder, captureTime);
    if (!QFile::copy(source, target)) {
      progress.Finish();
      platform::AppMessageBox().ShowMessage(
          FillIn(M("RecordEditor.ErrorCopyPicture", "Can't copy picture file \"%s\" to \"%s\"."),
                 {source, target}),
          platform::MsgIcon::Error, platform::mbOK);
      break;
    }
    // A picture deleted and added again stays.
    fNotedDeletes.removeAll(target);
    AddItem(target);
  }
  progress.Finish();
  if (wasEmpty && fList->count() > 0) fList->setCurrentRow(0);
  UpdateButtons();
  NotifyChanged();
}

void TPictureSelector::DeleteCommand() {
  const QList<QListWidgetItem*> selected = fList->selectedItems();
  if (selected.isEmpty()) return;
  const QString question = selected.size() == 1
                               ? FillIn(M("RecordEditor.ConfirmDeletePicture",
                                          "Are you sure you want to delete picture \"%s\" ?"),
                                        {selected[0]->text()})
                               : M("RecordEditor.ConfirmDeletePictures",
                                   "Are you sure you want to delete selected pictures ?");
  if (platform::AppMessageBox().ShowMessage(question, platform::MsgIcon::Warning,
                                            platform::mbYes | platform::mbNo) != platform::mbYes)
    return;
  const int row = fList->row(selected[0]);
  for (QListWidgetItem* item : selected) {
    const QString path = item->data(kPathRole).toString();
    if (IsProjectPicture(path, fProjectFolder) && !fNotedDeletes.contains(path))
      fNotedDeletes << path;
    delete item;
  }
  if (fList->count() > 0) {
    // One deleted: the next item, else the previous one; several: the first.
    const int next = selected.size() == 1 ? std::min(row, fList->count() - 1) : 0;
    fList->setCurrentRow(next);
    fList->setFocus();
  }
  UpdateButtons();
  NotifyChanged();
}

void TPictureSelector::DeleteNotedFiles() {
  const QStringList kept = Paths();
  for (const QString& path : fNotedDeletes)
    if (!kept.contains(path) && IsProjectPicture(path, fProjectFolder)) QFile::remove(path);
  fNotedDeletes.clear();
}

void TPictureSelector::UpdateButtons() {
  const bool any = !fList->selectedItems().isEmpty();
  fEditInfo->setEnabled(any);
  fDelete->setEnabled(any);
}

void TPictureSelector::NotifyChanged() {
  if (Changed) Changed();
}
