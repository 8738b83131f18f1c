#pragma once
// Pictures made by the tests: Qt writes a small JPEG, exiv2 adds the EXIF tags a test needs.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <exiv2/exiv2.hpp>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace testpictures {

// A 64 x 48 JPEG at path without any EXIF data.
inline void MakeJpeg(const QString& path, QColor color = QColor(70, 130, 180)) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(color);
  if (!image.save(path, "JPEG")) throw std::runtime_error("cannot write a test JPEG");
}

// Changes the EXIF data of a picture with exiv2.
inline void EditExif(const QString& path, const std::function<void(Exiv2::ExifData&)>& edit) {
  auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
  image->readMetadata();
  Exiv2::ExifData exif = image->exifData();
  edit(exif);
  image->setExifData(exif);
  image->writeMetadata();
}

// A JPEG taken at camera time original ("yyyy:mm:dd hh:mm:ss"; none when empty) by a camera
// model, with exposure values.
inline void MakePicture(const QString& path, const std::string& original,
                        QColor color = QColor(70, 130, 180)) {
  MakeJpeg(path, color);
  EditExif(path, [&](Exiv2::ExifData& exif) {
    exif["Exif.Image.Model"] = std::string("Test Camera");
    exif["Exif.Image.DateTime"] = std::string(original.empty() ? "2001:01:01 00:00:00" : original);
    if (!original.empty()) exif["Exif.Photo.DateTimeOriginal"] = original;
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    exif["Exif.Photo.BrightnessValue"] = Exiv2::Rational(-3, 2);
    exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
    exif["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
  });
}

// Degrees as exiv2's degrees, minutes, seconds value (for pictures positioned by a camera).
inline void SetGps(const QString& path, double latitude, double longitude) {
  EditExif(path, [&](Exiv2::ExifData& exif) {
    const auto dms = [](double deg) {
      deg = std::fabs(deg);
      const int d = int(deg);
      const int m = int((deg - d) * 60);
      const double s = ((deg - d) * 60 - m) * 60;
      Exiv2::URationalValue v;
      v.value_ = {{uint32_t(d), 1}, {uint32_t(m), 1}, {uint32_t(std::lround(s * 10000)), 10000}};
      return v;
    };
    exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string(latitude < 0 ? "S" : "N");
    exif["Exif.GPSInfo.GPSLatitude"] = dms(latitude);
    exif["Exif.GPSInfo.GPSLongitudeRef"] = std::string(longitude < 0 ? "W" : "E");
    exif["Exif.GPSInfo.GPSLongitude"] = dms(longitude);
  });
}

}  // namespace testpictures
