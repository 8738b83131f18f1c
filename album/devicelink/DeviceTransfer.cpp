#include "album/devicelink/DeviceTransfer.h"

#include "album/devicelink/AgentRun.h"
#include "album/devicelink/GpsBabel.h"
#include "album/devicelink/GpsDevices.h"
#include "album/devicelink/NavdropLink.h"
#include "album/locale/Localization.h"
#include "album/track/WayPoints.h"
#include "platform/AppFolders.h"
#include "platform/NotificationReceiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("GPSDownload"), QLatin1String(item), QString::fromUtf8(text));
}

QString TempFile(const char* name) {
  return QDir(platform::PrivateTempFolder()).filePath(QLatin1String(name));
}

// GPSBabel is there: a program of that name runs (a configured path that exists, or one on the
// PATH).
bool GpsBabelFound() {
  const QString program = GpsBabelProgram();
  if (program.isEmpty()) return false;
  const QFileInfo info(program);
  if (info.isAbsolute()) return info.isFile() && info.isExecutable();
  return !QStandardPaths::findExecutable(program).isEmpty();
}

QByteArray ReadAll(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

struct TPortOutcome {
  bool ok = false;
  QString reason;
  bool stop = false;  // no other port can do better (a program is missing)
};

void LogLookingFor(const TTransferRequest& r, int port, ITransferView& view) {
  view.Log(FillIn(T("LookingFor", "Looking for %s on %s..."),
                  {GpsDevices().value(r.device).displayName.toUpper(), PortText(port).toUpper()}));
}

TAgentHooks ProgressHooks(ITransferView& view) {
  TAgentHooks hooks;
  hooks.notification = [&view](const QString& text) {
    const TProgressNotice n = ParseProgressNotice(text);
    if (n.kind == TProgressNotice::Started) view.ClearProgress();
    if (n.kind == TProgressNotice::Progress) view.ShowProgress(n.total, n.current);
  };
  return hooks;
}

TPortOutcome MissingNavdrop() {
  return {false,
          T("NavdropMissing", "Navdrop was not found beside the album (%s).")
              .replace(QLatin1String("%s"), QCoreApplication::applicationDirPath()),
          true};
}

TPortOutcome MissingGpsBabel() {
  return {false, T("GPSBabelMissing", "GPSBabel is not installed (it is looked for on the PATH)."),
          true};
}

// One Navdrop run on port: a download into resultFile, or the upload of resultFile.
TPortOutcome RunNavdrop(const TTransferRequest& r, int port, bool waypoints, bool upload,
                        const QString& resultFile, ITransferView& view) {
  const QString program = NavdropProgram();
  if (program.isEmpty()) return MissingNavdrop();
  LogLookingFor(r, port, view);
  platform::NotificationReceiver* channel = AlbumNotifications();
  const QString notifyName = channel ? channel->Name() : QString();
  const quint32 session = NextAgentSession();
  const QString unit = GpsDevices().value(r.device).unitName;
  if (!upload) QFile::remove(resultFile);
  const int timeout = TDeviceSettings::Load().timeout;
  const QStringList args =
      upload
          ? NavdropUploadArguments(port, r.comPorts, unit, resultFile, notifyName, session, timeout)
          : NavdropDownloadArguments(port, r.comPorts, unit, waypoints, resultFile, notifyName,
                                     session, timeout);
  const TAgentResult run = RunAgent(program, args, channel ? session : 0, ProgressHooks(view));
  const TAgentVerdict verdict = JudgeNavdropRun(run, upload || QFileInfo::exists(resultFile));
  // A failed download leaves nothing behind that a later step could take for a result.
  if (!verdict.ok && !upload) QFile::remove(resultFile);
  return {verdict.ok, verdict.reason, !run.started};
}

// GPSBabel's words for "nothing answers on this port".
bool NoUnitOnPort(const QByteArray& text) {
  return text.contains("MAGPROTO cannot open") || text.contains("GARMIN:Can't init usb") ||
         text.contains("[ERROR] GPS_Packet_Read: Timeout");
}

QString LastLine(const QByteArray& text) {
  const QList<QByteArray> lines = text.trimmed().split('\n');
  return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last()).trimmed();
}

TPortOutcome JudgeGpsBabel(const TAgentResult& run, bool fileExists) {
  if (!run.started) return {false, run.startError, true};
  if (run.watchdog)
    return {false, QStringLiteral("GPSBabel gave no sign of life for %1 s and was ended")
                       .arg(kAgentSilenceLimitS)};
  if (NoUnitOnPort(run.err + run.out))
    return {false, T("PortFoundButNoGPS", "Port found, but no GPS device connected to it.")};
  if (run.err.contains("MAGPROTO: Read error")) return {false, T("Failed", "Failed")};
  if (run.exitCode == 0 && !run.crashed && fileExists) return {true, {}};
  const QString said = LastLine(run.err);
  return {false, said.isEmpty() ? T("Failed", "Failed") : said};
}

// A GPSBabel read of tracks or waypoints on port into gpxFile.
TPortOutcome RunGpsBabelRead(const TTransferRequest& r, int port, bool waypoints,
                             const QString& gpxFile, ITransferView& view) {
  if (!GpsBabelFound()) return MissingGpsBabel();
  const QString program = GpsBabelProgram();
  const QString portName = GpsBabelPort(port, r.comPorts);
  if (portName.isEmpty()) return {false, T("Failed", "Failed")};
  LogLookingFor(r, port, view);
  QFile::remove(gpxFile);
  // Progress from GPSBabel's debug output: the record count a Garmin announces ("Rx Data:10 1b
  // 02" and two bytes, low first), and one record per data packet.
  int records = 0, total = 0;
  QByteArray pending;  // output not yet looked through (a line may come in pieces)
  const QByteArray tag = waypoints ? QByteArrayLiteral("(WPTDAT") : QByteArrayLiteral("(TRKDAT");
  static const QByteArray announce = QByteArrayLiteral("Rx Data:10 1b 02 ");
  TAgentHooks hooks;
  hooks.output = [&](const QByteArray& piece) {
    pending += piece;
    const qsizetype end = pending.lastIndexOf('\n') + 1;
    if (end == 0) return;
    const QByteArray lines = pending.left(end);
    pending.remove(0, end);
    const qsizetype at = lines.indexOf(announce);
    if (at >= 0) {
      bool low = false, high = false;
      const int count = lines.mid(at + announce.size(), 2).toInt(&low, 16) +
                        256 * lines.mid(at + announce.size() + 3, 2).toInt(&high, 16);
      if (low && high) {
        total = count;
        records = 0;
        view.ClearProgress();
      }
    }
    const int more = int(lines.count(tag));
    if (more == 0) return;
    records += more;
    view.ShowProgress(std::max(total, records), records);
  };
  const QString device = GpsDevices().value(r.device).displayName;
  const TAgentResult run = RunAgent(
      program, GpsBabelDeviceReadArguments(device, r.baud, portName, gpxFile, waypoints), 0, hooks);
  const TPortOutcome outcome = JudgeGpsBabel(run, QFileInfo::exists(gpxFile));
  if (!outcome.ok) QFile::remove(gpxFile);
  return outcome;
}

// One kind of data from one port, by the request's agent: the GPX text, empty on failure.
QByteArray ReadFromPort(const TTransferRequest& r, int port, bool waypoints, ITransferView& view,
                        TPortOutcome& outcome) {
  const QString gpx = TempFile("trackinfo.gpx");
  QFile::remove(gpx);
  // Magellan waypoints are read by GPSBabel: the device tool does not read them.
  const bool babel = GpsBabelSpeaks(r.device) &&
                     (r.agent == daGPSBabel || (waypoints && r.device == kMagellanDevice));
  if (babel) {
    outcome = RunGpsBabelRead(r, port, waypoints, gpx, view);
    // GPSBabel gives one track with a segment per track of the unit.
    if (outcome.ok && !waypoints && !MergeGpsBabelTracks(gpx))
      outcome = {false, T("Failed", "Failed")};
  } else {
    if (!GpsBabelFound()) {
      outcome = MissingGpsBabel();  // it converts the device tool's files
      return {};
    }
    const QString ozi = gpx + QStringLiteral(".ozi");
    outcome = RunNavdrop(r, port, waypoints, false, ozi, view);
    if (outcome.ok &&
        !ConvertWithGPSBabel(ozi, gpx, QStringLiteral("ozi"), QStringLiteral("gpx"))) {
      outcome = {false, T("Failed", "Failed"), true};
    }
    QFile::remove(ozi);
  }
  QByteArray data = outcome.ok ? ReadAll(gpx) : QByteArray();
  QFile::remove(gpx);
  if (outcome.ok && data.isEmpty()) outcome = {false, T("Failed", "Failed")};
  return data;
}

// Tries the ports in order; gives the data and sets port to the one that gave it.
QByteArray ScanPorts(const TTransferRequest& r, const QList<int>& ports, bool waypoints,
                     ITransferView& view, int& port) {
  port = -1;
  for (int candidate : ports) {
    TPortOutcome outcome;
    const QByteArray data = ReadFromPort(r, candidate, waypoints, view, outcome);
    if (outcome.ok) {
      port = candidate;
      return data;
    }
    view.Log(T("Failed", "Failed") + QStringLiteral(": ") + outcome.reason);
    if (outcome.stop) break;
  }
  return {};
}

}  // namespace

QString NoDeviceText() {
  return T("NoGPSDeviceConnected", "No GPS device seems to be connected to your computer.");
}

TProgressNotice ParseProgressNotice(const QString& text) {
  TProgressNotice n;
  const QString lower = text.toLower();
  if (lower.contains(QLatin1String("transfer")) && lower.contains(QLatin1String("started"))) {
    n.kind = TProgressNotice::Started;
    return n;
  }
  QString rest;
  if (lower.startsWith(QLatin1String("progress")))
    rest = text.mid(9);
  else if (lower.startsWith(QLatin1String("sent wpt ")))
    rest = text.mid(9);
  else
    return n;
  n.kind = TProgressNotice::Progress;
  const qsizetype slash = rest.indexOf('/');
  bool ok = false;
  n.current = rest.left(slash < 0 ? rest.size() : slash).trimmed().toInt(&ok);
  if (!ok) n.current = 1;
  n.total = slash < 0 ? 0 : rest.mid(slash + 1).trimmed().toInt(&ok);
  if (slash < 0 || !ok || n.total <= 0) n.total = 40;
  return n;
}

TDownloadResult DownloadFromDevice(const TDownloadRequest& request, ITransferView& view) {
  TDownloadResult result;
  int port = -1;
  if (request.tracks) {
    result.tracksGpx = ScanPorts(request, request.ports, false, view, port);
    if (port < 0) {
      view.Log(NoDeviceText());
      return result;
    }
  }
  if (request.waypoints) {
    view.ClearProgress();
    const QList<int> ports = port >= 0 ? QList<int>{port} : request.ports;
    result.waypointsGpx = ScanPorts(request, ports, true, view, port);
    if (port < 0) {
      view.Log(NoDeviceText());
      return result;
    }
  }
  result.port = port;
  if (port >= 0) TDeviceSettings::SavePort(port);
  return result;
}

QString NavdropWaypointId(const QString& name, int number) {
  QString id = name.trimmed().left(6).toUpper();
  for (QChar& c : id)
    if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-')) c = u'-';
  return id.isEmpty() ? QStringLiteral("WP") + QString::number(number) : id;
}

int UploadWaypointsToDevice(const TTransferRequest& r, const TGPSWayPointList& waypoints,
                            ITransferView& view) {
  const QString gpx = TempFile("wptogps.gpx");
  const bool babel = r.device == kMagellanDevice;
  TGPSWayPointList sent;
  for (const TGpsWayPoint& wp : waypoints) {
    TGpsWayPoint& copy = sent.AddNew();
    copy.Assign(wp);
    if (!babel) copy.name = NavdropWaypointId(wp.name, sent.Count());
  }
  QString error;
  if (!sent.SaveToFile(gpx, &error)) {
    view.Log(error);
    return -1;
  }
  const QString wpt = gpx + QStringLiteral(".wpt");
  if (!babel) {
    QFile::remove(wpt);
    if (!GpsBabelFound()) {
      view.Log(MissingGpsBabel().reason);
      return -1;
    }
    if (!ConvertWithGPSBabel(gpx, wpt, QStringLiteral("gpx"), QStringLiteral("ozi"))) {
      view.Log(T("MakeSureNoNationalChars",
                 "Make sure you don't use national charecters in waypoint names"));
      return -1;
    }
  }
  int done = -1;
  for (int port : r.ports) {
    TPortOutcome outcome;
    if (babel) {
      const QString portName = GpsBabelPort(port, r.comPorts);
      if (!GpsBabelFound()) {
        outcome = MissingGpsBabel();
      } else if (!portName.isEmpty()) {
        LogLookingFor(r, port, view);
        const TAgentResult run =
            RunAgent(GpsBabelProgram(), GpsBabelDeviceWriteArguments(gpx, r.baud, portName), 0);
        outcome = JudgeGpsBabel(run, true);
      } else {
        outcome = {false, T("Failed", "Failed")};
      }
    } else {
      outcome = RunNavdrop(r, port, true, true, wpt, view);
    }
    if (outcome.ok) {
      done = port;
      break;
    }
    view.Log(T("Failed", "Failed") + QStringLiteral(": ") + outcome.reason);
    if (outcome.stop) break;
  }
  QFile::remove(wpt);
  QFile::remove(gpx);
  if (done < 0)
    view.Log(NoDeviceText());
  else
    TDeviceSettings::SavePort(done);
  return done;
}
