/*
 * Reads and writes GPX track files with pugixml. ParseGpxDocument turns file bytes into a
 * document, transcoding declared Windows code pages to UTF-8. ChooseProjectTrack and
 * SplitGPXIntoTracks pick "trk" elements from it, and TGpsTrack::LoadFromXML turns one into
 * points, parsing numbers with Number and times with ParseTime. Writing runs the other way:
 * NewGpxDocument starts the document, SaveToXML fills a "trk" and SaveGpxDocument writes it out. A
 * bad number or time inside a point surfaces as EConvertError.
 */
#include "album/track/GpxFile.h"

#include "album/common/NumberText.h"
#include "album/common/Progress.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsTrack.h"
#include "album/track/GpsTrackList.h"
#include "platform/Windows1252.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

const char* const kCreator = "Odyssa - https://odyssa.example";

// A text the point-decimal parser rejects throws, and the message numbers points from 1: index 4
// reads "point 5".
double Number(const char* text, const char* what, int pointIndex) {
  double value = 0;
  if (!TryPointStrToFloat(text, std::strlen(text), value))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value (%2 of point %3)")
                            .arg(QString::fromUtf8(text), QLatin1String(what))
                            .arg(pointIndex + 1)
                            .toStdString());
  return value;
}

// Text of an element, or of its first text child.
const char* Text(pugi::xml_node node) { return node.child_value(); }

// The day of a date-time as text, to compare calendar days.
qint64 DayOf(TDateTime value) { return qint64(std::floor(value)); }

}  // namespace

namespace {

// The GPX time of a text of n characters read through at(k) (UTF-16 or bytes).
template <class At, class Shown>
TDateTime ParseTime(qsizetype n, At at, Shown shown) {
  // Collects the first six maximal digit runs and skips anything between them, so a text whose six
  // groups are separated by '-', 'T' and ':' yields year, month, day, hour, minute and second in
  // order.
  int numbers[6] = {0, 0, 0, 0, 0, 0};
  int found = 0;
  qsizetype i = 0;
  auto digit = [&](qsizetype k) { return k < n && at(k) >= '0' && at(k) <= '9'; };
  while (i < n && found < 6) {
    if (!digit(i)) {
      ++i;
      continue;
    }
    qint64 value = 0;
    // Each group is capped at 1000000, which keeps the running value and the int cast from
    // overflowing on a long digit run.
    for (; digit(i); ++i) value = std::min<qint64>(value * 10 + (at(i) - '0'), 1000000);
    numbers[found++] = int(value);
  }
  if (found < 6) throw EConvertError("'" + shown() + "' is not a valid GPX time");
  // After the seconds: a fraction (dropped), then "Z" or an offset from UTC.
  if (i < n && at(i) == '.') {
    ++i;
    while (digit(i)) ++i;
  }
  int offsetMinutes = 0;
  // Up to four offset digits are read and colons skipped. "+02:00" and "+0200" both give 120
  // minutes, "-0130" gives -90, "+02" gives 120, and a single digit gives no offset.
  if (i < n && (at(i) == '+' || at(i) == '-')) {
    const int sign = at(i) == '-' ? -1 : 1;
    ++i;
    int digits[4] = {0, 0, 0, 0};
    int count = 0;
    for (; i < n && count < 4; ++i) {
      if (digit(i))
        digits[count++] = int(at(i) - '0');
      else if (at(i) != ':')
        break;
    }
    if (count >= 2)
      offsetMinutes = sign * ((digits[0] * 10 + digits[1]) * 60 + digits[2] * 10 + digits[3]);
  }
  // A seconds value of 60 passes the checks and simply adds 60 s.
  TDateTime date = 0;
  if (!TryEncodeDate(numbers[0], numbers[1], numbers[2], date) || numbers[3] > 23 ||
      numbers[4] > 59 || numbers[5] > 60)
    throw EConvertError("'" + shown() + "' is not a valid GPX time");
  // Subtracting the offset takes local time back to UTC: 12:00:00+02:00 gives 43200 - 7200 = 36000
  // s after midnight.
  return date + (numbers[3] * 3600.0 + numbers[4] * 60.0 + numbers[5] - offsetMinutes * 60.0) /
                    SecsPerDay;
}

// Reads the bytes of a pugixml text one by one. Only ASCII digits, '.', signs and ':' matter, so
// UTF-8 bytes above 127 act as separators.
TDateTime ParseGPXTime(const char* text) {
  const qsizetype n = qsizetype(std::strlen(text));
  return ParseTime(n, [text](qsizetype k) { return char16_t(static_cast<unsigned char>(text[k])); },
                   [text] { return std::string(text); });
}

}  // namespace

TDateTime ParseGPXTime(QStringView text) {
  return ParseTime(text.size(), [text](qsizetype k) { return text[k].unicode(); },
                   [text] { return text.toString().toStdString(); });
}

// The declaration must be appended before the root so that it is written first.
pugi::xml_node NewGpxDocument(pugi::xml_document& doc) {
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node gpx = doc.append_child("gpx");
  gpx.append_attribute("version") = "1.0";
  gpx.append_attribute("creator") = kCreator;
  gpx.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  gpx.append_attribute("xmlns") = "http://www.topografix.com/GPX/1/0";
  gpx.append_attribute("xsi:schemaLocation") =
      "http://www.topografix.com/GPX/1/0 http://www.topografix.com/GPX/1/0/gpx.xsd";
  return gpx;
}

// The whole document is serialised into memory before the file is opened. errorString then
// describes whichever of open, write or commit failed, because the || chain stops at the first
// failure.
bool SaveGpxDocument(const pugi::xml_document& doc, const QString& fileName, QString* error) {
  std::ostringstream text;
  doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
  const std::string bytes = text.str();
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.commit()) {
    if (error)
      *error = QStringLiteral("Can't save \"%1\": %2")
                   .arg(QDir::toNativeSeparators(fileName), file.errorString());
    return false;
  }
  return true;
}

bool ParseGpxDocument(const QByteArray& bytes, pugi::xml_document& doc, QString* error) {
  QByteArray utf8 = bytes;
  // A declared Windows code page: transcode to UTF-8 before parsing.
  static const QRegularExpression declared(
      QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"),
      QRegularExpression::CaseInsensitiveOption);
  // Only the first 200 bytes, read as Latin-1, are searched, and the declaration must start the
  // text after whitespace. A byte-order mark in front defeats the match, and the bytes are then
  // parsed unchanged.
  const QRegularExpressionMatch m = declared.match(QString::fromLatin1(bytes.left(200)));
  if (m.hasMatch()) {
    // Lower-casing lets "CP1252" or "Windows-1252" match.
    const QString encoding = m.captured(1).toLower();
    if (encoding == QLatin1String("cp1252") || encoding == QLatin1String("windows-1252")) {
      utf8 = platform::DecodeWindows1252(bytes).toUtf8();
    } else if (encoding.startsWith(QLatin1String("cp")) || encoding.startsWith(QLatin1String("windows-"))) {
      // Other code page names are rebuilt from their first digit on: "cp1250" becomes
      // "windows-1250".
      const QString name = "windows-" + encoding.mid(encoding.indexOf(QRegularExpression("\\d")));
      QStringDecoder decoder(name.toLatin1().constData());
      // When Qt has no decoder for the name, Windows-1252 is used instead. Any encoding that is
      // not a code page leaves the bytes untouched, and they are parsed as UTF-8 regardless.
      utf8 = decoder.isValid() ? QString(decoder.decode(bytes)).toUtf8()
                               : platform::DecodeWindows1252(bytes).toUtf8();
    }
  }
  const pugi::xml_parse_result result =
      doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
  if (result) return true;
  if (error) *error = QString::fromUtf8(result.description());
  return false;
}

pugi::xml_node ChooseProjectTrack(const pugi::xml_document& doc) {
  pugi::xml_node first;
  // "//trk" matches "trk" elements at any depth, in document order, and the name is compared byte
  // for byte.
  for (pugi::xpath_node x : doc.select_nodes("//trk")) {
    pugi::xml_node trk = x.node();
    if (!first) first = trk;
    if (std::strcmp(trk.child_value("name"), "GNSSALTTRK") == 0) return trk;
  }
  return first;
}

void TGpsTrack::LoadFromXML(pugi::xml_node trk) { LoadFromXML(trk, NoProgress()); }

void TGpsTrack::LoadFromXML(pugi::xml_node trk, IProgress& progress) {
  // Name is only replaced when the element has a "name" child. Only the first "trkseg" is read,
  // and points are appended to any already held.
  if (pugi::xml_node name = trk.child("name")) Name = QString::fromUtf8(Text(name));
  pugi::xml_node segment = trk.child("trkseg");
  if (!segment) return;
  int total = 0;
  // The counting pass gives the total for both the progress share and the reservation. A segment
  // without "trkpt" returns with Name already set.
  for (pugi::xml_node p = segment.child("trkpt"); p; p = p.next_sibling("trkpt")) ++total;
  if (total == 0) return;
  Points.Reserve(Points.Count() + total);
  int index = 0;
  // index counts "trkpt" elements from 0. With 1000 points, progress reports 0, 20, 40, 60 and 80
  // at indices 0, 200, 400, 600 and 800.
  for (pugi::xml_node p = segment.child("trkpt"); p; p = p.next_sibling("trkpt"), ++index) {
    // The caller's run has 100 steps: the position is the share of the points read [%].
    if (index % 200 == 0) progress.Position(int(qint64(index + 1) * 100 / total));
    auto point = std::make_unique<TGpsPoint>();
    // One pass over the attributes and children; the first of a name counts.
    const char* lon = nullptr;
    const char* lat = nullptr;
    for (pugi::xml_attribute a = p.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      if (!lat && std::strcmp(name, "lat") == 0)
        lat = a.value();
      else if (!lon && std::strcmp(name, "lon") == 0)
        lon = a.value();
    }
    // Longitude is parsed first, so a point with both coordinates bad is reported for its
    // longitude.
    point->longitude = Number(lon ? lon : "", "longitude", index);
    point->latitude = Number(lat ? lat : "", "latitude", index);
    pugi::xml_node ele, time;
    for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      const char* name = c.name();
      if (!ele && std::strcmp(name, "ele") == 0)
        ele = c;
      else if (!time && std::strcmp(name, "time") == 0)
        time = c;
    }
    // Without "ele" the altitude stays 0.
    if (ele) {
      // The negated comparison below also rejects NaN, since any comparison with NaN is false.
      const double altitude = Number(Text(ele), "elevation", index);
      // Altitudes are kept in single precision: one beyond its range is no altitude.
      if (!(std::fabs(altitude) <= 3.0e38))
        throw EConvertError(QStringLiteral("'%1' is not a valid altitude (elevation of point %2)")
                                .arg(QString::fromUtf8(Text(ele)))
                                .arg(index + 1)
                                .toStdString());
      point->altitude = float(altitude);
    }
    if (time) {
      point->datetime = ParseGPXTime(Text(time));
      // Days since the Unix epoch times SecsPerDay give Unix seconds, rounded to the nearest.
      const double seconds = std::round((point->datetime - UnixDateDelta) * SecsPerDay);
      // Times before 1970 or beyond 2106 do not fit the seconds; they count as none.
      point->time = seconds >= 0 && seconds <= 4294967295.0 ? quint32(seconds) : 0;
    } else {
      point->time = 0;
      // The time 0 stands for is also put into datetime, which keeps the two fields consistent.
      point->datetime = UnixDateDelta;
    }
    Points.Add(std::move(point));
  }
}

void TGpsTrack::SaveToXML(pugi::xml_node trk) const {
  // Every point gets "ele" and "time" even when the file read had none, and is then written with
  // altitude 0 and the epoch time.
  trk.append_child("name").text().set(Name.toUtf8().constData());
  pugi::xml_node segment = trk.append_child("trkseg");
  for (const TGpsPoint& p : Points) {
    pugi::xml_node point = segment.append_child("trkpt");
    point.append_attribute("lat").set_value(FloatToPointStr(p.latitude).toLatin1().constData());
    point.append_attribute("lon").set_value(FloatToPointStr(p.longitude).toLatin1().constData());
    point.append_child("ele").text().set(FloatToPointStr(p.altitude).toLatin1().constData());
    point.append_child("time").text().set(p.GetGPXTime().toLatin1().constData());
  }
}

bool TGpsTrack::SaveToFile(const QString& fileName, QString* error) const {
  pugi::xml_document doc;
  // The "trk" element goes under the "gpx" root that NewGpxDocument returns.
  SaveToXML(NewGpxDocument(doc).append_child("trk"));
  return SaveGpxDocument(doc, fileName, error);
}

bool TGpsTrack::SaveToFileEx(const QString& trackFolder, QString* error) const {
  // mkpath's result is not checked: a folder that cannot be made shows up as the save error.
  QDir().mkpath(trackFolder);
  return SaveToFile(trackFolder + '/' + Name + ".gpx", error);
}

void SplitGPXIntoTracks(const pugi::xml_document& doc, TGpsTrackList& list) {
  // current is the trip being filled; it is held by list.
  TGpsTrack* current = nullptr;
  // The previous accepted point, kept as a copy: the trip holding it may be dropped.
  TGpsPoint previous;
  bool havePrevious = false;
  // Ends the current trip: one of fewer than 2 points or no length is dropped.
  auto close = [&] {
    if (!current) return;
    current->CalculateDistToPrev();
    if (current->ProjectedDistance < 1e-6 || current->Points.Count() < 2) {
      list.Delete(list.IndexOf(current));
      current = nullptr;
    }
  };
  auto open = [&] {
    auto track = std::make_unique<TGpsTrack>();
    current = track.get();
    list.Add(std::move(track));
  };
  // previous and current survive from one "trk" to the next, so a trip whose times and positions
  // fit continues into the following element.
  for (pugi::xpath_node x : doc.select_nodes("//trk")) {
    TGpsTrack read;
    read.LoadFromXML(x.node());
    // The points move on into the trips; the ones dropped are freed here.
    std::vector<std::unique_ptr<TGpsPoint>> points;
    while (read.Points.Count() > 0) points.emplace_back(read.Points.Extract(0));
    for (size_t i = 0; i < points.size(); ++i) {
      std::unique_ptr<TGpsPoint>& q = points[i];
      // A trip is opened before the first point and again after close() has dropped one.
      if (!current) open();
      if (havePrevious) {
        // A point earlier than the last accepted one is skipped and freed with the vector. A time
        // of 0 after a timed point falls here too.
        if (q->time < previous.time) continue;
        // A point 601 s after the previous starts a new trip, while one 600 s after does not. The
        // quint64 cast keeps previous.time + 600 from wrapping, and the distance test is skipped
        // for untimed points.
        const bool newTrip = DayOf(q->datetime) != DayOf(previous.datetime) ||
                             q->time > quint64(previous.time) + 600 ||
                             (q->time != 0 && CalcDistance(previous, *q).Distance > 1000) ||
                             (q->time == 0 && i == 0);
        if (newTrip) {
          close();
          open();
        }
      }
      // A copy is needed because q moves into current, and close() may later drop that trip.
      previous.Assign(*q);
      havePrevious = true;
      current->Points.Add(std::move(q));
    }
    // Each "trk" ends by checking the open trip. A trip that is kept may still grow from the next
    // element and is then checked again.
    close();
  }
}
