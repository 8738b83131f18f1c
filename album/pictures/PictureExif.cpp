/*
 * Reads and writes JPEG EXIF metadata through exiv2, keeping a picture's capture time, GPS
 * position and altitude in a TGpsWayPoint. ReadPicture resets the waypoint, opens the file with
 * OpenJpeg, then reads its metadata with ReadMetadata, which collects exiv2 warnings per thread to
 * explain an empty EXIF block. From there it picks the time and coordinates and can build the
 * information lines. Writing goes through EditPicture: the file is loaded into memory, a lambda
 * edits a copy of the EXIF data, and ReplaceFile swaps in the new bytes through QSaveFile. A test
 * flag makes the next replace stop half-way.
 */
#include "album/pictures/PictureExif.h"

#include "album/track/WayPoints.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTimeZone>
#include <exiv2/exiv2.hpp>

#include <atomic>
#include <cmath>

namespace pictures {

namespace {

// What exiv2 reports while it reads (warnings about a damaged EXIF block), for the messages;
// one per thread, as exiv2 reports on the thread that reads.
QString& LibraryMessages() {
  // Thread-local, so that concurrent reads on different threads do not mix their warnings.
  thread_local QString messages;
  return messages;
}

// Drops messages below warning level and joins the rest with "; ".
void CollectMessage(int level, const char* text) {
  if (level < Exiv2::LogMsg::warn || !text) return;
  QString& messages = LibraryMessages();
  if (!messages.isEmpty()) messages += QStringLiteral("; ");
  messages += QString::fromUtf8(text).trimmed();
}

void InstallMessageHandler() {
  // A function-local static initialises once per process, so the handler is set only on the first
  // read.
  static const bool installed = [] {
    Exiv2::LogMsg::setHandler(CollectMessage);
    return true;
  }();
  (void)installed;
}

// Converts to the local 8-bit file-name encoding, which exiv2's path-based open needs.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Set by InterruptNextPictureWrite and cleared by the first ReplaceFile that sees it.
std::atomic<bool> interruptNextWrite{false};

const Exiv2::Exifdatum* Find(const Exiv2::ExifData& exif, const char* key) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  return it == exif.end() ? nullptr : &*it;
}

// toString gives the raw stored value, unlike Printed, which uses exiv2's interpreted print form.
QString Text(const Exiv2::ExifData& exif, const char* key) {
  const Exiv2::Exifdatum* d = Find(exif, key);
  return d ? QString::fromStdString(d->toString()).trimmed() : QString();
}

// A coordinate from degrees, minutes and seconds rationals; false unless all three are there
// with denominators other than 0.
bool Coordinate(const Exiv2::Exifdatum* d, double& value) {
  // Exactly three components are required. For 48/1, 30/1 and 36/1 the loop sums 48 + 30/60 +
  // 36/3600 = 48.51.
  if (!d || d->count() != 3) return false;
  value = 0;
  const double scale[] = {1, 60, 3600};
  for (long i = 0; i < 3; ++i) {
    const Exiv2::Rational r = d->toRational(i);
    if (r.second == 0) return false;
    value += double(r.first) / double(r.second) / scale[i];
  }
  // Rejects infinities and NaN from extreme rationals.
  return std::isfinite(value);
}

// A rational as a number in the shortest general form; 0 when the denominator is 0.
QString RationalText(const Exiv2::ExifData& exif, const char* key) {
  const Exiv2::Exifdatum* d = Find(exif, key);
  if (!d || d->count() < 1) return QStringLiteral("0");
  const Exiv2::Rational r = d->toRational(0);
  if (r.second == 0) return QStringLiteral("0");
  // The shortest form round-trips the value: 72/1 gives "72" and 1/4 gives "0.25".
  return QString::number(double(r.first) / double(r.second), 'g', QLocale::FloatingPointShortest);
}

QString Printed(const Exiv2::ExifData& exif, const char* key) {
  const Exiv2::Exifdatum* d = Find(exif, key);
  return d ? QString::fromStdString(d->print(&exif)).trimmed() : QString();
}

// The lines come in a fixed order, each "label:value"; the lines holding only ":" are separators.
QStringList InfoLines(const Exiv2::ExifData& exif) {
  QStringList lines;
  lines << QStringLiteral("EXIF Version:") + Printed(exif, "Exif.Photo.ExifVersion");
  QString dateTime = Text(exif, "Exif.Image.DateTime");
  quint32 seconds = 0;
  // The time is shown in UTC, so the locale text keeps the camera's clock. A text that is no date
  // is shown raw.
  if (ExifDateTimeToUnix(dateTime, seconds))
    dateTime = QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()),
                                  QLocale::ShortFormat);
  lines << QStringLiteral("Date/Time:") + dateTime;
  lines << QStringLiteral("Keywords:") + Printed(exif, "Exif.Image.XPKeywords");
  lines << QStringLiteral("Width:") + Text(exif, "Exif.Photo.PixelXDimension");
  lines << QStringLiteral("Height:") + Text(exif, "Exif.Photo.PixelYDimension");
  lines << QStringLiteral(":");
  lines << QStringLiteral("Camera Model:") + Text(exif, "Exif.Image.Model");
  // The names of the resolution units 1 to 3 as the dialog has always shown them.
  static const char* const kUnits[] = {"a", "Inch", "Centimetre"};
  const Exiv2::Exifdatum* unit = Find(exif, "Exif.Image.ResolutionUnit");
  // The unit maps to kUnits[u - 1], so 2 gives "Inch". Zero, a missing tag or a value above 3
  // gives an empty value.
  const long u = unit && unit->count() > 0 ? unit->toLong(0) : 0;
  lines << QStringLiteral("Resoution Units:") +
               (u >= 1 && u <= 3 ? QString::fromLatin1(kUnits[u - 1]) : QString());
  lines << QStringLiteral("Resoution X:") + RationalText(exif, "Exif.Image.XResolution");
  lines << QStringLiteral("Resoution Y:") + RationalText(exif, "Exif.Image.YResolution");
  lines << QStringLiteral(":");
  lines << QStringLiteral("ISO:") + Text(exif, "Exif.Photo.ISOSpeedRatings");
  const struct {
    const char* label;
    const char* key;
  } rationals[] = {
      {"Shutter Speed:", "Exif.Photo.ShutterSpeedValue"},
      {"Exposure Time:", "Exif.Photo.ExposureTime"},
      {"Focal Length:", "Exif.Photo.FocalLength"},
      {"Aperture:", "Exif.Photo.ApertureValue"},
      {"F Number:", "Exif.Photo.FNumber"},
      {"Brightness:", "Exif.Photo.BrightnessValue"},
  };
  for (const auto& r : rationals) lines << QLatin1String(r.label) + RationalText(exif, r.key);
  return lines;
}

QString MissingFile(const QString& path) {
  return QStringLiteral("Error: Image file ") + path + QStringLiteral(" does not exists");
}

// Opens a JPEG picture for reading; null with message set when it cannot.
std::unique_ptr<Exiv2::Image> OpenJpeg(const QString& path, QString& message) {
  // A missing file is reported before exiv2 is asked. An exiv2 error and a non-JPEG picture both
  // get the "not a JPEG" message.
  if (!QFileInfo(path).isFile()) {
    message = MissingFile(path);
    return {};
  }
  try {
    auto image = Exiv2::ImageFactory::open(LocalPath(path));
    if (image.get() && image->imageType() == Exiv2::ImageType::jpeg)
      return std::unique_ptr<Exiv2::Image>(image.release());
  } catch (const Exiv2::AnyError&) {
  }
  message = QStringLiteral("Error: Image file ") + path + QStringLiteral(" is not a JPEG picture");
  return {};
}

// Reads the metadata of an opened picture; false with message set when it cannot.
bool ReadMetadata(Exiv2::Image& image, const QString& path, QString& message) {
  // The buffer is cleared just before reading, so only this read's warnings explain an empty
  // result.
  InstallMessageHandler();
  LibraryMessages().clear();
  try {
    image.readMetadata();
  } catch (const Exiv2::AnyError& e) {
    message = QStringLiteral("Error: The EXIF data of ") + path +
              QStringLiteral(" cannot be read: ") + QString::fromUtf8(e.what());
    return false;
  }
  // An empty EXIF block is a failure. Collected warnings become the reason; without them the
  // picture simply holds no EXIF data.
  if (image.exifData().empty()) {
    if (LibraryMessages().isEmpty())
      message = QStringLiteral("Error: Image file ") + path + QStringLiteral(" holds no EXIF data");
    else
      message = QStringLiteral("Error: The EXIF data of ") + path +
                QStringLiteral(" cannot be read: ") + LibraryMessages();
    return false;
  }
  return true;
}

// Replaces the picture with its new bytes through a temporary file beside it.
bool ReplaceFile(const QString& path, const QByteArray& bytes, QString& error) {
  // QSaveFile writes to a temporary file and puts it in place only on a successful commit.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString();
    return false;
  }
  // After cancelWriting, commit does not replace the target, so the picture keeps its old bytes.
  if (interruptNextWrite) {
    interruptNextWrite = false;
    file.write(bytes.left(bytes.size() / 2));
    file.cancelWriting();  // what is left of the write when the program stops here
    file.commit();
    error = QStringLiteral("Cannot write ") + path + QStringLiteral(": the write was interrupted");
    return false;
  }
  // A short write or a failed commit leaves the original file in place.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    error = QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString();
    return false;
  }
  // Reached only after a successful replace.
  QFile::remove(path + QStringLiteral("_original"));
  return true;
}

// Reads the picture into memory, lets change edit its EXIF data and writes it back.
template <class Change>
bool EditPicture(const QString& path, QString* error, Change change) {
  QString message;
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    if (error) *error = MissingFile(path);
    return false;
  }
  // The whole file is loaded so that exiv2 edits a copy in memory, and the file on disk changes
  // only in ReplaceFile.
  const QByteArray original = file.readAll();
  file.close();
  try {
    auto image = Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte*>(original.constData()), long(original.size()));
    if (!image.get() || image->imageType() != Exiv2::ImageType::jpeg) {
      if (error)
        *error = QStringLiteral("Error: Image file ") + path +
                 QStringLiteral(" is not a JPEG picture");
      return false;
    }
    image->readMetadata();
    // change edits a copy, which is then set back before writeMetadata rebuilds the image in
    // memory.
    Exiv2::ExifData exif = image->exifData();
    change(exif);
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    // Reads the whole rebuilt image from its start to get the new file bytes.
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf data = io.read(long(io.size()));
    const QByteArray bytes(reinterpret_cast<const char*>(data.pData_), int(data.size_));
    if (!ReplaceFile(path, bytes, message)) {
      if (error) *error = message;
      return false;
    }
  } catch (const Exiv2::AnyError& e) {
    if (error)
      *error = QStringLiteral("Error: The EXIF data of ") + path +
               QStringLiteral(" cannot be written: ") + QString::fromUtf8(e.what());
    return false;
  }
  return true;
}

// |degrees| as degrees, minutes and seconds rationals, the seconds to a millionth.
Exiv2::URationalValue DegreesValue(double degrees) {
  // Only the magnitude is stored; the N/S and E/W references carry the sign. For 48.51, micro is
  // 174636000000, which gives 48 degrees, 30 minutes and 36000000/1000000 seconds.
  const qint64 micro = std::llround(std::fabs(degrees) * 3600.0 * 1e6);
  Exiv2::URationalValue value;
  value.value_.push_back({uint32_t(micro / 3600000000LL), 1});
  value.value_.push_back({uint32_t(micro % 3600000000LL / 60000000LL), 1});
  value.value_.push_back({uint32_t(micro % 60000000LL), 1000000});
  return value;
}

void EraseKey(Exiv2::ExifData& exif, const char* key) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  // Searches again after every erase, so that every datum with the key is removed.
  while (it != exif.end()) {
    exif.erase(it);
    it = exif.findKey(Exiv2::ExifKey(key));
  }
}

}  // namespace

bool HasPosition(const TGpsWayPoint& wp) {
  // kNoPosition (-2000) fails the strict comparison, as does any value at or below -1000.
  return wp.latitude > kUnknownPosition && wp.longitude > kUnknownPosition;
}

void ResetPictureWaypoint(TGpsWayPoint& wp, const QString& path) {
  wp.name = path;
  wp.latitude = wp.longitude = kNoPosition;
  wp.altitude = 0;
  wp.time = 0;
  wp.datetime = 0;
}

bool ExifDateTimeToUnix(const QString& text, quint32& unixSeconds) {
  // Fields are read at fixed offsets, and the separators between them are not checked. Only the
  // first 19 characters are used.
  if (text.size() < 19) return false;
  int parts[6];
  const int starts[] = {0, 5, 8, 11, 14, 17};
  const int lengths[] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    parts[i] = text.mid(starts[i], lengths[i]).toInt(&ok);
    if (!ok) return false;
  }
  // A year 0 or 1 and an invalid date or time, such as a month of 0, are rejected before
  // conversion.
  if (parts[0] < 2) return false;
  const QDateTime t(QDate(parts[0], parts[1], parts[2]), QTime(parts[3], parts[4], parts[5]),
                    QTimeZone::utc());
  if (!t.isValid()) return false;
  const qint64 seconds = t.toSecsSinceEpoch();
  // The value must fit quint32, so times before 1970 fail.
  if (seconds < 0 || seconds > qint64(UINT32_MAX)) return false;
  unixSeconds = quint32(seconds);
  return true;
}

bool ReadPicture(const QString& path, TGpsWayPoint& wp, QStringList* info, QString* message) {
  // Resetting first means a failed read still leaves name as the path, with no position and time
  // 0.
  ResetPictureWaypoint(wp, path);
  QString why;
  std::unique_ptr<Exiv2::Image> image = OpenJpeg(path, why);
  if (!image || !ReadMetadata(*image, path, why)) {
    if (message) *message = why;
    if (info) *info = QStringList{why};
    return false;
  }
  const Exiv2::ExifData& exif = image->exifData();
  // The first key whose text parses wins. A present but unparsable text is noted only when message
  // is still empty, and the loop goes on to the next key.
  for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized",
                          "Exif.Image.DateTime"}) {
    const QString text = Text(exif, key);
    if (text.isEmpty()) continue;
    quint32 time = 0;
    if (ExifDateTimeToUnix(text, time)) {
      wp.time = time;
      break;
    }
    if (message && message->isEmpty())
      *message = QStringLiteral("The capture time of ") + path + QStringLiteral(" is no date: ") + text;
  }
  double latitude, longitude;
  // Both coordinates must be valid and in range; otherwise the waypoint keeps kNoPosition. The
  // reference letters then set the signs.
  if (Coordinate(Find(exif, "Exif.GPSInfo.GPSLatitude"), latitude) &&
      Coordinate(Find(exif, "Exif.GPSInfo.GPSLongitude"), longitude) && latitude <= 90 &&
      longitude <= 180) {
    if (Text(exif, "Exif.GPSInfo.GPSLatitudeRef").startsWith('S')) latitude = -latitude;
    if (Text(exif, "Exif.GPSInfo.GPSLongitudeRef").startsWith('W')) longitude = -longitude;
    wp.latitude = latitude;
    wp.longitude = longitude;
  }
  // The altitude is read even without a position. A reference of 1 means below sea level.
  if (const Exiv2::Exifdatum* alt = Find(exif, "Exif.GPSInfo.GPSAltitude");
      alt && alt->count() >= 1) {
    const Exiv2::Rational r = alt->toRational(0);
    if (r.second != 0) {
      const Exiv2::Exifdatum* ref = Find(exif, "Exif.GPSInfo.GPSAltitudeRef");
      const bool below = ref && ref->count() >= 1 && ref->toLong(0) == 1;
      wp.altitude = float(double(r.first) / double(r.second) * (below ? -1 : 1));
    }
  }
  if (info) *info = InfoLines(exif);
  return true;
}

bool WritePicturePosition(const QString& path, double latitude, double longitude,
                          double altitude, QString* error) {
  return EditPicture(path, error, [&](Exiv2::ExifData& exif) {
    Exiv2::DataValue version(Exiv2::unsignedByte);
    version.read("2 2 0 0");
    exif["Exif.GPSInfo.GPSVersionID"] = version;
    exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string(latitude < 0 ? "S" : "N");
    exif["Exif.GPSInfo.GPSLatitude"] = DegreesValue(latitude);
    exif["Exif.GPSInfo.GPSLongitudeRef"] = std::string(longitude < 0 ? "W" : "E");
    exif["Exif.GPSInfo.GPSLongitude"] = DegreesValue(longitude);
    Exiv2::DataValue ref(Exiv2::unsignedByte);
    ref.read(altitude < 0 ? "1" : "0");
    exif["Exif.GPSInfo.GPSAltitudeRef"] = ref;
    Exiv2::URationalValue alt;
    // Keeps four decimals: 123.45678 becomes 1234568/10000.
    alt.value_.push_back({uint32_t(std::llround(std::fabs(altitude) * 10000)), 10000});
    exif["Exif.GPSInfo.GPSAltitude"] = alt;
  });
}

bool RemovePicturePosition(const QString& path, QString* error) {
  // Only the six position tags go; the GPS version ID stays.
  return EditPicture(path, error, [](Exiv2::ExifData& exif) {
    for (const char* key : {"Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLatitude",
                            "Exif.GPSInfo.GPSLongitudeRef", "Exif.GPSInfo.GPSLongitude",
                            "Exif.GPSInfo.GPSAltitudeRef", "Exif.GPSInfo.GPSAltitude"})
      EraseKey(exif, key);
  });
}

void InterruptNextPictureWrite() { interruptNextWrite = true; }

QDateTime TExifCaptureTime::CaptureTime(const QString& file) {
  TGpsWayPoint wp;
  // A time of 0 counts as none, so the result is an invalid QDateTime.
  if (!ReadPicture(file, wp) || wp.time == 0) return {};
  return QDateTime::fromSecsSinceEpoch(wp.time, QTimeZone::utc());
}

}  // namespace pictures
