#include "album/devicelink/GpsBabel.h"

#include "album/common/Progress.h"
#include "album/devicelink/Process.h"
#include "album/locale/Localization.h"
#include "album/track/GpxFile.h"
#include "platform/AppFolders.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <cstring>

namespace {

std::function<void(const QString&)>& CommandLineHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

int& TimeoutMs() {
  static int timeout = kGpsBabelTimeoutMs;
  return timeout;
}

enum class TRunEnd { Finished, NotStarted, Cancelled, TimedOut };

struct TRunResult {
  TRunEnd end = TRunEnd::NotStarted;
  int exitStatus = -1;
};

// Runs GPSBabel to its end, a cancel in progress or the time-out, polling every 100 ms. The
// windows repaint meanwhile; user input is processed only when progress offers a Cancel (its
// window then keeps the others from being used).
TRunResult RunGpsBabel(const QStringList& arguments, IProgress& progress, bool cancellable,
                       QByteArray* output = nullptr) {
  TProcess process;
  process.ApplicationName = GpsBabelProgram();
  process.Arguments = arguments;
  process.ShowWindow = swoHIDE;
  process.SetOptions(poUsePipes | poStderrToOutPut);
  if (CommandLineHook()) CommandLineHook()(process.CommandLine());
  try {
    process.Execute();
  } catch (const EProcessError&) {
    return {};
  }
  TRunResult result;
  result.end = TRunEnd::Finished;
  QElapsedTimer clock;
  clock.start();
  QByteArray text;
  while (process.Running()) {
    process.Child().waitForFinished(100);
    text += process.OutPut()->ReadAvailable();
    if (QCoreApplication::instance())
      QCoreApplication::processEvents(cancellable ? QEventLoop::AllEvents
                                                  : QEventLoop::ExcludeUserInputEvents);
    if (!process.Running()) break;
    if (cancellable && progress.Cancelled()) {
      result.end = TRunEnd::Cancelled;
    } else if (clock.elapsed() > TimeoutMs()) {
      result.end = TRunEnd::TimedOut;
    } else {
      continue;
    }
    process.Terminate(-1);
    process.Child().waitForFinished(5000);
    break;
  }
  text += process.OutPut()->ReadAvailable();
  if (output) *output = text;
  result.exitStatus = result.end == TRunEnd::Finished ? process.ExitStatus() : -1;
  return result;
}

int RunGpsBabel(const QStringList& arguments, QByteArray* output = nullptr) {
  const TRunResult result = RunGpsBabel(arguments, NoProgress(), false, output);
  return result.end == TRunEnd::Finished ? result.exitStatus : -1;
}

void ShowError(const QString& text) {
  platform::AppMessageBox().ShowMessage(text, platform::MsgIcon::Error, platform::mbOK);
}

int ComTime(const QByteArray& bRecord) {
  // HHMMSS at characters 2 to 7 of a B record; -1 when they are no digits.
  if (bRecord.size() < 7) return -1;
  int value = 0;
  for (int i = 1; i < 7; ++i) {
    const char c = bRecord[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return (value / 10000) * 3600 + (value / 100 % 100) * 60 + value % 100;
}

}  // namespace

QString GpsBabelProgram() {
  const QString configured = qEnvironmentVariable("ODYSSA_GPSBABEL");
  if (!configured.isEmpty()) return configured;
  return QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
}

bool GpsBabelHasFormat(const QString& format) {
  static QSet<QString> formats = [] {
    QSet<QString> names;
    QByteArray listing;
    if (GpsBabelProgram().isEmpty() || RunGpsBabel({QStringLiteral("-^2")}, &listing) != 0)
      return names;
    for (const QByteArray& line : listing.split('\n')) {
      const QList<QByteArray> fields = line.split('\t');
      if (fields.size() > 2) names.insert(QString::fromUtf8(fields[2]));
    }
    return names;
  }();
  return formats.contains(format);
}

void SetGpsBabelCommandLineHook(std::function<void(const QString&)> hook) {
  CommandLineHook() = std::move(hook);
}

void SetGpsBabelTimeout(int milliseconds) {
  TimeoutMs() = milliseconds > 0 ? milliseconds : kGpsBabelTimeoutMs;
}

bool ConvertWithGPSBabel(const QString& input, const QString& output, const QString& inputFormat,
                         const QString& outputFormat, IProgress& progress) {
  const QString failed = FillIn(Tr(QStringLiteral("Main"), QStringLiteral("GPSBabelConvertError"),
                                   QStringLiteral("Error converting file %s to %s format")),
                                {input, outputFormat});
  if (GpsBabelProgram().isEmpty()) {
    ShowError(failed + "\n" +
              Tr(QStringLiteral("Main"), QStringLiteral("GPSBabelMissing"),
                 QStringLiteral("GPSBabel is not installed.")));
    return false;
  }
  for (const QString& format : {inputFormat, outputFormat})
    if (!GpsBabelHasFormat(format)) {
      ShowError(failed + "\n" +
                FillIn(Tr(QStringLiteral("Main"), QStringLiteral("GPSBabelFormatMissing"),
                          QStringLiteral("This GPSBabel has no format \"%s\".")),
                       {format}));
      return false;
    }
  QFile::remove(output);
  const bool cancellable = progress.AllowCancel(true);
  const TRunResult run =
      RunGpsBabel({QStringLiteral("-i"), inputFormat, QStringLiteral("-f"), input,
                   QStringLiteral("-o"), outputFormat, QStringLiteral("-F"), output},
                  progress, cancellable);
  progress.AllowCancel(false);
  if (run.end == TRunEnd::Cancelled || run.end == TRunEnd::TimedOut) {
    // What a stopped run left behind is no result.
    QFile::remove(output);
    ShowError(failed + "\n" +
              (run.end == TRunEnd::Cancelled
                   ? Tr(QStringLiteral("Main"), QStringLiteral("GPSBabelCancelled"),
                        QStringLiteral("GPSBabel was cancelled."))
                   : FillIn(Tr(QStringLiteral("Main"), QStringLiteral("GPSBabelTimedOut"),
                               QStringLiteral("GPSBabel did not finish within %s seconds and "
                                              "was stopped.")),
                            {QString::number(TimeoutMs() / 1000.0)})));
    return false;
  }
  if (QFileInfo::exists(output)) return true;
  ShowError(failed);
  return false;
}

QStringList GpsBabelTrackFilterArguments(const QString& file, double splitDistance,
                                         int splitTime) {
  QString filter = QStringLiteral("track,pack");
  if (splitDistance > 0) filter += QStringLiteral(",sdistance=%1k").arg(splitDistance / 1000, 0, 'f', 2);
  if (splitTime > 0) filter += QStringLiteral(",split=%1s").arg(splitTime);
  return {QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"), file,
          QStringLiteral("-x"), filter, QStringLiteral("-o"), QStringLiteral("gpx"),
          QStringLiteral("-F"), file};
}

bool FilterGpsBabelTracks(const QString& file, double splitDistance, int splitTime) {
  if (GpsBabelProgram().isEmpty()) return false;
  KeepOneAltitudeTrack(file);
  return RunGpsBabel(GpsBabelTrackFilterArguments(file, splitDistance, splitTime)) == 0;
}

bool MergeGpsBabelTracks(const QString& file) {
  if (GpsBabelProgram().isEmpty()) return false;
  return RunGpsBabel({QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"), file,
                      QStringLiteral("-x"), QStringLiteral("track,merge"), QStringLiteral("-o"),
                      QStringLiteral("gpx"), QStringLiteral("-F"), file}) == 0;
}

bool KeepOneAltitudeTrack(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return false;
  pugi::xml_document doc;
  if (!ParseGpxDocument(in.readAll(), doc)) return false;
  in.close();
  // A flight read from an IGC file comes as two copies of the same flight (pressure and GPS
  // altitudes); the filter would join them into one zigzag. The GPS copy stays.
  bool hasGpsCopy = false;
  for (pugi::xpath_node x : doc.select_nodes("//trk"))
    if (std::strcmp(x.node().child_value("name"), "GNSSALTTRK") == 0) hasGpsCopy = true;
  if (!hasGpsCopy) return false;
  for (pugi::xpath_node x : doc.select_nodes("//trk"))
    if (std::strcmp(x.node().child_value("name"), "GNSSALTTRK") != 0)
      x.node().parent().remove_child(x.node());
  return SaveGpxDocument(doc, file, nullptr);
}

QStringList GpsBabelDeviceReadArguments(const QString& device, int baud, const QString& port,
                                        const QString& outputFile, bool waypoints) {
  QString input = device;
  if (device == QLatin1String("Magellan")) input += QStringLiteral(",baud=%1").arg(baud);
  return {waypoints ? QStringLiteral("-w") : QStringLiteral("-t"), QStringLiteral("-D5"),
          QStringLiteral("-i"), input.toLower(), QStringLiteral("-f"), port,
          QStringLiteral("-o"), QStringLiteral("gpx"), QStringLiteral("-F"), outputFile};
}

QStringList GpsBabelDeviceWriteArguments(const QString& inputFile, int baud, const QString& port) {
  return {QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"), inputFile,
          QStringLiteral("-o"), QStringLiteral("magellan,baud=%1").arg(baud),
          QStringLiteral("-F"), port};
}

QByteArray PrepareIgcText(const QByteArray& text) {
  QList<QByteArray> kept;
  QByteArray previous;
  int lineNo = 0;
  for (QByteArray line : text.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    ++lineNo;
    if (lineNo == 1 && !line.startsWith('A')) kept << "AXXX This file does not contain A record";
    if (line.isEmpty() || line == previous) continue;
    const char kind = line[0];
    if (kind != 'A' && kind != 'H' && kind != 'B' && kind != 'I' && kind != 'G') continue;
    if (kind == 'H') {
      if (!line.startsWith("HFDTE")) continue;  // also "HFDTEDATE"
      const qsizetype comma = line.indexOf(',');
      if (comma >= 0) line.truncate(comma);
    }
    if (line.endsWith(',')) line.chop(1);
    if (kind == 'B') {
      const int time = ComTime(line);
      // A fix earlier than the one before: that one goes when it still lies after the fix
      // before it; otherwise this one is dropped when less than 180 s earlier.
      int last = -1, beforeLast = -1;
      int lastIndex = -1;
      for (int i = int(kept.size()) - 1; i >= 0; --i)
        if (kept[i].startsWith('B')) {
          if (last < 0) {
            last = ComTime(kept[i]);
            lastIndex = i;
          } else {
            beforeLast = ComTime(kept[i]);
            break;
          }
        }
      if (time >= 0 && last >= 0 && time < last) {
        if (beforeLast >= 0 && time > beforeLast) {
          kept.removeAt(lastIndex);
        } else if (last - time < 180) {
          continue;
        }
      }
    }
    kept << line;
    previous = line;
  }
  QByteArray out;
  for (const QByteArray& line : kept) out += line + "\r\n";
  return out;
}

QString PrepareIgcForImport(const QString& igcFile) {
  QFile in(igcFile);
  if (!in.open(QIODevice::ReadOnly)) return {};
  const QString target = platform::PrivateTempFolder() + "/tmptrack.igc";
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) return {};
  out.write(PrepareIgcText(in.readAll()));
  return out.commit() ? target : QString();
}
