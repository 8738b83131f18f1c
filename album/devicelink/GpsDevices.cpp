#include "album/devicelink/GpsDevices.h"

#include <QProcess>

namespace {

constexpr TGpsDevice kDevices[] = {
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

std::span<const TGpsDevice> GpsDevices() { return kDevices; }

bool GpsBabelSpeaks(int device) { return device == kGarminDevice || device == kMagellanDevice; }

bool TNavdropAbilities::Can(const char* unitName, const char* what) const {
  if (!known) return true;
  return units.value(QString::fromLatin1(unitName).toUpper()).contains(QLatin1String(what));
}

TNavdropAbilities ParseNavdropAbilities(const QByteArray& text) {
  TNavdropAbilities a;
  for (const QByteArray& line : text.split('\n')) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.isEmpty() || words[0].isEmpty()) continue;
    QSet<QString>& can = a.units[QString::fromLatin1(words[0]).toUpper()];
    for (qsizetype i = 1; i < words.size(); ++i)
      if (!words[i].isEmpty()) can.insert(QString::fromLatin1(words[i]));
  }
  a.known = !a.units.isEmpty();
  return a;
}

TNavdropAbilities NavdropAbilities(const QString& program) {
  static QMap<QString, TNavdropAbilities> asked;
  if (program.isEmpty()) return {};
  const auto found = asked.constFind(program);
  if (found != asked.constEnd()) return *found;
  QProcess p;
  p.start(program, {QStringLiteral("--devices")});
  TNavdropAbilities a;
  if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
    a = ParseNavdropAbilities(p.readAllStandardOutput());
  else
    p.kill();
  p.waitForFinished(1000);
  asked.insert(program, a);
  return a;
}

bool DeviceOffered(int device, TDeviceUse use, const TNavdropAbilities& navdrop) {
  if (device < 0 || device >= int(std::size(kDevices))) return false;
  const TGpsDevice& d = kDevices[device];
  switch (use) {
    case TDeviceUse::Tracks:
      return GpsBabelSpeaks(device) || navdrop.Can(d.unitName, "tracks");
    case TDeviceUse::Waypoints:
      // Magellan waypoints come through GPSBabel.
      return d.waypoints && (GpsBabelSpeaks(device) || navdrop.Can(d.unitName, "waypoints"));
    case TDeviceUse::Upload:
      return d.upload && (device == kMagellanDevice || navdrop.Can(d.unitName, "upload"));
  }
  return false;
}
