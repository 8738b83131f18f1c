#pragma once
// A transfer with a GPS unit through an agent, port after port until one works: the download of
// tracks and/or waypoints (as GPX text) and the upload of waypoints. What happens is told to a
// view: connection log lines and the progress the agent reports.

#include "album/devicelink/DeviceConnection.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TGPSWayPointList;

class ITransferView {
 public:
  virtual ~ITransferView() = default;
  virtual void Log(const QString& line) = 0;
  virtual void ClearProgress() = 0;
  virtual void ShowProgress(int total, int current) = 0;
};

// What a notification of the device tool means for the progress bar.
struct TProgressNotice {
  enum Kind { None, Started, Progress } kind = None;
  int current = 0, total = 0;
};
// "Transfer started" (any case) clears the bar; "Progress 120/400" shows 120 of 400 (an unknown
// total counts as 40, a missing current as 1); "Sent wpt 3/50" counts the same way. Anything
// else is only a sign of life.
TProgressNotice ParseProgressNotice(const QString& text);

struct TTransferRequest {
  int device = 0;  // index of GpsDevices()
  int baud = 9600;
  int agent = 1;     // TDeviceAgent
  QList<int> ports;  // in the order to try
  QList<TComPort> comPorts;
};

struct TDownloadRequest : TTransferRequest {
  bool tracks = true;
  bool waypoints = false;
};

struct TDownloadResult {
  QByteArray tracksGpx, waypointsGpx;  // empty when nothing came
  int port = -1;                       // the port that delivered, -1 when none
  bool Ok() const { return port >= 0; }
};

// Downloads what the request asks for. Waypoints after tracks come from the port that gave the
// tracks. Temporary files live in the album's private temporary folder.
TDownloadResult DownloadFromDevice(const TDownloadRequest& request, ITransferView& view);

// Uploads waypoints; gives the port that took them, -1 when none did (the log says why for
// each port). Through Navdrop the names go as unit identifiers (NavdropWaypointId): Navdrop,
// running unattended, refuses the whole file for one name that is none.
int UploadWaypointsToDevice(const TTransferRequest& request, const TGPSWayPointList& waypoints,
                            ITransferView& view);

// A waypoint name as an identifier Navdrop accepts unattended: leading and trailing blanks
// dropped, lower-case letters upper-cased, every character other than "A"-"Z", "0"-"9" and "-"
// made "-", cut after six characters; an empty name gives "WP" and number.
QString NavdropWaypointId(const QString& name, int number);

// Log texts shared with the windows.
QString NoDeviceText();  // "No GPS device seems to be connected to your computer."
