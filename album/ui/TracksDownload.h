#pragma once
// The download wizard: page 1 chooses the unit, its connection, the agent and what to download
// and runs the transfer (connection log and progress bar); page 2 lists the trips found, cut
// from the track log, for the user to choose. The caller stores the chosen trips and the
// waypoints after the wizard closed with OK.

#include "album/devicelink/DeviceTransfer.h"
#include "album/track/GpsTrackList.h"
#include "album/track/WayPoints.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDeviceChoiceFrame;

class TTracksDownload : public QDialog, public ITransferView {
  Q_OBJECT
 public:
  // trackFolder: where the project's tracks are (names of new trips avoid its files).
  explicit TTracksDownload(const QString& trackFolder, QWidget* parent = nullptr);
  ~TTracksDownload() override;

  // Page 1: runs the download. Page 2: keeps the checked trips and closes with OK.
  void OkBtnClick();
  bool DownloadIsActive() const { return fDownloadIsActive; }

  // The trips of a GPX text, named and listed checked; the waypoints of a GPX text.
  void SetTrackData(const QByteArray& gpx);
  void SetWaypointsData(const QByteArray& gpx);
  void DownloadFinished();

  // ITransferView.
  void Log(const QString& line) override;
  void ClearProgress() override;
  void ShowProgress(int total, int current) override;

  TGpsTrackList& Tracks() { return fTracks; }
  TGPSWayPointList& Waypoints() { return fWaypoints; }

  TDeviceChoiceFrame* Choice;
  QGroupBox* gbDownloadAgent;
  QRadioButton* cbxGPSBabel;
  QRadioButton* cbxNavdrop;
  QGroupBox* WhatToDownload;
  QRadioButton* cbTracks;
  QRadioButton* cbWaypoints;
  QGroupBox* gbStatus;
  QLabel* LoadingDataProgressL;
  QProgressBar* LoadProgress;
  QPlainTextEdit* ConnectionLog;
  QStackedWidget* Pages;
  QLabel* FinishText;
  QCheckBox* cbSelectAll;
  QTreeWidget* TrackList;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void DeviceTypeChanged();
  void NeededThingsCheck();
  void UpdateFinishEnabled();

  QString fTrackFolder;
  TGpsTrackList fTracks;
  TGPSWayPointList fWaypoints;
  bool fDownloadIsActive = false;
};
