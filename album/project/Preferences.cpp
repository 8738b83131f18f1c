#include "album/project/Preferences.h"

#include "platform/SettingsStore.h"

#include <cmath>
#include <cstdlib>

namespace {

const char* const kGroup = "Preferences";

// Route types in TRouteType order with the key word of their settings.
struct TRouteKey {
  TRouteType type;
  const char* word;
};
constexpr TRouteKey kRouteKeys[] = {
    {rtOD, "OD"}, {rtReturn, "Return"}, {rtPPM, "Turn"}, {rtTriFAI, "FAI"}, {rtPPMLiv, "PPMLiv"}};

// A stored distance: written with "." but older values may have a ",".
double ReadDistance(const platform::SettingsStore& store, const QString& key, double current) {
  QString text = store.String(key).trimmed();
  if (text.isEmpty()) return current;
  text.replace(',', '.');
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok && std::isfinite(value) ? value : current;
}

QString DistanceText(double value) {
  return QString::number(value, 'g', 17);
}

}  // namespace

void TPreferences::LoadSettings() {
  const platform::SettingsStore store(QStringLiteral("Odyssa"), QLatin1String(kGroup));
  ShowButtonIcons = store.Bool(QStringLiteral("ShowButtonIcons"), ShowButtonIcons);
  MaxTracksToShow = int(store.Int(QStringLiteral("MaxTracksToShow"), MaxTracksToShow));
  CameraTimeZone = int(store.Int(QStringLiteral("CameraTimeZone"), CameraTimeZone));
  for (int i = 0; i < 4; ++i) {
    const QString n = QString::number(i + 1);
    ShowField[std::size_t(i)] = store.Bool("ShowField" + n, ShowField[std::size_t(i)]);
    FieldName[std::size_t(i)] = store.String("FieldName" + n, FieldName[std::size_t(i)]);
  }
  TMeasureTrackOptions& m = MeasureOptions;
  m.MinimumOpenDistance = ReadDistance(store, "MinimumOpenDistance", m.MinimumOpenDistance);
  m.FAITriangleMinimumDistance =
      ReadDistance(store, "FAITriangleMinimumDistance", m.FAITriangleMinimumDistance);
  m.ReturnFlightMinimumDistance =
      ReadDistance(store, "ReturnFlightMinimumDistance", m.ReturnFlightMinimumDistance);
  m.ReturnFlightFinishRadius =
      ReadDistance(store, "ReturnFlightFinishRadius", m.ReturnFlightFinishRadius);
  m.PPMFlightMinimumDistance =
      ReadDistance(store, "PPMFlightMinimumDistance", m.PPMFlightMinimumDistance);
  m.PPMLivingstoneMinimumDistance =
      ReadDistance(store, "PPMLivingstoneMinimumDistance", m.PPMLivingstoneMinimumDistance);
  m.PPMLivingstoneStartRadius =
      ReadDistance(store, "PPMLivingstoneStartRadius", m.PPMLivingstoneStartRadius);
  for (const TRouteKey& k : kRouteKeys) {
    const QString word = QLatin1String(k.word);
    const qint64 thousandths =
        store.Int("ScoreBonus" + word, std::llround(m.RouteTypeBonus[k.type] * 1000));
    m.RouteTypeBonus[k.type] = double(thousandths) / 1000;
    m.UseInAutoMeasurement[k.type] = store.Bool("UseInAuto" + word, m.UseInAutoMeasurement[k.type]);
  }
  if (m.PPMLivingstoneMinimumDistance < m.PPMLivingstoneStartRadius)
    m.PPMLivingstoneMinimumDistance = m.PPMLivingstoneStartRadius + 100;
}

void TPreferences::SaveSettings() const {
  platform::SettingsStore store(QStringLiteral("Odyssa"), QLatin1String(kGroup));
  store.SetBool(QStringLiteral("ShowButtonIcons"), ShowButtonIcons);
  store.SetInt(QStringLiteral("MaxTracksToShow"), MaxTracksToShow);
  store.SetInt(QStringLiteral("CameraTimeZone"), CameraTimeZone);
  for (int i = 0; i < 4; ++i) {
    const QString n = QString::number(i + 1);
    store.SetBool("ShowField" + n, ShowField[std::size_t(i)]);
    store.SetString("FieldName" + n, FieldName[std::size_t(i)]);
  }
  const TMeasureTrackOptions& m = MeasureOptions;
  store.SetString("MinimumOpenDistance", DistanceText(m.MinimumOpenDistance));
  store.SetString("FAITriangleMinimumDistance", DistanceText(m.FAITriangleMinimumDistance));
  store.SetString("ReturnFlightMinimumDistance", DistanceText(m.ReturnFlightMinimumDistance));
  store.SetString("ReturnFlightFinishRadius", DistanceText(m.ReturnFlightFinishRadius));
  store.SetString("PPMFlightMinimumDistance", DistanceText(m.PPMFlightMinimumDistance));
  store.SetString("PPMLivingstoneMinimumDistance", DistanceText(m.PPMLivingstoneMinimumDistance));
  store.SetString("PPMLivingstoneStartRadius", DistanceText(m.PPMLivingstoneStartRadius));
  for (const TRouteKey& k : kRouteKeys) {
    const QString word = QLatin1String(k.word);
    store.SetInt("ScoreBonus" + word, std::llround(m.RouteTypeBonus[k.type] * 1000));
    store.SetBool("UseInAuto" + word, m.UseInAutoMeasurement[k.type]);
  }
  store.Sync();
}

TPreferences& Preferences() {
  static TPreferences preferences;
  return preferences;
}

bool ParseCameraTimeZone(const QString& sign, const QString& time, int& seconds) {
  const QStringList parts = time.trimmed().split(':');
  if (parts.size() != 3) return false;
  int values[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    values[i] = parts[i].trimmed().toInt(&ok);
    if (!ok || values[i] < 0 || (i > 0 && values[i] > 59)) return false;
  }
  seconds = values[0] * 3600 + values[1] * 60 + values[2];
  if (sign.trimmed() == QLatin1String("-")) seconds = -seconds;
  return true;
}

void FormatCameraTimeZone(int seconds, QString& sign, QString& time) {
  sign = seconds < 0 ? QStringLiteral("-") : QStringLiteral("+");
  const int s = std::abs(seconds);
  time = QStringLiteral("%1:%2:%3")
             .arg(s / 3600, 2, 10, QLatin1Char('0'))
             .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
             .arg(s % 60, 2, 10, QLatin1Char('0'));
}
