#include "devtool/protocols/garmin/GarminRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/access/UsbAccess.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/garmin/GarminOptions.h"
#include "devtool/protocols/garmin/PowerOff.h"
#include "devtool/protocols/garmin/TrackLogDownload.h"
#include "devtool/protocols/garmin/TrackUpload.h"
#include "devtool/protocols/garmin/WaypointDownload.h"
#include "devtool/protocols/garmin/WaypointUpload.h"

namespace garmin {

namespace {

namespace fn = access_function;

// The operations by link, so one sequence below serves both.
int DownloadTrackLog(SerialLink& l, const Unit& u, TrackPoints& p) {
  return SerialTrackLogDownload(l, u, p);
}
int DownloadTrackLog(UsbLink& l, const Unit& u, TrackPoints& p) {
  return UsbTrackLogDownload(l, u, p);
}
int DownloadWaypoints(SerialLink& l, const Unit& u, Waypoints& w, const WaypointCheck& c) {
  return SerialWaypointDownload(l, u, w, c);
}
int DownloadWaypoints(UsbLink& l, const Unit& u, Waypoints& w, const WaypointCheck& c) {
  return UsbWaypointDownload(l, u, w, c);
}
int UploadWaypoints(SerialLink& l, const Unit& u, const Waypoints& w) {
  return SerialWaypointUpload(l, u, w);
}
int UploadWaypoints(UsbLink& l, const Unit& u, const Waypoints& w) {
  return UsbWaypointUpload(l, u, w);
}
int UploadTrack(SerialLink& l, const Unit& u, const Waypoints& w, const TrackUploadInfo& i) {
  return SerialTrackUpload(l, u, w, i);
}
int UploadTrack(UsbLink& l, const Unit& u, const Waypoints& w, const TrackUploadInfo& i) {
  return UsbTrackUpload(l, u, w, i);
}

template <typename T>
T TakeInput(GpsAccessBlock& block) {
  T* input = std::any_cast<T>(&block.data);
  T records = input ? std::move(*input) : T();
  block.data.reset();
  return records;
}

// The competition check before a track log download: with competition mode on and a unit that
// has a waypoint protocol, its waypoints go through the check; then the numbers found (-1 for
// none) are published. 0, or -1 when the check download failed.
template <typename Link>
int CompetitionCheckFirst(Link& link, const Unit& unit) {
  const CompetitionCheck check = CurrentCompetitionCheck();
  if (!check.active || !check.active()) return 0;
  GpsAccessBlock& block = link.Block();
  block.selection[0] = block.selection[1] = -1;
  if (unit.caps.waypointProtocol) {
    Waypoints none;
    const WaypointCheck each = [&](const WaypointRecord& w) {
      if (check.check)
        check.check(block, w.identifier + " " + w.comment, SemicirclesToRadians(w.latitude),
                    SemicirclesToRadians(w.longitude));
    };
    if (DownloadWaypoints(link, unit, none, each) < 0) return -1;
  }
  if (check.publish)
    check.publish(block.selection[0] < 0 ? -1 : block.selection[0],
                  block.selection[1] < 0 ? -1 : block.selection[1]);
  return 0;
}

// The block's function once the unit is connected.
template <typename Link>
int RunFunction(Link& link, const Unit& unit, bool checkWaypoints) {
  GpsAccessBlock& block = link.Block();
  const GarminOptions options = CurrentGarminOptions();
  switch (block.function) {
    case fn::kReadTrackLog: {
      if (checkWaypoints && CompetitionCheckFirst(link, unit) != 0) return -1;
      TrackPoints points;
      const int count = DownloadTrackLog(link, unit, points);
      if (count < 0) return -1;
      block.description.utc = true;
      block.description.pressureAltitude = false;
      block.description.origin = kOriginDownload;
      block.description.familyCode = family_code::kGarmin;
      block.data = std::move(points);
      if (PowerOffAfterTransfer(options)) TurnOffUnit(link);
      return count;
    }
    case fn::kReadWaypoints: {
      Waypoints waypoints;
      const int count = DownloadWaypoints(link, unit, waypoints, {});
      if (count < 0) return -1;
      block.data = std::move(waypoints);
      return count;
    }
    case fn::kWriteWaypoints: {
      const Waypoints waypoints = TakeInput<Waypoints>(block);
      const int count = UploadWaypoints(link, unit, waypoints);
      if (count < 0) return -1;
      if (count > 0 && PowerOffAfterTransfer(options)) TurnOffUnit(link);
      return count;
    }
    case fn::kSendWaypointsAsTrack: {
      const Waypoints waypoints = TakeInput<Waypoints>(block);
      const std::string name = waypoints.empty() ? std::string() : waypoints[0].identifier;
      const int count = UploadTrack(link, unit, waypoints, {name, 0});
      if (count < 0) return -1;
      if (count > 0 && PowerOffAfterTrackUpload(options)) TurnOffUnit(link);
      return count;
    }
    case fn::kUploadAirspaces: {
      const AirspaceTracks airspaces = TakeInput<AirspaceTracks>(block);
      const int count = UploadAirspaces(link, unit, airspaces, &UploadTrack);
      if (count < 0) return -1;
      if (count > 0 && PowerOffAfterTrackUpload(options)) TurnOffUnit(link);
      return count;
    }
    default:
      return -1;
  }
}

}  // namespace

int SerialTransfer(GpsAccessBlock& block) {
  SerialLink link(block);
  Unit unit;
  if (ConnectSerialUnit(link, unit) != 0) return -1;
  return RunFunction(link, unit, true);
}

int UsbTransfer(GpsAccessBlock& block) {
  const std::unique_ptr<UsbDevice> device = OpenUsbUnit(block, kGarminUsbVendor, kGarminUsbProduct);
  if (!device) return -1;
  UsbLink link(block, *device);
  Unit unit;
  if (ConnectUsbUnit(link, *device, unit) != 0) return -1;
  return RunFunction(link, unit, CurrentGarminOptions().usbCheckWaypoints);
}

}  // namespace garmin
