#pragma once
// How the album reaches a GPS unit: the port numbers (COM n as the device tool counts them, USB,
// unknown), the order in which ports are tried, the port options of the two agents and the
// settings that remember the last choice.

#include <QList>
#include <QString>
#include <QStringList>

// Port numbers: 1..253 are COM ports, 254 is USB, 255 unknown or none.
constexpr int kUsbPort = 254;
constexpr int kUnknownPort = 255;

struct TComPort {
  int number = 0;  // COM n
  QString device;  // the device path the agents open
  QString Text() const { return QStringLiteral("COM%1").arg(number); }
  // The device itself (a by-id link resolved), as the agents are given it.
  QString OpenPath() const;
};

// The machine's serial ports, numbered as the device tool numbers them (its "COM n").
QList<TComPort> ComPorts();
// Tests: list the ports under root instead of "/" (empty restores "/").
void SetSerialPortRoot(const QString& root);

enum TConnectionChoice { ccAutoDetect, ccUsb, ccComPort };
// The ports to try, in order: automatic detection tries USB, then every COM port from the
// highest number down; USB only USB; a COM port only that one.
QList<int> PortsToCheck(TConnectionChoice choice, int selectedPort, const QList<TComPort>& ports);

// "USB", "COM3" or "unknown", for the connection log.
QString PortText(int port);
// The device tool's port option: "/usb", "/com=<device path>" or "/unknown" (its configured
// port).
QString NavdropPortOption(int port, const QList<TComPort>& ports);
// GPSBabel's port: "usb:" or the device path; empty for a port that is not listed.
QString GpsBabelPort(int port, const QList<TComPort>& ports);

// The baud rates offered for Magellan units; the setting keeps the index.
QList<int> BaudRates();

// The last choices, under the album's settings: GPSLastUsedPort, GPSLastUsedDeviceType,
// GPSLastUsedDeviceBR (index into BaudRates) and GPSLastUsedAgent; and GPSTimeout, the seconds
// a unit is given to answer (0: the device tool's own wait), set by hand only.
struct TDeviceSettings {
  int port = kUnknownPort;
  int device = 0;
  int baudIndex = 2;
  int agent = 0;
  int timeout = 0;
  static TDeviceSettings Load();
  void SaveChoice() const;  // device, baud and agent
  static void SavePort(int port);
};
