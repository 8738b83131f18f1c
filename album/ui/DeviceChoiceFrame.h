#pragma once
// The part the download wizard and the waypoint upload share: the kind of unit and how it is
// connected (automatic detection, USB or a COM port, and the baud rate of Magellan units).

#include "album/devicelink/DeviceConnection.h"
#include "album/devicelink/GpsDevices.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

class TDeviceChoiceFrame : public QWidget {
  Q_OBJECT
 public:
  TDeviceChoiceFrame(TDeviceUse use, QWidget* parent = nullptr);

  // Offers the units that serve use (an entry no longer offered falls back to Garmin).
  void SetUse(TDeviceUse use);
  int Device() const;
  void SetDevice(int device);
  TConnectionChoice Connection() const;
  int Baud() const;
  // The ports to try, in order.
  QList<int> Ports() const;
  const QList<TComPort>& ComPortList() const { return fPorts; }
  const QList<TGpsDevice>& Devices() const { return fDevices; }
  // From and into the remembered choice (port, device, baud).
  void Load(const TDeviceSettings& settings);
  void Store(TDeviceSettings& settings) const;

  std::function<void()> OnDeviceChanged;

  QGroupBox* gbDeviceType;
  QButtonGroup* DeviceGroup;
  QGroupBox* gbDevice;
  QRadioButton* rbAutoDetect;
  QRadioButton* rbUSBPort;
  QRadioButton* rbComPort;
  QComboBox* ComPort;
  QLabel* BaudRateL;
  QComboBox* BaudRate;

 private:
  void DeviceChanged();
  void ConnectionChanged();

  TDeviceUse fUse;
  TNavdropAbilities fAbilities;
  QList<TGpsDevice> fDevices;
  QList<TComPort> fPorts;
};
