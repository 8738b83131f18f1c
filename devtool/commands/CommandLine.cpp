#include "devtool/commands/CommandLine.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/core/Clock.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/HostLink.h"
#include "devtool/files/FileFormats.h"
#include "devtool/protocols/DeviceTable.h"
#include "platform/SerialPorts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

namespace pt = protocol_type;
namespace fn = access_function;

struct TypeName {
  const char* name;
  GpsType type;
};
constexpr TypeName kTypeNames[] = {
    {"GARMIN", GpsType::Garmin},         {"MLR", GpsType::Mlr},
    {"TOPNAV", GpsType::TopNav},         {"LOGIT", GpsType::LogIt},
    {"IQCOMPEO", GpsType::IqCompeo},     {"GRAVITER", GpsType::Graviter},
    {"MAGELLAN", GpsType::Magellan},     {"XCTRAINER", GpsType::XcTrainer},
    {"XCT_MXP", GpsType::XctMxp},        {"FLYMASTER", GpsType::Flymaster},
    {"DSX", GpsType::Dsx},               {"MLRC", GpsType::MlrC},
    {"IQBASIC", GpsType::IqBasic},       {"MTK", GpsType::Mtk},
    {"LEONARDO", GpsType::Leonardo},     {"ASCENT", GpsType::Ascent},
    {"DIGIFLYAIR", GpsType::DigiflyAir}, {"SYRIDE", GpsType::Syride},
    {"FLYMASTEROLD", GpsType::FlymasterOld},
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// n: an unsigned decimal number, blanks around it, empty meaning 0, at most ten digits; s: the
// same with an optional sign.
std::optional<std::int64_t> Number(std::string_view value, bool signedValue) {
  value = Trim(value);
  bool negative = false;
  if (signedValue && !value.empty() && (value.front() == '-' || value.front() == '+')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  if (value.size() > 10) return std::nullopt;
  std::int64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

bool Digits(std::string_view value) {
  return !value.empty() &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYYMMDDhhmmss" as GpsTime; nullopt when it is not one.
std::optional<GpsTime> FilterTime(std::string_view value) {
  if (value.size() != 14 || !Digits(value)) return std::nullopt;
  const auto field = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (value[i] - '0');
    return v;
  };
  const int year = field(0, 4), month = field(4, 2), day = field(6, 2);
  const int hour = field(8, 2), minute = field(10, 2), second = field(12, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  return CalendarToGpsTime(MakeCalendarTime(year, month, day, hour, minute, second));
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool IsUsbSerialFamily(GpsType type) {
  return type == GpsType::Flymaster || type == GpsType::FlymasterOld ||
         type == GpsType::IqCompeo || type == GpsType::IqBasic || type == GpsType::Magellan;
}

// The first port of ports behind a USB serial adapter, or empty.
std::string FirstUsbSerialPort(const std::vector<std::string>& ports) {
  for (const std::string& port : ports)
    if (port.find("/by-id/usb-") != std::string::npos ||
        port.find("/ttyUSB") != std::string::npos || port.find("/ttyACM") != std::string::npos)
      return port;
  return {};
}

struct ActionOption {
  const char* name;
  BatchAction action;
  const char* missing;  // the error for an empty value
};
constexpr ActionOption kActionOptions[] = {
    {"KML_LOG", BatchAction::KmlLog, "Missing log file name"},
    {"OZI_LOG", BatchAction::OziLog, "Missing log file name"},
    {"RD_LOG", BatchAction::OziLog, "Missing log file name"},
    {"MPS_LOG", BatchAction::MpsLog, "Missing log file name"},
    {"IGC_LOG", BatchAction::IgcLog, "Missing log file directory name"},
    {"RD_WPT", BatchAction::ReadWaypoints, "Missing wpt file name"},
    {"RD_GEO_WPT", BatchAction::ReadGeoWaypoints, "Missing wpt file name"},
    {"WR_WPT", BatchAction::WriteWaypoints, "Missing wpt file name"},
    {"WR_WPT2", BatchAction::WriteWaypoints2, "Missing wpt file name"},
    {"WR_CTR", BatchAction::WriteAirspaces, "Missing CTR file name"},
    {"LOGFILE", BatchAction::LogFile, "Missing track log file name"},
    {"CHKKML", BatchAction::CheckKml, "Missing file name"},
    {"IGC2KML", BatchAction::Igc2Kml, "Missing IGC/KML file name"},
    {"DAT2KML", BatchAction::Dat2Kml, "Missing DAT/KML file name"},
    {"KML2IGC", BatchAction::Kml2Igc, "Missing KML/IGC file name"},
    {"WPTSRC", BatchAction::ConvertWaypoints, "Missing wpt. source file name"},
};

// Handles one option; gives the error text, empty when it was taken.
std::string ParseOption(BatchCommand& c, const std::string& name, std::string_view value,
                        bool hasValue) {
  for (const ActionOption& option : kActionOptions) {
    if (name != option.name) continue;
    if (value.empty()) return option.missing;
    c.action = option.action;
    c.fileName = std::string(value);
    return {};
  }
  if (name == "COM") {
    if (!value.empty() && value.front() == '/') {
      c.portName = std::string(value);  // a device path: /dev/ttyUSB0, /dev/serial/by-id/...
      return {};
    }
    if (!Digits(value) || value.size() > 9) return "Bad COM port";
    const int number = std::stoi(std::string(value));
    if (number == 0) return "Bad COM port";
    c.portName = platform::ComPortName(number);
    return {};
  }
  if (name == "USB") { c.usb = true; return {}; }
  if (name == "UNKNOWN") { c.unknownPort = true; return {}; }
  if (name == "GPS") return GpsTypeByName(std::string(value), c.gpsType) ? "" : "Bad GPS type";
  if (name == "WPTDEST") {
    if (value.empty()) return "Missing wpt. destination file name";
    c.destination = std::string(value);
    return {};
  }
  if (name == "USERNAME") {
    if (value.empty()) return "Missing username";
    c.action = BatchAction::UserName;
    c.pilot = std::string(value.substr(0, 80));
    return {};
  }
  if (name == "FLIGHTLIST") { c.action = BatchAction::FlightList; return {}; }
  if (name == "COMP_LOG") {
    const std::string kind = Upper(value);
    if (kind != "KML" && kind != "IGC") return "Bad competition fle type";
    c.action = BatchAction::CompetitionLog;
    c.competitionIgc = kind == "IGC";
    return {};
  }
  if (name == "PILOT") {
    if (!value.empty()) c.pilot = std::string(value.substr(0, 80));
    return {};
  }
  if (name == "ID") {
    if (!value.empty()) c.gliderId = std::string(value.substr(0, 20));
    return {};
  }
  if (name == "EXIT") { c.exitWhenDone = true; return {}; }
  if (name == "OVERWRITE") { c.overwrite = true; return {}; }
  if (name == "NOSPLIT") { c.noSplit = true; return {}; }
  if (name == "NOCHECK") { c.noCheck = true; return {}; }
  if (name == "PWROFF") { c.powerOff = true; return {}; }
  if (name == "NOLOOPOPT") { c.noLoopOptimisation = true; return {}; }
  if (name == "COMP_SPECIAL") { c.competitionSpecial = true; return {}; }
  if (name == "WIN") {
    if (value != "0" && value != "1" && value != "2") return "Bad window size";
    c.windowState = static_cast<WindowState>(value[0] - '0');
    return {};
  }
  if (name == "POSX" || name == "POSY") {
    const auto n = Number(value, true);
    if (!n || *n < INT32_MIN || *n > INT32_MAX) return name == "POSX" ? "Bad POSX value" : "Bad POSY value";
    (name == "POSX" ? c.posX : c.posY) = static_cast<int>(*n);
    return {};
  }
  if (name == "NOTIFY") {
    if (value.empty()) return "Missing window class name";
    if (value.find('/') != std::string_view::npos) {
      c.notifyPath = std::string(value);
    } else {
      c.notifyName = std::string(value);
      c.host = FindHost(c.notifyName);
      c.lookupTick = static_cast<std::uint32_t>(TickCount());
    }
    return {};
  }
  if (name == "SESSION") {
    if (Trim(value).empty()) return "Missing session number";
    const auto n = Number(value, false);
    if (!n || *n > UINT32_MAX) return "Bad session number";
    c.session = static_cast<std::uint32_t>(*n);
    c.sessionGiven = true;
    return {};
  }
  if (name == "SENDLOG") {
    const auto n = Number(value, false);
    if (!n || *n > UINT32_MAX) return "Bad SENDLOG value";
    c.sendLogInterval = static_cast<std::uint32_t>(*n);
    return {};
  }
  if (name == "TIMEOUT") {
    const auto n = Number(value, true);
    if (!n) return "Bad TIMEOUT value";
    c.timeout = static_cast<int>(std::clamp<std::int64_t>(*n, 0, 86400));
    return {};
  }
  if (name == "TRACK") {
    std::fill(std::begin(c.tracks), std::end(c.tracks), -1);
    std::size_t count = 0, start = 0;
    const std::string text(value);
    while (start <= text.size()) {
      std::size_t comma = text.find(',', start);
      if (comma == std::string::npos) comma = text.size();
      const std::string_view item = Trim(std::string_view(text).substr(start, comma - start));
      if (!item.empty()) {
        const auto n = Number(item, false);
        if (!n || *n > 254 || count == std::size(c.tracks)) return "Bad TRACK value";
        c.tracks[count++] = static_cast<int>(*n);
      }
      start = comma + 1;
    }
    return count == 0 ? "Missing TRACK list" : "";
  }
  if (name == "COMP_DIR") {
    if (value.empty()) return "Missing competition directory name";
    c.competitionDir = std::string(value);
    return {};
  }
  if (name == "COMP_FS") {
    if (value.empty()) return "Missing flight score file name";
    c.competitionFile = std::string(value);
    return {};
  }
  if (name == "COMPID" || name == "CIVLID") {
    const auto n = Number(value, false);
    if (!n || *n > INT32_MAX) return name == "COMPID" ? "Bad COMPID value" : "Bad CIVLID value";
    (name == "COMPID" ? c.competitionId : c.civlId) = static_cast<int>(*n);
    return {};
  }
  if (name == "FILTER") {
    const auto time = FilterTime(value);
    if (!time) return "Bad track log start filter time";
    if (*time == 0) return {};
    if (c.filterEnd != 0 && *time >= c.filterEnd) return "Comp. stop time before start time";
    c.filterStart = *time;
    return {};
  }
  if (name == "FILTEREND") {
    const auto time = FilterTime(value);
    if (!time) return "Bad track log stop filter time";
    if (*time == 0) return {};
    if (c.filterStart != 0 && *time <= c.filterStart) return "Comp. start time after end time";
    c.filterEnd = *time;
    return {};
  }
  (void)hasValue;
  return "Unrecognized command";
}

const char* UnsupportedText(BatchAction action) {
  switch (action) {
    case BatchAction::KmlLog:
    case BatchAction::OziLog:
    case BatchAction::MpsLog:
    case BatchAction::CompetitionLog:
      return "Unsupported GPS for track log download";
    case BatchAction::IgcLog:
      return "Unsupported GPS for IGC track log download";
    case BatchAction::ReadWaypoints:
    case BatchAction::ReadGeoWaypoints:
      return "Unsupported GPS for waypoint download";
    case BatchAction::WriteWaypoints:
    case BatchAction::WriteWaypoints2:
      return "Unsupported GPS for waypoint upload";
    case BatchAction::WriteAirspaces:
      return "Unsupported GPS for CTR upload";
    case BatchAction::UserName:
      return "Unsupported GPS for username upload";
    case BatchAction::FlightList:
      return "Unsupported GPS for flightlist download";
    default:
      return nullptr;
  }
}

int ActionFunction(BatchAction action) {
  switch (action) {
    case BatchAction::ReadWaypoints:
    case BatchAction::ReadGeoWaypoints:
      return fn::kReadWaypoints;
    case BatchAction::WriteWaypoints:
    case BatchAction::WriteWaypoints2:
      return fn::kWriteWaypoints;
    case BatchAction::WriteAirspaces:
      return fn::kUploadAirspaces;
    case BatchAction::UserName:
      return fn::kWritePilotData;
    case BatchAction::FlightList:
      return fn::kReadFlightList;
    default:
      return fn::kReadTrackLog;
  }
}

bool IsDeviceAction(BatchAction action) {
  return UnsupportedText(action) != nullptr;
}

// The checks once every option was read; gives the error text, empty when the line holds.
std::string Check(BatchCommand& c, const std::vector<std::string>& ports) {
  const BatchAction a = c.action;
  if (a == BatchAction::ConvertWaypoints && c.destination.empty())
    return "Missing file name(s) for waypoint file conversion";
  if (a == BatchAction::LogFile) {
    const std::size_t dot = c.fileName.rfind('.');
    const std::size_t slash = c.fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
      return "Missing track log file extension";
    const std::string extension = c.fileName.substr(dot + 1);
    const FileFormat* format = FindFileFormat(extension, kContentTrackLog);
    if (!format || !format->readTrack || extension != format->extension)
      return "Unsupported track log file extension";
  }
  if (!IsDeviceAction(a)) return {};
  const bool usbChecked = a != BatchAction::UserName && a != BatchAction::FlightList;
  if (c.usb && usbChecked && c.gpsType != GpsType::Garmin) {
    if (!IsUsbSerialFamily(c.gpsType)) return "USB is not supported";
    // The unit sits behind a USB serial adapter: "/usb" means the first such port.
    c.portName = FirstUsbSerialPort(ports);
    c.usb = false;
    if (c.portName.empty()) return "No USB serial port found";
  }
  int type = 0, parameter = 0;
  bool supported = ActionProtocol(c, type, parameter);
  if (a == BatchAction::IgcLog && (c.gpsType == GpsType::TopNav || c.gpsType == GpsType::Graviter))
    supported = false;
  // A family whose conversation is not built yet is refused like a missing type.
  if (supported) {
    const DeviceFamily* family = FindDeviceFamily(type);
    const int function = ActionFunction(a);
    supported = family && family->routine && ((family->functions >> function) & 1u);
  }
  if (!supported) return UnsupportedText(a);
  if (a == BatchAction::FlightList && !c.host && c.notifyPath.empty() && c.notifyName.empty())
    return "Missing notify window for flightlist download";
  return {};
}

}  // namespace

bool GpsTypeByName(const std::string& value, GpsType& type) {
  const std::string upper = Upper(value);
  for (const TypeName& entry : kTypeNames)
    if (upper == entry.name) {
      type = entry.type;
      return true;
    }
  return false;
}

bool ActionProtocol(const BatchCommand& command, int& type, int& subParameter) {
  const GpsType t = command.gpsType;
  const int garmin = command.usb ? pt::kGarminUsb : pt::kGarminSerial;
  subParameter = 0;
  const auto set = [&](int protocol, int sub = 0) {
    type = protocol;
    subParameter = sub;
    return true;
  };
  switch (command.action) {
    case BatchAction::KmlLog:
    case BatchAction::OziLog:
    case BatchAction::MpsLog:
    case BatchAction::IgcLog:
    case BatchAction::CompetitionLog:
      switch (t) {
        case GpsType::Garmin: return set(garmin);
        case GpsType::Mlr: return set(pt::kMlr);
        case GpsType::TopNav: return set(pt::kTopNavigator);
        case GpsType::IqCompeo: return set(pt::kBrauniger);
        case GpsType::Graviter: return set(pt::kGraviter);
        case GpsType::Magellan: return set(pt::kMagellan);
        case GpsType::XcTrainer: return set(pt::kXcTrainer);
        case GpsType::LogIt: return set(pt::kLogIt, 57600);
        case GpsType::XctMxp: return set(pt::kXcTrainerMxp, 57600);
        case GpsType::Flymaster: return set(pt::kFlymaster, 1);
        case GpsType::FlymasterOld: return set(pt::kFlymaster, 0);
        case GpsType::Dsx: return set(pt::kDsx);
        case GpsType::IqBasic: return set(pt::kIqBasic);
        case GpsType::Mtk: return set(pt::kMtk);
        case GpsType::Leonardo: return set(pt::kDigifly, 0);
        case GpsType::DigiflyAir: return set(pt::kDigifly, 1);
        case GpsType::Ascent: return set(pt::kAscent);
        case GpsType::Syride: return set(pt::kSyride);
        case GpsType::MlrC: return false;
      }
      return false;
    case BatchAction::ReadWaypoints:
    case BatchAction::ReadGeoWaypoints:
    case BatchAction::WriteWaypoints:
    case BatchAction::WriteWaypoints2: {
      const bool upload = command.action == BatchAction::WriteWaypoints ||
                          command.action == BatchAction::WriteWaypoints2;
      switch (t) {
        case GpsType::Garmin: return set(garmin);
        case GpsType::Mlr: return set(pt::kMlr);
        case GpsType::IqCompeo: return set(pt::kBrauniger);
        case GpsType::Flymaster:
        case GpsType::FlymasterOld: return set(pt::kFlymaster);
        case GpsType::IqBasic: return set(pt::kIqBasic);
        case GpsType::Syride: return set(pt::kSyride);
        case GpsType::Leonardo: return set(pt::kDigifly, 2);
        case GpsType::DigiflyAir: return set(pt::kDigifly, 3);
        case GpsType::MlrC: return !upload && set(pt::kMlrFast);
        case GpsType::TopNav: return upload && set(pt::kTopNavigator);
        case GpsType::Magellan: return upload && set(pt::kMagellan);
        case GpsType::XcTrainer: return upload && set(pt::kXcTrainer);
        default: return false;
      }
    }
    case BatchAction::WriteAirspaces:
      if (t == GpsType::Garmin) return set(garmin);
      if (t == GpsType::IqCompeo) return set(pt::kBrauniger);
      return false;
    case BatchAction::UserName:
      if (t == GpsType::Flymaster || t == GpsType::FlymasterOld) return set(pt::kFlymaster);
      return false;
    case BatchAction::FlightList:
      switch (t) {
        case GpsType::IqCompeo: return set(pt::kBrauniger);
        case GpsType::Flymaster:
        case GpsType::FlymasterOld: return set(pt::kFlymaster);
        case GpsType::IqBasic: return set(pt::kIqBasic);
        case GpsType::Leonardo: return set(pt::kDigifly, 0);
        case GpsType::DigiflyAir: return set(pt::kDigifly, 1);
        case GpsType::Ascent: return set(pt::kAscent);
        case GpsType::Syride: return set(pt::kSyride);
        default: return false;
      }
    default:
      return false;
  }
}

std::string DeviceListText() {
  // The same test the command line makes before a transfer starts.
  const auto built = [](GpsType type, BatchAction action, bool usb) {
    BatchCommand c;
    c.gpsType = type;
    c.action = action;
    c.usb = usb && type == GpsType::Garmin;
    int protocol = 0, parameter = 0;
    if (!ActionProtocol(c, protocol, parameter)) return false;
    const DeviceFamily* family = FindDeviceFamily(protocol);
    return family && family->routine && ((family->functions >> ActionFunction(action)) & 1u);
  };
  std::string text;
  for (const TypeName& entry : kTypeNames) {
    text += entry.name;
    if (built(entry.type, BatchAction::OziLog, false)) text += " tracks";
    if (built(entry.type, BatchAction::ReadWaypoints, false)) text += " waypoints";
    if (built(entry.type, BatchAction::WriteWaypoints, false)) text += " upload";
    const bool usbLink = entry.type == GpsType::Garmin || IsUsbSerialFamily(entry.type);
    if (usbLink && built(entry.type, BatchAction::OziLog, true)) text += " usb";
    BatchCommand log;
    log.gpsType = entry.type;
    log.action = BatchAction::OziLog;
    int protocol = 0, parameter = 0;
    if (ActionProtocol(log, protocol, parameter))
      if (const DeviceFamily* family = FindDeviceFamily(protocol))
        text += std::string(" = ") + family->name;
    text += '\n';
  }
  return text;
}

CommandLineResult ParseCommandLine(const std::vector<std::string>& args,
                                   const std::vector<std::string>& ports) {
  CommandLineResult result;
  if (args.empty()) return result;
  result.command = std::make_unique<BatchCommand>();
  BatchCommand& c = *result.command;
  const auto isPath = [](const std::string& arg) {
    const std::size_t eq = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, eq);
    return arg.empty() || arg.front() != '/' || name.find('/', 1) != std::string_view::npos ||
           FileExists(arg);
  };
  if (args.size() == 1 && isPath(args[0])) {
    c.action = BatchAction::LogFile;
    c.fileName = args[0];
  } else {
    int position = 1;  // characters counted from 1, the arguments joined by one blank
    for (const std::string& arg : args) {
      if (isPath(arg)) {
        result.error = "Error at position " + std::to_string(position);
        return result;
      }
      const std::size_t eq = arg.find('=');
      const bool hasValue = eq != std::string::npos;
      const std::string name = Upper(std::string_view(arg).substr(1, hasValue ? eq - 1 : arg.npos))
                                   .substr(0, 16);
      std::string_view value = hasValue ? std::string_view(arg).substr(eq + 1) : std::string_view();
      // A value the caller quoted: the text up to the closing quote (or the end).
      if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
        value = value.substr(0, value.find('"'));
      }
      result.error = ParseOption(c, name, value, hasValue);
      if (!result.error.empty()) return result;
      position += static_cast<int>(arg.size()) + 1;
    }
  }
  result.error = Check(c, ports);
  return result;
}

std::string CommandLineHelp() {
  return R"(Usage: Navdrop [OPTION]...   or   Navdrop TRACKLOGFILE

Without options the main window opens. With options Navdrop runs one action and reports to the
program named by /notify. Each argument is one option, /NAME or /NAME=VALUE; names in any case,
a value is taken whole (blanks included, so quote it for the shell). An argument whose name part
holds another "/" or that names an existing file is a path: alone, it is a track log file to open.

Download from a unit with one command (a Garmin on the first serial port):
  Navdrop /com=1 /gps=garmin /win=0 /exit /overwrite /ozi_log=$HOME/track.plt
The exit status is 0 on success, 1 when the transfer failed, 2 for a bad command line.

Unit and link:
  /gps=TYPE        garmin (default), mlr, topnav, logit, iqcompeo, graviter, magellan, xctrainer,
                   xct_mxp, flymaster, dsx, mlrc, iqbasic, mtk, leonardo, ascent, digiflyair,
                   syride, flymasterold (types not built yet are refused: "Unsupported GPS ...")
  /com=N | /com=PATH  serial port N of the port list (COM n) or a device path (/dev/ttyUSB0,
                   /dev/serial/by-id/...); without it the port set in Navdrop's settings
  /usb             Garmin USB; for flymaster, iqcompeo, iqbasic, magellan the first USB serial
                   adapter
  /unknown         the port set in Navdrop's settings
  /timeout=S       seconds to keep trying to reach the unit (0..86400, 0 = default)
  /pwroff          switch the unit off afterwards, where it can be
Actions (the last one given counts):
  /ozi_log=FILE /rd_log=FILE   track log as OziExplorer .plt     /kml_log=FILE  as KML
  /mps_log=FILE    track log as MapSource file
  /igc_log=FILE | /igc_log=FOLDER/   track log as IGC (a folder ending in "/" gets a generated
                   name: YYYY-MM-DD-xqv-000-NN.igc)
  /rd_wpt=FILE     waypoints as OziExplorer file     /rd_geo_wpt=FILE  as CompeGPS GEO file
  /wr_wpt=FILE     upload the waypoints of a file    /wr_wpt2=FILE  identifier and name joined
  /wptsrc=FILE /wptdest=FILE   convert a waypoint file (format by the destination's ending)
  /logfile=FILE    open a track log file in the window
  /kml2igc=FILE    write FILE's track as FILE.igc (exit status 0, or negative with the reason)
  /igc2kml=NAME    write NAME.igc as NAME.kml        /dat2kml=NAME  write NAME.dat as NAME.kml
  /chkkml=FILE     exit status 1 when the track hash of the KML file is valid, else 0
  "$date" and "$time" in a track file name become the date and time of the first point.
Options of the run:
  /overwrite       replace existing output files (without it an existing file is kept)
  /exit            end when the action is done
  /win=0|1|2       hidden (no message boxes; errors go to standard error), minimised, normal
  /notify=NAME     send progress to the program listening under NAME; a value with "/" is a file
  /session=N       session number sent with every notification
  /sendlog=N       send the live position at most every N seconds
  /nosplit         never split the track log into flights (hidden runs never ask either)
  /pilot=TEXT /id=TEXT   pilot and glider for IGC files
  /posx=X /posy=Y  position of message boxes
  /track=N,...     stored flights of an instrument to download
  --help           this text         --version   the version
  --devices        the unit types and the transfers each can do in this build
)";
}
