/*
 * Holds the per-point operations of TGpsPoint. Assign copies the point's fields one by one, and
 * CalcXY stores the map projection of its position in calcX and calcY. TimeStr and GetGPXTime
 * format its two time fields as text.
 */
#include "album/track/GpsPoint.h"

#include "album/track/MapProjection.h"

void TGpsPoint::Assign(const TGpsPoint& source) {
  name = source.name;
  longitude = source.longitude;
  latitude = source.latitude;
  altitude = source.altitude;
  pressAltitude = source.pressAltitude;
  time = source.time;
  datetime = source.datetime;
  dpth = source.dpth;
  distance = source.distance;
  ptType = source.ptType;
  calcAltitude = source.calcAltitude;
  calcVertSpeed = source.calcVertSpeed;
  calcHorizSpeed = source.calcHorizSpeed;
  heading = source.heading;
  gliderBank = source.gliderBank;
  calcX = source.calcX;
  calcY = source.calcY;
  NewTrackPoint = source.NewTrackPoint;
  ElevationMarked = source.ElevationMarked;
  color = source.color;
  impossible = source.impossible;
  idx = source.idx;
}

void TGpsPoint::CalcXY() {
  calcX = LonToX(longitude);
  calcY = LatToY(latitude);
}

namespace {
QString TwoDigits(quint32 value) {
  return QString::number(value).rightJustified(2, u'0');
}
}  // namespace

QString TGpsPoint::TimeStr() const {
  // time is reduced to seconds of the day first: 90061 gives 3661, shown as "01:01:01".
  const quint32 a = time % 86400;
  const quint32 seconds = a % 60;
  const quint32 minutes = ((a - seconds) / 60) % 60;
  const quint32 hours = ((a - 60 * minutes - seconds) / 3600) % 60;
  return TwoDigits(hours) % u':' % TwoDigits(minutes) % u':' % TwoDigits(seconds);
}

QString TGpsPoint::GetGPXTime() const {
  // The date-time parts are written with a literal Z, as a GPX time expects; no offset is applied
  // here.
  const TDateTimeParts p = DecodeDateTime(datetime);
  return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", p.year, p.month, p.day, p.hour,
                           p.minute, p.second);
}
