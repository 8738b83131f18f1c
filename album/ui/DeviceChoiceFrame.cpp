#include "album/ui/DeviceChoiceFrame.h"

#include "album/devicelink/NavdropLink.h"
#include "album/locale/Localization.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("GPSDownload"), QLatin1String(item), QString::fromUtf8(text));
}

}  // namespace

TDeviceChoiceFrame::TDeviceChoiceFrame(TDeviceUse use, QWidget* parent)
    : QWidget(parent),
      fUse(use),
      fAbilities(NavdropAbilities(NavdropProgram())),
      fDevices(GpsDevices(fAbilities)),
      fPorts(ComPorts()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  gbDeviceType =
      new QGroupBox(T("DeviceType", "Select type of GPS devive connected to your computer:"), this);
  gbDeviceType->setObjectName(QStringLiteral("gbDeviceType"));
  auto* grid = new QGridLayout(gbDeviceType);
  DeviceGroup = new QButtonGroup(this);
  const int rows = int(fDevices.size() + 1) / 2;
  for (int i = 0; i < int(fDevices.size()); ++i) {
    auto* b = new QRadioButton(fDevices[i].displayName);
    DeviceGroup->addButton(b, i);
    grid->addWidget(b, i % rows, i / rows);
  }
  layout->addWidget(gbDeviceType);

  gbDevice = new QGroupBox(T("HowToConnectDevice", "How do you connect your GPS device:"), this);
  gbDevice->setObjectName(QStringLiteral("gbDevice"));
  auto* connection = new QGridLayout(gbDevice);
  rbAutoDetect = new QRadioButton(T("AutoDetect", "Automatically detect"));
  rbUSBPort = new QRadioButton(T("USBPort", "Connected to USB port"));
  rbComPort = new QRadioButton(T("COMPort", "Connected to COM port"));
  rbAutoDetect->setChecked(true);
  ComPort = new QComboBox;
  for (const TComPort& p : fPorts)
    ComPort->addItem(p.Text() + QStringLiteral("  ") + p.device, p.number);
  BaudRateL = new QLabel(T("BaudRateText", "Baud rate:"));
  BaudRate = new QComboBox;
  for (int rate : BaudRates())
    BaudRate->addItem(QString::number(rate), rate);
  BaudRate->setCurrentIndex(2);
  connection->addWidget(rbAutoDetect, 0, 0, 1, 2);
  connection->addWidget(rbUSBPort, 1, 0, 1, 2);
  connection->addWidget(rbComPort, 2, 0);
  connection->addWidget(ComPort, 2, 1);
  connection->addWidget(BaudRateL, 3, 0);
  connection->addWidget(BaudRate, 3, 1);
  layout->addWidget(gbDevice);
  if (fPorts.isEmpty()) {
    rbComPort->setEnabled(false);
    ComPort->setEnabled(false);
  }

  connect(DeviceGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) DeviceChanged();
  });
  for (QRadioButton* b : {rbAutoDetect, rbUSBPort, rbComPort})
    connect(b, &QRadioButton::toggled, this, [this] { ConnectionChanged(); });
  SetUse(use);
  SetDevice(0);
  DeviceChanged();
}

void TDeviceChoiceFrame::SetUse(TDeviceUse use) {
  fUse = use;
  for (int i = 0; i < int(fDevices.size()); ++i)
    DeviceGroup->button(i)->setEnabled(DeviceOffered(i, use, fAbilities));
  if (!DeviceGroup->checkedButton() || !DeviceGroup->checkedButton()->isEnabled()) SetDevice(0);
}

int TDeviceChoiceFrame::Device() const {
  return std::max(0, DeviceGroup->checkedId());
}

void TDeviceChoiceFrame::SetDevice(int device) {
  QAbstractButton* b = DeviceGroup->button(device);
  if (!b || !b->isEnabled()) b = DeviceGroup->button(0);
  b->setChecked(true);
}

TConnectionChoice TDeviceChoiceFrame::Connection() const {
  if (rbUSBPort->isChecked()) return ccUsb;
  if (rbComPort->isChecked()) return ccComPort;
  return ccAutoDetect;
}

int TDeviceChoiceFrame::Baud() const {
  return BaudRate->currentData().toInt();
}

QList<int> TDeviceChoiceFrame::Ports() const {
  return PortsToCheck(Connection(), ComPort->currentData().toInt(), fPorts);
}

void TDeviceChoiceFrame::Load(const TDeviceSettings& s) {
  SetDevice(s.device);
  BaudRate->setCurrentIndex(s.baudIndex);
  if (s.port == kUsbPort && rbUSBPort->isEnabled()) {
    rbUSBPort->setChecked(true);
  } else if (s.port != kUnknownPort && !fPorts.isEmpty()) {
    rbComPort->setChecked(true);
    const int at = ComPort->findData(s.port);
    ComPort->setCurrentIndex(at < 0 ? 0 : at);
  } else {
    rbAutoDetect->setChecked(true);
  }
  ConnectionChanged();
}

void TDeviceChoiceFrame::Store(TDeviceSettings& s) const {
  s.device = Device();
  s.baudIndex = BaudRate->currentIndex();
}

void TDeviceChoiceFrame::DeviceChanged() {
  const int device = Device();
  const bool magellan = device == kMagellanDevice;
  BaudRateL->setVisible(magellan);
  BaudRate->setVisible(magellan);
  const bool usb = fDevices.value(device).usb;
  rbUSBPort->setEnabled(usb);
  if (!usb && rbUSBPort->isChecked()) {
    if (rbComPort->isEnabled())
      rbComPort->setChecked(true);
    else
      rbAutoDetect->setChecked(true);
  }
  ConnectionChanged();
  if (OnDeviceChanged) OnDeviceChanged();
}

void TDeviceChoiceFrame::ConnectionChanged() {
  ComPort->setEnabled(rbComPort->isChecked() && !fPorts.isEmpty());
}
