/*
 * Finds the Navdrop device tool and builds its option lists for a download and a waypoint upload.
 * NavdropProgram takes the environment variable when it is set and searches beside the executable
 * only when it is not. Both builders start with the port option from NavdropPortOption, the unit
 * and a window option, add the time-out and notification options through AddNotify, then "/exit",
 * with the file option last.
 */
#include "album/devicelink/NavdropLink.h"

#include "album/devicelink/DeviceConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

bool Runnable(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

// The time-out goes in only when positive, session only with a notify name; e.g. timeout 30, name
// "x", session 7 add "/timeout=30", "/notify=x", "/session=7".
void AddNotify(QStringList& args, const QString& notifyName, quint32 session, int timeout) {
  if (timeout > 0) args << QStringLiteral("/timeout=%1").arg(timeout);
  if (notifyName.isEmpty()) return;
  args << QStringLiteral("/notify=") + notifyName << QStringLiteral("/session=%1").arg(session);
}

}  // namespace

QString NavdropProgram() {
  const QString configured = qEnvironmentVariable("ODYSSA_NAVDROP");
  // A variable naming something that cannot run gives an empty result and no search, so a wrong
  // setting is not hidden by another installation's tool.
  if (!configured.isEmpty()) return Runnable(configured) ? configured : QString();
  const QDir here(QCoreApplication::applicationDirPath());
  // Installed beside the album; in the build tree the album lives in album/app and the device
  // tool in devtool/app (tests run from tests/...: two or three levels below the top).
  const QStringList candidates = {
      here.filePath(QStringLiteral("Navdrop")),
      here.filePath(QStringLiteral("Navdrop/Navdrop")),
      here.filePath(QStringLiteral("../../devtool/app/Navdrop")),
      here.filePath(QStringLiteral("../../../devtool/app/Navdrop")),
  };
  for (const QString& c : candidates)
    if (Runnable(c)) return QFileInfo(c).canonicalFilePath();
  return {};
}

QStringList NavdropDownloadArguments(int port, const QList<TComPort>& ports,
                                     const QString& unitName, bool waypoints,
                                     const QString& outputFile, const QString& notifyName,
                                     quint32 session, int timeout) {
  QStringList args = {NavdropPortOption(port, ports), QStringLiteral("/gps=") + unitName,
                      QStringLiteral("/overwrite"), QStringLiteral("/win=0")};
  AddNotify(args, notifyName, session, timeout);
  args << QStringLiteral("/exit");
  // Tracks go to an OziExplorer log without splitting; waypoints go to a waypoint file.
  if (!waypoints) args << QStringLiteral("/nosplit");
  args << (waypoints ? QStringLiteral("/rd_wpt=") : QStringLiteral("/ozi_log=")) + outputFile;
  return args;
}

QStringList NavdropUploadArguments(int port, const QList<TComPort>& ports, const QString& unitName,
                                   const QString& waypointFile, const QString& notifyName,
                                   quint32 session, int timeout) {
  QStringList args = {NavdropPortOption(port, ports), QStringLiteral("/gps=") + unitName,
                      QStringLiteral("/win=0")};
  AddNotify(args, notifyName, session, timeout);
  args << QStringLiteral("/exit") << QStringLiteral("/wr_wpt=") + waypointFile;
  return args;
}
