#pragma once
// The pictures of a record in the record editor: a list of picture files (captioned with their
// file names) with "Add", "Edit Info" and "Delete". Added pictures are copied into the
// project's "Pictures" folder at once; a deleted picture of that folder is only noted, and its
// file goes when the editor is closed with OK (DeleteNotedFiles), so Cancel loses nothing.

#include <QStringList>
#include <QWidget>

#include <functional>

class QListWidget;
class QPushButton;

class TPictureSelector : public QWidget {
  Q_OBJECT
 public:
  explicit TPictureSelector(const QString& projectFolder, QWidget* parent = nullptr);

  // The list from a picture list value; entries are found as the project finds them.
  void SetValue(const QString& value);
  // The picture list value: the project's pictures by file name, others by full path, each
  // followed by ";".
  QString Value() const;
  QStringList Paths() const;

  void AddCommand();
  void DeleteCommand();
  // Deletes the files of the pictures deleted from the list that lie in the project's
  // "Pictures" folder (and are not in the list again).
  void DeleteNotedFiles();
  const QStringList& NotedDeletes() const { return fNotedDeletes; }

  QListWidget* List() const { return fList; }
  QPushButton* AddButton() const { return fAdd; }
  QPushButton* EditInfoButton() const { return fEditInfo; }
  QPushButton* DeleteButton() const { return fDelete; }

  // Picks the files to add; tests replace it (default: a file dialog for several files).
  std::function<QStringList()> ChooseFiles;
  // Called after every change of the list.
  std::function<void()> Changed;
  // "Edit Info" of the selected picture's path (the picture information dialog).
  std::function<void(const QString&)> EditInfo;

 private:
  void AddItem(const QString& path);
  void UpdateButtons();
  void NotifyChanged();

  QString fProjectFolder;
  QListWidget* fList;
  QPushButton* fAdd;
  QPushButton* fEditInfo;
  QPushButton* fDelete;
  QStringList fNotedDeletes;
};
