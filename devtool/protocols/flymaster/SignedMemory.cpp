/*
 * Turns the signed image of a flight download into IGC text. SignedMemoryIgc splits the image into
 * whole pages and a trailer, checks the trailer's lane checksum with MemoryCheck, takes the
 * hardware ID from the trailer, and feeds each length-prefixed record to an IgcBuilder. The
 * builder keeps two running fixes, the pilot name, the firmware and the task count. The first fix
 * writes the header, followed by any task lines held until then, and End appends the trailer's
 * signature as the G record.
 */
#include "devtool/core/GpsTime.h"
#include "devtool/protocols/flymaster/FlightMemory.h"
#include "devtool/protocols/flymaster/FlymasterPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace flymaster {

namespace {

// The position of a record as IGC text: "DDMMmmmN" and "DDDMMmmmE". westPositive: a positive
// longitude is west (fixes), else east (task points).
std::string IgcPosition(std::int32_t latitude, std::int32_t longitude, bool westPositive) {
  // Coordinates are thousandths of a minute: a latitude of 2730000 gives 45 degrees and 30000,
  // that is "4530000N".
  const std::int64_t lat = std::llabs(static_cast<std::int64_t>(latitude));
  const std::int64_t lon = std::llabs(static_cast<std::int64_t>(longitude));
  // A longitude of exactly 0 is written as E in both modes.
  const bool east = westPositive ? longitude <= 0 : longitude >= 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02u%05u%c%03u%05u%c", static_cast<unsigned>(lat / 60000),
                static_cast<unsigned>(lat % 60000), latitude < 0 ? 'S' : 'N',
                static_cast<unsigned>(lon / 60000), static_cast<unsigned>(lon % 60000),
                east ? 'E' : 'W');
  return text;
}

std::string Text(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b == 0) break;
    text += b < 0x20 || b == 0x7F ? ' ' : static_cast<char>(b);
  }
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// The pressure altitude of a stored pressure (units of 10 Pa), truncated, as a signed 16-bit
// value.
int SignedPressureAltitude(std::int32_t stored) {
  // The stored value divided by 10 gives hPa; 10132 gives 1013.2 hPa and truncates to 0 m. A zero
  // or negative pressure gives 0.
  const double hpa = stored / 10.0;
  const double altitude = hpa > 0 ? 44330.77 * (1 - std::pow(hpa / 1013.25, 0.1902612)) : 0;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(std::trunc(altitude)));
}

class IgcBuilder {
 public:
  IgcBuilder(const SignedUnit& unit, std::uint16_t hardwareId, std::string& out)
      : fUnit(unit), fHardwareId(hardwareId), fOut(out) {}

  // The low seven bits of the lead byte select the record, and the high bit decides whether fixes
  // are written as valid (A) or not (V).
  void Record(std::span<const std::uint8_t> r) {
    const std::uint8_t type = r[0] & 0x7F;
    const bool valid = r[0] & 0x80;
    switch (type) {
      // Fixes of set A carry a pressure that is turned into an altitude with
      // SignedPressureAltitude.
      case 0x13:
        if (r.size() < 18) return;
        fA.latitude = S32(r, 2);
        fA.longitude = S32(r, 6);
        fA.altitude = S16(r, 10);
        fA.pressure = S16(r, 12);
        fA.time = U32(r, 14);
        fA.valid = true;
        Fix(fA, valid, SignedPressureAltitude(fA.pressure));
        return;
      case 0x08:
        if (!fA.valid) return;
        fA.Add(r, 1);
        Fix(fA, valid, SignedPressureAltitude(fA.pressure));
        return;
      // Fixes of set B carry the pressure altitude itself, which is written unchanged.
      case 0x53:
      case 0x55:
        if (r.size() < 18) return;
        fB.latitude = S32(r, 2);
        fB.longitude = S32(r, 6);
        fB.altitude = S16(r, 10);
        fB.pressure = S16(r, 12);
        fB.time = U32(r, 14);
        fB.valid = true;
        Fix(fB, valid, fB.pressure);
        return;
      case 0x48:
      case 0x4A:
        if (!fB.valid) return;
        fB.Add(r, 1);
        Fix(fB, valid, fB.pressure);
        return;
      // Writes an extra B record at set A's position with its own time and pressure altitude,
      // always marked V, so its GPS altitude prints as 0.
      case 0x27: {
        if (r.size() < 7) return;
        RunningFix at = fA;
        at.time = U32(r, 1);
        at.altitude = 0;
        Fix(at, false, S16(r, 5));
        return;
      }
      case 0x31:
        fPilot = Text(r.subspan(1, std::min<std::size_t>(16, r.size() - 1)));
        return;
      case 0x3F:
        fPilot = Text(r.subspan(1, std::min<std::size_t>(24, r.size() - 1)));
        return;
      case 0x43:
      case 0x65:
        if (r.size() >= 3) fFirmware = U16(r, 1);
        return;
      // The count includes start and finish, so the C header gives count - 2 turn points; a count
      // of 0 or 1 writes no task.
      case 0x47: {
        if (r.size() < 7) return;
        fTaskPoints = r[1];
        fTaskSeen = 0;
        if (fTaskPoints <= 1) return;
        const CalendarTime t = GpsTimeToCalendar(kInstrumentEpoch + U32(r, 3));
        char line[64];
        std::snprintf(line, sizeof line, "C%02u%02u%02u%02u%02u%02u0000000000%02u\r\n", t.day,
                      t.month, t.year % 100u, t.hour, t.minute, t.second, fTaskPoints - 2);
        Task(std::string(line) + "C0000000N00000000WTAKEOFF\r\n");
        return;
      }
      // With a count of 4, the records are labelled START, TURN, TURN, FINISH; LANDING follows
      // FINISH, and records beyond the count are ignored.
      case 0x1E: {
        if (r.size() < 30 || fTaskPoints <= 1 || fTaskSeen >= fTaskPoints) return;
        ++fTaskSeen;
        const char* label = fTaskSeen == 1 ? "START" : fTaskSeen == fTaskPoints ? "FINISH" : "TURN";
        std::string line = "C" + IgcPosition(S32(r, 6), S32(r, 10), false) + label +
                           Text(r.subspan(14, 16)) + "\r\n";
        if (fTaskSeen == fTaskPoints) line += "C0000000N00000000WLANDING\r\n";
        Task(line);
        return;
      }
      default:
        return;
    }
  }

  void End(std::span<const std::uint8_t> signature) {
    fOut += 'G';
    char hex[3];
    for (std::uint8_t b : signature) {
      std::snprintf(hex, sizeof hex, "%02X", b);
      fOut += hex;
    }
    fOut += "\r\n";
  }

 private:
  // Task lines arriving before the first fix are held so they follow the header.
  void Task(const std::string& lines) {
    if (fHeader)
      fOut += lines;
    else
      fPendingTask += lines;
  }

  void Header(std::uint32_t time) {
    fHeader = true;
    const CalendarTime t = GpsTimeToCalendar(kInstrumentEpoch + time);
    // The version is never below 5252, which prints as "2.02a" (5252/2600 = 2, 52/26 = 2, letter
    // index 0). Firmware records after the first fix no longer change the header.
    const unsigned v = std::max<unsigned>(fFirmware, 5252);
    const std::uint16_t id = fHardwareId;
    char line[160];
    const auto put = [&](const char* format, auto... args) {
      std::snprintf(line, sizeof line, format, args...);
      fOut += line;
      fOut += "\r\n";
    };
    put("AXFI%06u", fUnit.serial);
    put("HFDTEDATE:%02u%02u%02u", t.day, t.month, t.year % 100u);
    put("HFPLTPILOTINCHARGE:%s", fPilot.empty() ? "NIL" : fPilot.c_str());
    fOut += "HFCM2CREW2:NIL\r\nHFGTYGLIDERTYPE:NKN\r\nHFGIDGLIDERID:NKN\r\nHFDTMGPSDATUM:WGS84\r\n";
    put("HFRFWFIRMWAREVERSION:%u.%02u%c", v / 2600, v % 2600 / 26, static_cast<char>('a' + v % 26));
    put("HFRHWHARDWAREVERSION:%s", id >= 0xB311 && id <= 0xB315 ? "2.0" : "1.0");
    put("HFFTYFRTYPE:Flymaster,%s,%04X", HardwareModel(id).c_str(), static_cast<unsigned>(id));
    if (id >= 0xB201 && id <= 0xB305) {
      fOut +=
          "HFGPSRECEIVER:UBLOX,NEO8,56,50000,GPS,GLO,GAL\r\n"
          "HFPRSPRESSALTSENSOR:FREESCALE,MPXA6115A,13608\r\n";
    } else if (id == 0xB307 || (id >= 0xB311 && id <= 0xB315)) {
      fOut +=
          "HFGPSRECEIVER:UBLOX,CAM-M8Q,72,50000,GPS,GLO,GAL\r\n"
          "HFPRSPRESSALTSENSOR:BOSCH,BMP280,9163\r\n";
    }
    fOut += "HFALGALTGPS:GEO\r\nHFALPALTPRESSURE:ISA\r\n";
    put("LPLTNavdropWindows %d.%02d", fUnit.programVersion / 100, fUnit.programVersion % 100);
    fOut += fPendingTask;
    fPendingTask.clear();
  }

  // The header is written only once, using the time of the first fix.
  void Fix(const RunningFix& fix, bool valid, int pressureAltitude) {
    if (!fHeader) Header(fix.time);
    // The time of day in seconds: 45296 gives "123456".
    const std::uint32_t seconds = fix.time % 86400;
    char line[64];
    std::snprintf(line, sizeof line, "B%02u%02u%02u%s%c%05d%05d\r\n", seconds / 3600,
                  seconds / 60 % 60, seconds % 60,
                  IgcPosition(fix.latitude, fix.longitude, true).c_str(), valid ? 'A' : 'V',
                  pressureAltitude, valid ? fix.altitude : 0);
    fOut += line;
  }

  const SignedUnit& fUnit;
  const std::uint16_t fHardwareId;
  std::string& fOut;
  bool fHeader = false;
  std::string fPendingTask;
  std::string fPilot;
  unsigned fFirmware = 0;
  unsigned fTaskPoints = 0, fTaskSeen = 0;
  RunningFix fA, fB;  // the 0x13/0x08 and the 0x53/0x55/0x48/0x4A fixes
};

}  // namespace

// Unknown IDs give empty text, which the header then prints as an empty model.
std::string HardwareModel(std::uint16_t id) {
  std::string name;
  switch (id) {
    case 0xB201:
    case 0xB301:
    case 0xB311:
      name = "LIVE";
      break;
    case 0xB202:
    case 0xB302:
    case 0xB312:
      name = "NAV";
      break;
    case 0xB203:
    case 0xB304:
    case 0xB314:
      name = "GPS";
      break;
    case 0xB303:
    case 0xB313:
      name = "GPS+";
      break;
    case 0xB204:
    case 0xB305:
    case 0xB315:
      name = "VARIO";
      break;
    case 0xB307:
      return "TRACKER";
    default:
      return {};
  }
  // 0xB312 gives "NAVSD"; 0xB307 returned earlier and takes no suffix.
  if (id >= 0xB301 && id <= 0xB315) name += "SD";
  return name;
}

std::string SignedMemoryIgc(std::span<const std::uint8_t> image, const SignedUnit& unit,
                            std::string& igc) {
  igc.clear();
  // All whole pages are data; the remainder is the trailer, holding the check bytes, the hardware
  // ID at offset 8 and 32 signature bytes from offset 10.
  const std::size_t pages = image.size() / kPageSize;
  const std::size_t trailerSize = image.size() - pages * kPageSize;
  if (trailerSize < kSignedTrailerMin) return "E206 Missing checksum and signature";
  const std::span<const std::uint8_t> data = image.first(pages * kPageSize);
  const std::span<const std::uint8_t> trailer = image.subspan(pages * kPageSize);
  const std::array<std::uint8_t, kCheckSize> check = MemoryCheck(data);
  if (!std::equal(check.begin(), check.end(), trailer.begin())) return "E206 Bad checksum";
  const std::uint16_t hardwareId = U16(trailer, 8);
  try {
    IgcBuilder builder(unit, hardwareId, igc);
    for (std::size_t page = 0; page < pages; ++page) {
      const std::span<const std::uint8_t> p = data.subspan(page * kPageSize, kPageSize);
      std::size_t at = 12;
      // Page 0's header length is the whole byte 12, not just its low five bits.
      if (page == 0) at += p[12];
      while (at < kPageSize) {
        const std::size_t length = p[at] & 0x1F;
        // Unlike the paged image, a length of 31 is a valid record here; only 0 or an overrun ends
        // the page.
        if (length == 0 || at + length > kPageSize) break;
        builder.Record(p.subspan(at, length));
        at += length;
      }
    }
    builder.End(trailer.subspan(10, 32));
  } catch (const std::bad_alloc&) {
    igc.clear();
    return "E206 Memory allocation error";
  }
  return {};
}

}  // namespace flymaster
