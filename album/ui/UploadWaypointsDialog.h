#pragma once
// Sends waypoints of the album to a GPS unit: the unit and its connection are chosen, OK runs
// the upload port after port (GPSBabel for Magellan units, Navdrop for the others) and the
// dialog closes by itself once a unit took the waypoints; otherwise the log says why not.

#include "album/devicelink/DeviceTransfer.h"
#include "album/track/WayPoints.h"

#include <QDialog>

class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TDeviceChoiceFrame;

class TUploadWaypointsDlg : public QDialog, public ITransferView {
  Q_OBJECT
 public:
  explicit TUploadWaypointsDlg(QWidget* parent = nullptr);
  ~TUploadWaypointsDlg() override;

  // Filled by the caller before the dialog opens.
  TGPSWayPointList WPListToUpload;
  // Opens the dialog (modal) on copies of waypoints; true when a unit took them.
  static bool SendWaypoints(const TGPSWayPointList& waypoints, QWidget* parent);

  void OkBtnClick();
  bool UploadIsActive() const { return fUploadIsActive; }

  void Log(const QString& line) override;
  void ClearProgress() override;
  void ShowProgress(int total, int current) override;

  TDeviceChoiceFrame* Choice;
  QGroupBox* gbStatus;
  QProgressBar* Progress;
  QPlainTextEdit* ConnectionLog;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool fUploadIsActive = false;
};
