#pragma once
// The picture information dialog: the picture's EXIF data on one tab, its GPS position on the
// other, where the user may type, change or clear it and save it into the picture.

#include <QDialog>

class QPushButton;
class QTabWidget;
class QTreeWidget;
class TfrmCoords;

class TImageInfoDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TImageInfoDlg(QWidget* parent = nullptr);

  // Reads a picture with its information text into the two tabs; the save button is disabled
  // until a coordinate changes.
  void Load(const QString& path);
  // Save: stays open when the coordinates do not convert; otherwise, when they changed, writes
  // the position (both coordinates known) or removes it (a field empty), deletes
  // <picture>_original, and closes. A write that fails is reported and keeps the dialog open.
  void accept() override;

  QTabWidget* Tabs;
  QTreeWidget* ExifTree;
  TfrmCoords* Coords;
  QPushButton* SaveButton;

 private:
  QString fPath;
};

// Shows the dialog for one picture; gives whether the picture was changed (the caller then
// reloads its thumbnail and places the record's pictures again).
bool ShowImageInfo(QWidget* parent, const QString& path);
