/*
 * Builds the list of unit kinds the wizards offer and decides which of them serve a track
 * download, a waypoint download or an upload. The fixed table comes first, so its positions stay
 * stable as the indexes kept in the settings; GpsDevices(navdrop) then appends each kind the
 * device tool reports that the table lacks and whose track log it reads. NavdropAbilities runs the
 * tool with "--devices", parses the reply with ParseNavdropAbilities and caches it per program
 * path. DeviceOffered looks a device up by index in that same list and checks it against those
 * abilities.
 */
#include "album/devicelink/GpsDevices.h"

#include "album/devicelink/NavdropLink.h"

#include <QProcess>

namespace {

struct TFixedDevice {
  const char* displayName;
  const char* unitName;
  bool usb, waypoints, upload;
};
// Entry order is the index stored in the settings, and kGarminDevice and kMagellanDevice (0 and 1)
// depend on the first two, so entries may only be appended; "iqcompeo" appears twice and counts
// once in the listed set.
constexpr TFixedDevice kDevices[] = {
    {"Garmin", "garmin", true, true, true},
    {"Magellan", "magellan", true, true, true},
    {"IQ-Compeo(+)/Competino(+)", "iqcompeo", true, true, true},
    {"Top Navigator", "topnav", false, false, false},
    {"XC Trainer", "xctrainer", false, false, false},
    {"XC Trainer MXP2004", "xct_mxp", false, false, false},
    {"MLR", "mlr", false, true, true},
    {"Log It", "logit", false, false, false},
    {"Digifly Graviter", "graviter", false, false, false},
    {"Flytec 5020,5030,6030", "iqcompeo", false, true, true},
    {"IQ-Basic / Flytec 6015", "iqbasic", true, true, true},
    {"Flymaster", "flymaster", true, true, true},
};

}  // namespace

QList<TGpsDevice> GpsDevices(const TNavdropAbilities& navdrop) {
  QList<TGpsDevice> list;
  QSet<QString> listed;
  for (const TFixedDevice& d : kDevices) {
    list.append({QString::fromUtf8(d.displayName), QString::fromLatin1(d.unitName), d.usb,
                 d.waypoints, d.upload});
    // Upper case because ParseNavdropAbilities stores the tool's names in upper case, so a table
    // entry "garmin" hides a reported "GARMIN".
    listed.insert(QString::fromLatin1(d.unitName).toUpper());
  }
  // A kind the device tool learned later appears by itself.
  for (const QString& name : navdrop.order) {
    // Without an answer from the tool, order is empty and nothing is appended, although Can would
    // then say yes to everything.
    if (listed.contains(name) || !navdrop.Can(name, "tracks")) continue;
    const QString family = navdrop.families.value(name);
    // The family is shown when the tool gives one, else the upper-case name; the unit name is
    // lower-cased to match the table's spelling.
    list.append({family.isEmpty() ? name : family, name.toLower(), navdrop.Can(name, "usb"),
                 navdrop.Can(name, "waypoints"), navdrop.Can(name, "upload")});
  }
  return list;
}

QList<TGpsDevice> GpsDevices() {
  return GpsDevices(NavdropAbilities(NavdropProgram()));
}

bool GpsBabelSpeaks(int device) {
  return device == kGarminDevice || device == kMagellanDevice;
}

bool TNavdropAbilities::Can(const QString& unitName, const char* what) const {
  if (!known) return true;
  return units.value(unitName.toUpper()).contains(QLatin1String(what));
}

TNavdropAbilities ParseNavdropAbilities(const QByteArray& text) {
  TNavdropAbilities a;
  for (const QByteArray& line : text.split('\n')) {
    // "NAME word word ... = family"
    const qsizetype equals = line.indexOf(" = ");
    // Everything before " = " holds the name and its abilities; e.g. "FLYMASTER tracks usb =
    // Flymaster" gives name FLYMASTER, abilities {tracks, usb} and family "Flymaster".
    const QList<QByteArray> words =
        line.left(equals < 0 ? line.size() : equals).trimmed().split(' ');
    // Splitting an empty or blank line yields one empty word, so such lines are skipped.
    if (words.isEmpty() || words[0].isEmpty()) continue;
    const QString name = QString::fromLatin1(words[0]).toUpper();
    QSet<QString>& can = a.units[name];
    a.order.append(name);
    for (qsizetype i = 1; i < words.size(); ++i)
      if (!words[i].isEmpty()) can.insert(QString::fromLatin1(words[i]));
    if (equals >= 0) a.families[name] = QString::fromLatin1(line.mid(equals + 3).trimmed());
  }
  // An answer without a single unit line counts as no answer, so Can then permits everything.
  a.known = !a.units.isEmpty();
  return a;
}

TNavdropAbilities NavdropAbilities(const QString& program) {
  // Failed asks are cached too (known false), so a tool that timed out or failed is not run again
  // in this process.
  static QMap<QString, TNavdropAbilities> asked;
  if (program.isEmpty()) return {};
  const auto found = asked.constFind(program);
  if (found != asked.constEnd()) return *found;
  QProcess p;
  p.start(program, {QStringLiteral("--devices")});
  TNavdropAbilities a;
  // Five seconds to answer; a crash, a non-zero exit or a time-out leaves the default with known
  // false.
  if (p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
    a = ParseNavdropAbilities(p.readAllStandardOutput());
  else
    p.kill();
  // Waits for the killed or finished process to be reaped before it is destroyed.
  p.waitForFinished(1000);
  asked.insert(program, a);
  return a;
}

bool DeviceOffered(int device, TDeviceUse use, const TNavdropAbilities& navdrop) {
  const QList<TGpsDevice> devices = GpsDevices(navdrop);
  // An index beyond the list, e.g. a setting saved when the tool reported more kinds, is never
  // offered.
  if (device < 0 || device >= devices.size()) return false;
  const TGpsDevice& d = devices[device];
  switch (use) {
    case TDeviceUse::Tracks:
      // Garmin and Magellan tracks come through GPSBabel whatever the tool can do.
      return GpsBabelSpeaks(device) || navdrop.Can(d.unitName, "tracks");
    case TDeviceUse::Waypoints:
      // Magellan waypoints come through GPSBabel.
      return d.waypoints && (GpsBabelSpeaks(device) || navdrop.Can(d.unitName, "waypoints"));
    case TDeviceUse::Upload:
      // Only Magellan uploads go through GPSBabel; a Garmin upload needs the tool's "upload"
      // ability.
      return d.upload && (device == kMagellanDevice || navdrop.Can(d.unitName, "upload"));
  }
  return false;
}
