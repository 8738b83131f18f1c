#pragma once
// What a device transfer is asked to do (the access function) and with which unit family over
// which link (the protocol type). Requests carry them as plain integers: callers build them
// from menu commands and command-line options, and StartGpsAccess refuses values out of range.

namespace access_function {
constexpr int kReadWaypoints = 0;
constexpr int kReadTrackLog = 1;
constexpr int kReadProductData = 2;  // the unit's product and user data, shown on the lines
constexpr int kWriteWaypoints = 3;
constexpr int kEraseTrackLog = 4;
constexpr int kWritePilotData = 5;  // pilot data or owner name set beforehand by the caller
constexpr int kSendWaypointsAsTrack = 6;
constexpr int kUploadAirspaces = 7;
constexpr int kReadAirspaceList = 8;
constexpr int kReadFlightList = 9;  // leaves std::vector<FlightListEntry> (core/Notify.h)
constexpr int kEraseWaypoints = 10;
}  // namespace access_function
constexpr int kAccessFunctionCount = 11;

namespace protocol_type {
constexpr int kGarminSerial = 0;
constexpr int kMlr = 1;  // MLR and Digifly Leonardo in MLR mode, NMEA
constexpr int kTopNavigator = 2;
constexpr int kLogIt = 3;  // sub-parameter: the baud rate of the download
constexpr int kBrauniger = 4;
constexpr int kGraviter = 5;
constexpr int kMagellan = 6;
constexpr int kXcTrainer = 7;
constexpr int kGarminUsb = 8;
constexpr int kTopNavigatorMxp = 9;
constexpr int kXcTrainerMxp = 10;
constexpr int kBraunigerAllTracks = 11;
constexpr int kFlymaster = 12;  // sub-parameter: 1 current protocol, 0 old protocol
constexpr int kDsx = 13;
constexpr int kMlrFast = 14;
constexpr int kMtk = 15;  // sub-parameter: 38400 baud, anything else 115200
constexpr int kIqBasic = 16;
constexpr int kDigifly = 17;  // sub-parameter: 0 to 3, even at 38400 baud, odd at 115200
constexpr int kUnused = 18;   // no command selects it
constexpr int kAscent = 19;
constexpr int kSyride = 20;
}  // namespace protocol_type
constexpr int kProtocolTypeCount = 21;
