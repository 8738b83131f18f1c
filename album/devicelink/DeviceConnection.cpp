#include "album/devicelink/DeviceConnection.h"

#include "platform/SerialPorts.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString& PortRoot() {
  static QString root;
  return root;
}

platform::SettingsStore Store() {
  return platform::SettingsStore(QStringLiteral("Odyssa"));
}

int Bounded(qint64 value, int low, int high, int fallback) {
  return value < low || value > high ? fallback : int(value);
}

}  // namespace

QList<TComPort> ComPorts() {
  const std::string root = PortRoot().isEmpty() ? std::string("/") : PortRoot().toStdString();
  QList<TComPort> ports;
  int number = 0;
  for (const std::string& device : platform::ListSerialPorts(root)) {
    if (++number >= kUsbPort) break;
    ports.append({number, QString::fromStdString(device)});
  }
  return ports;
}

void SetSerialPortRoot(const QString& root) {
  PortRoot() = root;
}

QList<int> PortsToCheck(TConnectionChoice choice, int selectedPort, const QList<TComPort>& ports) {
  QList<int> out;
  switch (choice) {
    case ccUsb:
      return {kUsbPort};
    case ccComPort:
      if (selectedPort > 0 && selectedPort < kUsbPort) out.append(selectedPort);
      return out;
    case ccAutoDetect:
      out.append(kUsbPort);
      for (const TComPort& p : ports)
        out.append(p.number);
      std::sort(out.begin() + 1, out.end(), std::greater<int>());
      out.erase(std::unique(out.begin(), out.end()), out.end());
      return out;
  }
  return out;
}

QString PortText(int port) {
  if (port == kUsbPort) return QStringLiteral("USB");
  if (port > 0 && port < kUsbPort) return QStringLiteral("COM%1").arg(port);
  return QStringLiteral("unknown");
}

QString TComPort::OpenPath() const {
  // The links of /dev/serial/by-id can be longer than the port names the device tool keeps;
  // the device they stand for is the same port.
  const QString target = QFileInfo(device).canonicalFilePath();
  return target.isEmpty() ? device : target;
}

QString NavdropPortOption(int port, const QList<TComPort>& ports) {
  if (port == kUsbPort) return QStringLiteral("/usb");
  for (const TComPort& p : ports)
    if (p.number == port) return QStringLiteral("/com=") + p.OpenPath();
  // A port the list does not hold: the device tool uses the port configured in it.
  return QStringLiteral("/unknown");
}

QString GpsBabelPort(int port, const QList<TComPort>& ports) {
  if (port == kUsbPort) return QStringLiteral("usb:");
  for (const TComPort& p : ports)
    if (p.number == port) return p.OpenPath();
  return {};
}

QList<int> BaudRates() {
  return {1200, 4800, 9600, 19200};
}

TDeviceSettings TDeviceSettings::Load() {
  const platform::SettingsStore s = Store();
  TDeviceSettings d;
  d.port = Bounded(s.Int(QStringLiteral("GPSLastUsedPort"), kUnknownPort), 0, 255, kUnknownPort);
  d.device = Bounded(s.Int(QStringLiteral("GPSLastUsedDeviceType"), 0), 0, 255, 0);
  d.baudIndex =
      Bounded(s.Int(QStringLiteral("GPSLastUsedDeviceBR"), 2), 0, int(BaudRates().size()) - 1, 2);
  d.agent = Bounded(s.Int(QStringLiteral("GPSLastUsedAgent"), 0), 0, 1, 0);
  d.timeout = Bounded(s.Int(QStringLiteral("GPSTimeout"), 0), 0, 86400, 0);
  return d;
}

void TDeviceSettings::SaveChoice() const {
  platform::SettingsStore s = Store();
  s.SetInt(QStringLiteral("GPSLastUsedDeviceType"), device);
  s.SetInt(QStringLiteral("GPSLastUsedDeviceBR"), baudIndex);
  s.SetInt(QStringLiteral("GPSLastUsedAgent"), agent);
  s.Sync();
}

void TDeviceSettings::SavePort(int port) {
  platform::SettingsStore s = Store();
  s.SetInt(QStringLiteral("GPSLastUsedPort"), port);
  s.Sync();
}
