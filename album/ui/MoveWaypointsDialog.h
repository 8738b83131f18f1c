#pragma once
// "Move to...": picks one of the waypoint folders (double-click or OK).

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class TMoveWPToDlg : public QDialog {
  Q_OBJECT
 public:
  // folders: the folder names, in the order of the folders.
  explicit TMoveWPToDlg(const QStringList& folders, QWidget* parent = nullptr);
  // The folder chosen, -1 when none.
  int Folder() const;

  QListWidget* FolderList;
  QPushButton* OkBtn;
};
