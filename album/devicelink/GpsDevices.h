#pragma once
// The kinds of GPS units the album downloads from and uploads to, and what the device tool of
// this installation can do with each (asked with "Navdrop --devices", so a family the device
// tool learns appears here by itself).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

struct TGpsDevice {
  QString displayName;  // as the wizards list it
  QString unitName;     // Navdrop's GPS value
  bool usb;             // may be connected by USB
  bool waypoints;       // waypoints may be downloaded
  bool upload;          // waypoints may be uploaded
};

// Index = position in the wizards' list of unit types (kept in the settings): the album's twelve
// kinds, then every further kind whose track log the installed device tool reads.
QList<TGpsDevice> GpsDevices();
constexpr int kGarminDevice = 0;
constexpr int kMagellanDevice = 1;

// The download agents (the setting's values).
enum TDeviceAgent { daGPSBabel = 0, daNavdrop = 1 };
// Whether GPSBabel talks to the unit (Garmin and Magellan).
bool GpsBabelSpeaks(int device);

// What the installed device tool does per unit name (upper case): "tracks", "waypoints",
// "upload", "usb"; and the family each belongs to. known is false when it could not be asked
// (missing, or too old to answer).
struct TNavdropAbilities {
  bool known = false;
  QMap<QString, QSet<QString>> units;
  QMap<QString, QString> families;
  QStringList order;  // the unit names as listed
  // Unknown abilities count as present: the run itself says what is wrong.
  bool Can(const QString& unitName, const char* what) const;
};
TNavdropAbilities ParseNavdropAbilities(const QByteArray& text);
// The album's twelve kinds with the further kinds of navdrop appended.
QList<TGpsDevice> GpsDevices(const TNavdropAbilities& navdrop);
// Asks program (once per program path and album process).
TNavdropAbilities NavdropAbilities(const QString& program);

// Whether the wizard offers device for the choice: tracks or waypoints to download, or an
// upload; with Navdrop as agent (GPSBabel serves Garmin and Magellan itself).
enum class TDeviceUse { Tracks, Waypoints, Upload };
bool DeviceOffered(int device, TDeviceUse use, const TNavdropAbilities& navdrop);
