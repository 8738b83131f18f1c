#pragma once
// The waypoint editor: a name, a comment and the position. OK is enabled exactly while the
// name, without surrounding blanks, is not empty; pressing it converts longitude, then
// latitude, and keeps the dialog open (after the conversion's message) when one does not.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TGpsWayPoint;
class TfrmCoords;

class TWaypointEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TWaypointEditor(QWidget* parent = nullptr);

  // Fills the fields from a waypoint (OK stays disabled until something changes).
  void SetWaypoint(const TGpsWayPoint& wp);
  // Writes the name and comment as typed, longitude, latitude and elevation into wp.
  void FillWaypoint(TGpsWayPoint& wp) const;

  void accept() override;

  QLineEdit* NameEdit;
  QPlainTextEdit* CommentEdit;
  TfrmCoords* Coords;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

 private:
  void Changed();
};
