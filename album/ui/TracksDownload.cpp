#include "album/ui/TracksDownload.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/project/TrackCommands.h"
#include "album/track/GpxFile.h"
#include "album/ui/DeviceChoiceFrame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("GPSDownload"), QLatin1String(item), QString::fromUtf8(text));
}

}  // namespace

TTracksDownload::TTracksDownload(const QString& trackFolder, QWidget* parent)
    : QDialog(parent), fTrackFolder(trackFolder) {
  setObjectName(QStringLiteral("TTracksDownload"));
  setWindowTitle(T("MainCaption", "Download from GPS device"));
  auto* layout = new QVBoxLayout(this);
  Pages = new QStackedWidget(this);
  layout->addWidget(Pages);

  // Page 1.
  auto* ports = new QWidget;
  ports->setObjectName(QStringLiteral("TabPorts"));
  auto* p1 = new QVBoxLayout(ports);
  Choice = new TDeviceChoiceFrame(TDeviceUse::Tracks, ports);
  p1->addWidget(Choice);
  auto* row = new QHBoxLayout;
  gbDownloadAgent = new QGroupBox(T("DownloadAgent", "Download agent:"));
  auto* agents = new QVBoxLayout(gbDownloadAgent);
  cbxGPSBabel = new QRadioButton(QStringLiteral("GPSBabel"));
  cbxNavdrop = new QRadioButton(QStringLiteral("Navdrop"));
  agents->addWidget(cbxGPSBabel);
  agents->addWidget(cbxNavdrop);
  WhatToDownload = new QGroupBox(T("WhatYouNeedFromDevice", "What you need from GPS device:"));
  auto* what = new QVBoxLayout(WhatToDownload);
  cbTracks = new QRadioButton(T("NeedTracks", "Tracks"));
  cbWaypoints = new QRadioButton(T("NeedWaypoints", "Waypoints"));
  cbTracks->setChecked(true);
  what->addWidget(cbTracks);
  what->addWidget(cbWaypoints);
  row->addWidget(gbDownloadAgent);
  row->addWidget(WhatToDownload);
  p1->addLayout(row);
  gbStatus = new QGroupBox(T("ConnectionStatus", "Connection Status:"));
  auto* status = new QVBoxLayout(gbStatus);
  LoadingDataProgressL = new QLabel(T("LoadingData", "Loading data, please wait..."));
  LoadProgress = new QProgressBar;
  LoadProgress->setObjectName(QStringLiteral("LoadProgress"));
  ConnectionLog = new QPlainTextEdit;
  ConnectionLog->setReadOnly(true);
  ConnectionLog->setObjectName(QStringLiteral("ConnectionLog"));
  ConnectionLog->setMinimumHeight(90);
  status->addWidget(LoadingDataProgressL);
  status->addWidget(LoadProgress);
  status->addWidget(ConnectionLog);
  p1->addWidget(gbStatus);
  Pages->addWidget(ports);

  // Page 2.
  auto* tracks = new QWidget;
  tracks->setObjectName(QStringLiteral("TabTracks"));
  auto* p2 = new QVBoxLayout(tracks);
  FinishText = new QLabel(
      T("TracksWasDownloaded", "Tracks were downloaded. Check the tracks to add to the project:"));
  FinishText->setWordWrap(true);
  cbSelectAll = new QCheckBox(T("SelectAll", "Select All"));
  cbSelectAll->setChecked(true);
  TrackList = new QTreeWidget;
  TrackList->setObjectName(QStringLiteral("TrackList"));
  TrackList->setRootIsDecorated(false);
  TrackList->setHeaderLabels(
      {T("TrackList.Name", "Track name (Date based)"), T("TrackList.Length", "Length")});
  TrackList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  p2->addWidget(FinishText);
  p2->addWidget(cbSelectAll);
  p2->addWidget(TrackList);
  Pages->addWidget(tracks);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OkBtn = new QPushButton(T("NextButton", "&Next >>"));
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  CancelBtn = new QPushButton(T("CloseButton", "&Close"));
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  OkBtn->setDefault(true);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  connect(OkBtn, &QPushButton::clicked, this, &TTracksDownload::OkBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TTracksDownload::reject);
  connect(cbTracks, &QRadioButton::toggled, this, [this] { NeededThingsCheck(); });
  connect(TrackList, &QTreeWidget::itemChanged, this, [this] { UpdateFinishEnabled(); });
  connect(cbSelectAll, &QCheckBox::clicked, this, [this](bool on) {
    for (int i = 0; i < TrackList->topLevelItemCount(); ++i)
      TrackList->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    UpdateFinishEnabled();
  });
  Choice->OnDeviceChanged = [this] { DeviceTypeChanged(); };

  const TDeviceSettings settings = TDeviceSettings::Load();
  Choice->Load(settings);
  (settings.agent == daGPSBabel ? cbxGPSBabel : cbxNavdrop)->setChecked(true);
  DeviceTypeChanged();
  ClearProgress();
  LoadingDataProgressL->hide();
  resize(560, 620);
}

TTracksDownload::~TTracksDownload() {
  TDeviceSettings settings = TDeviceSettings::Load();
  Choice->Store(settings);
  settings.agent = cbxGPSBabel->isChecked() ? daGPSBabel : daNavdrop;
  settings.SaveChoice();
}

void TTracksDownload::DeviceTypeChanged() {
  const int device = Choice->Device();
  cbWaypoints->setEnabled(Choice->Devices().value(device).waypoints);
  if (!cbWaypoints->isEnabled()) cbTracks->setChecked(true);
  // GPSBabel talks to Garmin and Magellan units only.
  gbDownloadAgent->setEnabled(GpsBabelSpeaks(device));
  if (!GpsBabelSpeaks(device)) cbxNavdrop->setChecked(true);
}

void TTracksDownload::NeededThingsCheck() {
  Choice->SetUse(cbWaypoints->isChecked() ? TDeviceUse::Waypoints : TDeviceUse::Tracks);
}

void TTracksDownload::OkBtnClick() {
  if (fDownloadIsActive) return;
  if (Pages->currentIndex() == 1) {
    for (int i = TrackList->topLevelItemCount() - 1; i >= 0; --i)
      if (TrackList->topLevelItem(i)->checkState(0) != Qt::Checked) {
        delete TrackList->takeTopLevelItem(i);
        fTracks.Delete(i);
      }
    accept();
    return;
  }
  ConnectionLog->clear();
  fTracks.Clear();
  fWaypoints.Clear();
  TrackList->clear();
  TDownloadRequest request;
  request.device = Choice->Device();
  request.baud = Choice->Baud();
  request.agent =
      cbxGPSBabel->isChecked() && GpsBabelSpeaks(request.device) ? daGPSBabel : daNavdrop;
  request.ports = Choice->Ports();
  request.comPorts = Choice->ComPortList();
  request.tracks = cbTracks->isChecked();
  request.waypoints = cbWaypoints->isChecked();
  fDownloadIsActive = true;
  LoadingDataProgressL->show();
  for (QWidget* w :
       std::initializer_list<QWidget*>{Choice, gbDownloadAgent, WhatToDownload, OkBtn, CancelBtn})
    w->setEnabled(false);
  const TDownloadResult result = DownloadFromDevice(request, *this);
  if (result.Ok()) {
    if (request.tracks) SetTrackData(result.tracksGpx);
    if (request.waypoints) SetWaypointsData(result.waypointsGpx);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{Choice, WhatToDownload, OkBtn, CancelBtn})
    w->setEnabled(true);
  DeviceTypeChanged();  // the agent group as the unit allows
  DownloadFinished();
}

void TTracksDownload::SetTrackData(const QByteArray& gpx) {
  pugi::xml_document doc;
  QString error;
  if (!ParseGpxDocument(gpx, doc, &error)) {
    Log(T("Failed", "Failed") + QStringLiteral(": ") + error);
    return;
  }
  TGpsTrackList trips;
  try {
    SplitGPXIntoTracks(doc, trips);
  } catch (const std::exception& e) {
    Log(T("Failed", "Failed") + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    return;
  }
  tracks::NameDownloadedTracks(trips, fTrackFolder);
  fTracks = std::move(trips);
  TrackList->clear();
  for (const TGpsTrack& trip : fTracks) {
    auto* item = new QTreeWidgetItem(TrackList);
    item->setText(0, trip.Name);
    item->setText(1,
                  Options().FormatDistanceWithText(trip.ProjectedDistance, QStringLiteral("0.00")));
    item->setCheckState(0, Qt::Checked);
  }
  if (fTracks.IsEmpty()) Log(T("NoTracksFound", "The unit holds no track."));
}

void TTracksDownload::SetWaypointsData(const QByteArray& gpx) {
  pugi::xml_document doc;
  QString error;
  if (!ParseGpxDocument(gpx, doc, &error)) {
    Log(T("Failed", "Failed") + QStringLiteral(": ") + error);
    return;
  }
  TGPSWayPointList list;
  try {
    list.LoadFromXML(doc);
  } catch (const std::exception& e) {
    Log(T("Failed", "Failed") + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    return;
  }
  fWaypoints = std::move(list);
}

void TTracksDownload::DownloadFinished() {
  fDownloadIsActive = false;
  LoadingDataProgressL->hide();
  if (fTracks.IsEmpty()) {
    if (!fWaypoints.IsEmpty()) accept();
    return;  // the log says why
  }
  Pages->setCurrentIndex(1);
  OkBtn->setText(T("FinishButton", "Finish"));
  UpdateFinishEnabled();
}

void TTracksDownload::UpdateFinishEnabled() {
  if (Pages->currentIndex() != 1) return;
  bool any = false;
  for (int i = 0; i < TrackList->topLevelItemCount(); ++i)
    any = any || TrackList->topLevelItem(i)->checkState(0) == Qt::Checked;
  OkBtn->setEnabled(any);
}

void TTracksDownload::Log(const QString& line) {
  ConnectionLog->appendPlainText(line);
  ConnectionLog->verticalScrollBar()->setValue(ConnectionLog->verticalScrollBar()->maximum());
}

void TTracksDownload::ClearProgress() {
  LoadProgress->setRange(0, 100);
  LoadProgress->setValue(0);
}

void TTracksDownload::ShowProgress(int total, int current) {
  LoadProgress->setRange(0, std::max(1, total));
  LoadProgress->setValue(std::clamp(current, 0, std::max(1, total)));
}

void TTracksDownload::closeEvent(QCloseEvent* event) {
  if (fDownloadIsActive)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

void TTracksDownload::reject() {
  if (!fDownloadIsActive) QDialog::reject();
}
