#include "album/ui/UploadWaypointsDialog.h"

#include "album/locale/Localization.h"
#include "album/ui/DeviceChoiceFrame.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("GPSDownload"), QLatin1String(item), QString::fromUtf8(text));
}

}  // namespace

TUploadWaypointsDlg::TUploadWaypointsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TUploadWaypointsDlg"));
  setWindowTitle(T("UploadCaption", "Send waypoints to GPS device"));
  auto* layout = new QVBoxLayout(this);
  Choice = new TDeviceChoiceFrame(TDeviceUse::Upload, this);
  layout->addWidget(Choice);
  gbStatus = new QGroupBox(T("ConnectionStatus", "Connection Status:"));
  auto* status = new QVBoxLayout(gbStatus);
  Progress = new QProgressBar;
  Progress->setObjectName(QStringLiteral("Progress"));
  ConnectionLog = new QPlainTextEdit;
  ConnectionLog->setObjectName(QStringLiteral("ConnectionLog"));
  ConnectionLog->setReadOnly(true);
  status->addWidget(Progress);
  status->addWidget(ConnectionLog);
  layout->addWidget(gbStatus);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OkBtn = new QPushButton(
      Tr(QStringLiteral("DialogButtons"), QStringLiteral("OK_Button"), QStringLiteral("&OK")));
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  CancelBtn = new QPushButton(Tr(QStringLiteral("DialogButtons"), QStringLiteral("Cancel_Button"),
                                 QStringLiteral("&Cancel")));
  OkBtn->setDefault(true);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  connect(OkBtn, &QPushButton::clicked, this, &TUploadWaypointsDlg::OkBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TUploadWaypointsDlg::reject);

  TDeviceSettings settings = TDeviceSettings::Load();
  Choice->Load(settings);
  ClearProgress();
  resize(520, 520);
}

TUploadWaypointsDlg::~TUploadWaypointsDlg() {
  TDeviceSettings settings = TDeviceSettings::Load();
  Choice->Store(settings);
  settings.SaveChoice();
}

bool TUploadWaypointsDlg::SendWaypoints(const TGPSWayPointList& waypoints, QWidget* parent) {
  TUploadWaypointsDlg dialog(parent);
  for (const TGpsWayPoint& wp : waypoints) {
    auto copy = std::make_unique<TGpsWayPoint>();
    copy->Assign(wp);
    dialog.WPListToUpload.Add(std::move(copy));
  }
  return dialog.exec() == QDialog::Accepted;
}

void TUploadWaypointsDlg::OkBtnClick() {
  if (fUploadIsActive) return;
  ConnectionLog->clear();
  TTransferRequest request;
  request.device = Choice->Device();
  request.baud = Choice->Baud();
  request.agent = request.device == kMagellanDevice ? daGPSBabel : daNavdrop;
  request.ports = Choice->Ports();
  request.comPorts = Choice->ComPortList();
  fUploadIsActive = true;
  for (QWidget* w : std::initializer_list<QWidget*>{Choice, OkBtn, CancelBtn})
    w->setEnabled(false);
  const int port = UploadWaypointsToDevice(request, WPListToUpload, *this);
  fUploadIsActive = false;
  for (QWidget* w : std::initializer_list<QWidget*>{Choice, OkBtn, CancelBtn})
    w->setEnabled(true);
  if (port >= 0) accept();
}

void TUploadWaypointsDlg::Log(const QString& line) {
  ConnectionLog->appendPlainText(line);
  ConnectionLog->verticalScrollBar()->setValue(ConnectionLog->verticalScrollBar()->maximum());
}

void TUploadWaypointsDlg::ClearProgress() {
  Progress->setRange(0, 100);
  Progress->setValue(0);
}

void TUploadWaypointsDlg::ShowProgress(int total, int current) {
  Progress->setRange(0, std::max(1, total));
  Progress->setValue(std::clamp(current, 0, std::max(1, total)));
}

void TUploadWaypointsDlg::closeEvent(QCloseEvent* event) {
  if (fUploadIsActive)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

void TUploadWaypointsDlg::reject() {
  if (!fUploadIsActive) QDialog::reject();
}
