/*
 * Gathers picture metadata by running the external ExifTool program once over many files and
 * merging its text output into waypoints that the EXIF library has already filled. ReadPictures
 * reads each path with ReadPicture, then passes only the existing files, with their waypoints in
 * the same order, to ReadWithExifTool. ReadWithExifTool builds the argument list, runs the program
 * through a pipe with a timeout and hands the whole output to ParseExifToolOutput. The parser
 * matches each section of output to a file by its path and overwrites latitude, longitude,
 * altitude and time only where it can read a value.
 */
#include "album/pictures/ExifTool.h"

#include "album/common/NumberText.h"
#include "album/devicelink/Process.h"
#include "album/pictures/PictureExif.h"
#include "album/track/WayPoints.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace pictures {

namespace {

// The number in front of "#" (or of the first blank); false when it is none.
bool LeadingNumber(const QString& value, QChar end, double& number) {
  // When end is absent, cut is -1 and the whole value is read; for "12.50000000 # S" with '#', the
  // text "12.50000000" is kept and read as 12.5.
  const int cut = value.indexOf(end);
  return TryPointStrToFloat(QStringView(value).left(cut < 0 ? value.size() : cut).trimmed(),
                            number);
}

}  // namespace

QString ExifToolProgram() {
  // A non-empty variable is used as it stands, without a PATH lookup.
  const QString configured = qEnvironmentVariable("ODYSSA_EXIFTOOL");
  if (!configured.isEmpty()) return configured;
  return QStandardPaths::findExecutable(QStringLiteral("exiftool"));
}

QStringList ExifToolArguments(const QStringList& files) {
  // "-c" prints coordinates as decimal degrees with 8 places followed by " #", which LeadingNumber
  // cuts at. "-d" gives dates the "yyyy:mm:dd hh:mm:ss" shape that ExifDateTimeToUnix reads.
  QStringList arguments{QStringLiteral("-c"), QStringLiteral("%.8f #"), QStringLiteral("-d"),
                        QStringLiteral("%Y:%m:%d %H:%M:%S")};
  for (const QString& file : files) arguments << QFileInfo(file).absoluteFilePath();
  return arguments;
}

void ParseExifToolOutput(const QString& output, const QStringList& files,
                         const std::vector<TGpsWayPoint*>& waypoints) {
  // With a single file, no header line is needed to select it, so parsing starts on its waypoint.
  // With several files, lines are ignored until a header names one.
  TGpsWayPoint* wp = files.size() == 1 && !waypoints.empty() ? waypoints[0] : nullptr;
  QString captureTime;
  // Commits the pending capture time to the current waypoint. A text that is no date leaves
  // wp->time as the library set it.
  const auto takeTime = [&] {
    quint32 time = 0;
    if (wp && !captureTime.isEmpty() && ExifDateTimeToUnix(captureTime, time)) wp->time = time;
  };
  for (QString line : output.split('\n')) {
    // Drops the carriage return of CRLF line ends so that tags and values compare exactly.
    if (line.endsWith('\r')) line.chop(1);
    if (line.startsWith(QLatin1String("========"))) {
      // The previous section's time must be stored before wp moves to the next file.
      takeTime();
      captureTime.clear();
      // The path is compared exactly with the given paths. A header that names none sets wp to
      // null, so that section's lines are skipped.
      const int index = files.indexOf(line.mid(8).trimmed());
      wp = index >= 0 && std::size_t(index) < waypoints.size() ? waypoints[std::size_t(index)]
                                                               : nullptr;
      continue;
    }
    const int colon = line.indexOf(':');
    // Lines without a colon, such as merged stderr text, and lines outside a known file are
    // skipped.
    if (colon < 0 || !wp) continue;
    const QString tag = line.left(colon).trimmed();
    const QString value = line.mid(colon + 1).trimmed();
    double number = 0;
    if (tag == QLatin1String("GPS Latitude")) {
      // The sign comes from a letter anywhere in the value: "12.5 # S" gives -12.5.
      if (LeadingNumber(value, '#', number))
        wp->latitude = value.contains('N') ? number : -number;
    } else if (tag == QLatin1String("GPS Longitude")) {
      if (LeadingNumber(value, '#', number))
        wp->longitude = value.contains('E') ? number : -number;
    } else if (tag == QLatin1String("GPS Altitude")) {
      // The number before the first blank is used, so "250 m Below Sea Level" gives -250.
      if (LeadingNumber(value, ' ', number))
        wp->altitude = float(value.contains(QLatin1String("Below")) ? -number : number);
    } else if (tag == QLatin1String("Date/Time Original")) {
      // The original time replaces whatever was taken, while Create Date only fills an empty slot,
      // so the original time wins in either order.
      captureTime = value.left(20);
    } else if (tag == QLatin1String("Create Date") && captureTime.isEmpty()) {
      captureTime = value.left(20);
    }
  }
  takeTime();
}

bool ReadWithExifTool(const QStringList& files, const std::vector<TGpsWayPoint*>& waypoints,
                      QString* error, int timeoutMs) {
  const QString program = ExifToolProgram();
  if (program.isEmpty()) {
    if (error) *error = QStringLiteral("ExifTool is not installed");
    return false;
  }
  QStringList absolute;
  for (const QString& file : files) absolute << QFileInfo(file).absoluteFilePath();
  TProcess process;
  process.ApplicationName = program;
  process.Arguments = ExifToolArguments(absolute);
  process.ShowWindow = swoHIDE;
  process.SetOptions(poUsePipes | poStderrToOutPut);
  try {
    process.Execute();
  } catch (const EProcessError& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  }
  QByteArray output;
  QElapsedTimer clock;
  clock.start();
  // The pipe is read on every pass so that it keeps draining while the program runs.
  while (process.Running()) {
    output += process.OutPut()->ReadAvailable();
    // On timeout nothing is parsed, so the waypoints keep the values they already held.
    if (clock.elapsed() > timeoutMs) {
      process.Terminate(1);
      if (error) *error = QStringLiteral("ExifTool did not end: ") + process.CommandLine();
      return false;
    }
    QThread::msleep(20);
  }
  // Collects output written between the last poll and the program's end.
  output += process.OutPut()->ReadAvailable();
  ParseExifToolOutput(QString::fromUtf8(output), absolute, waypoints);
  return true;
}

std::vector<std::unique_ptr<TGpsWayPoint>> ReadPictures(const QStringList& paths,
                                                        bool useExifTool) {
  std::vector<std::unique_ptr<TGpsWayPoint>> result;
  QStringList existing;
  std::vector<TGpsWayPoint*> existingPoints;
  for (const QString& path : paths) {
    auto wp = std::make_unique<TGpsWayPoint>();
    ReadPicture(path, *wp);
    // Every path gets a waypoint, even one for a missing file, but only existing files go to
    // ExifTool. existingPoints stays index-aligned with existing.
    if (QFileInfo(path).isFile()) {
      existing << path;
      existingPoints.push_back(wp.get());
    }
    result.push_back(std::move(wp));
  }
  // The result is not checked; if ExifTool fails, the library's values stand.
  if (useExifTool && !existing.isEmpty()) ReadWithExifTool(existing, existingPoints);
  return result;
}

}  // namespace pictures
