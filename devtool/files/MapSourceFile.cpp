/*
 * Writes and reads MapSource binary files. The builders start from Start() (signature, version
 * record "i", application record), add "T" or "W" records through PutRecord, and close with
 * End()'s "V" record. The readers first run Walk, which checks the signature and the record
 * framing and lists every record with its file offset. They then decode the "T" or "W" records
 * through the bounds-checked Reader and move the results into the caller's container only after
 * every record has decoded. The write functions pass the builders to WriteWaypointFile.
 * ReadMapSourceTrack adds the error box and turns exceptions into an allocation error.
 */
#include "devtool/files/MapSourceFile.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/GpsTime.h"
#include "devtool/files/WaypointFileText.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace {

// Six bytes including the NUL. Walk compares only the first five, but it still starts the records
// after all six.
constexpr std::string_view kSignature("MsRcd\0", 6);
constexpr std::string_view kTrackName = "Navdrop track log source   ";
// 4 latitude + 4 longitude + 1 flag + 8 altitude + 1 flag + 4 time + 9 zero bytes.
constexpr std::size_t kPointSize = 31;
constexpr double kAltitudeLimit = 1000000;  // [m]

// Little-endian: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes the double's bit pattern least significant byte first; Reader::Double rebuilds it the
// same way.
void PutDouble(std::string& out, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i)
    out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

void PutZeros(std::string& out, std::size_t n) {
  out.append(n, '\0');
}

// Text up to its first NUL and the NUL.
void PutText(std::string& out, std::string_view text) {
  out += text.substr(0, text.find('\0'));
  out += '\0';
}

// Appends a record: length, type and data.
void PutRecord(std::string& out, char type, std::string_view data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  out += type;
  out += data;
}

// 6 signature bytes, plus 5 + 2 for the version record, plus 5 + 27 for the application record: 45
// bytes. The application data is written as fixed bytes.
std::string Start() {
  std::string out(kSignature);
  PutRecord(out, 'D', std::string_view("i\0", 2));
  PutRecord(out, 'A',
            std::string_view("\xF8\x01SQA\0Nov  6 2003\0"
                             "16:01:32\0",
                             27));
  return out;
}

// 7 bytes. A track file is therefore 45 + (5 + 37 + 31 x N) + 7 = 94 + 31 x N bytes.
void End(std::string& out) {
  PutRecord(out, 'V', std::string_view("\0\x01", 2));
}

// A bounded reader over one record's data; every read checks the bounds.
class Reader {
 public:
  explicit Reader(std::string_view data) : fData(data) {}
  // A failed read leaves fAt unchanged, and each read gives false instead of going past the end of
  // fData.
  bool U8(std::uint8_t& v) {
    if (fAt + 1 > fData.size()) return false;
    v = static_cast<std::uint8_t>(fData[fAt++]);
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (fAt + 4 > fData.size()) return false;
    v = 0;
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<std::uint8_t>(fData[fAt + static_cast<std::size_t>(i)]);
    fAt += 4;
    return true;
  }
  bool I32(std::int32_t& v) {
    std::uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool Double(double& v) {
    if (fAt + 8 > fData.size()) return false;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
      bits = (bits << 8) | static_cast<std::uint8_t>(fData[fAt + static_cast<std::size_t>(i)]);
    std::memcpy(&v, &bits, sizeof v);
    fAt += 8;
    return true;
  }
  // Fails when no NUL follows, so a text that runs to the end of the record is an error.
  bool Text(std::string_view& text) {
    const std::size_t nul = fData.find('\0', fAt);
    if (nul == std::string_view::npos) return false;
    text = fData.substr(fAt, nul - fAt);
    fAt = nul + 1;
    return true;
  }
  bool Skip(std::size_t n) {
    if (fAt + n > fData.size()) return false;
    fAt += n;
    return true;
  }
  std::size_t Offset() const { return fAt; }

 private:
  std::string_view fData;
  std::size_t fAt = 0;
};

// For example, offset 45 gives "File format error at 0000002dh".
std::string FormatError(std::size_t offset) {
  char text[48];
  std::snprintf(text, sizeof text, "File format error at %08xh", static_cast<unsigned>(offset));
  return text;
}

// Whether a position is one: latitudes beyond the poles come only from broken files.
bool OnEarth(std::int32_t latitude) {
  return latitude >= -(1 << 30) && latitude <= (1 << 30);
}

// Metres from a file's altitude: 0 when absent or out of range.
double Altitude(std::uint8_t flag, double metres) {
  return flag == 1 && std::isfinite(metres) && std::fabs(metres) < kAltitudeLimit ? metres : 0;
}

struct Record {
  char type;
  std::string_view data;
  std::size_t offset;  // of its length field in the file
};

// Walks the records after the signature and the version record; gives false with error.
bool Walk(std::string_view file, char& version, std::vector<Record>& records, std::string& error) {
  if (!file.starts_with(kSignature.substr(0, 5))) {
    error = "Not a MapSource file";
    return false;
  }
  std::size_t at = kSignature.size();
  bool first = true, ended = false;
  while (at < file.size() || !ended) {
    if (ended || at + 5 > file.size()) {
      error = FormatError(ended ? at : std::min(at, file.size()));
      return false;
    }
    Reader head(file.substr(at, 5));
    std::uint32_t length;
    head.U32(length);
    const char type = file[at + 4];
    // Subtracting from the size cannot wrap, because the previous check ensured at + 5 <= size. A
    // sum such as at + 5 + length could overflow.
    if (length > file.size() - at - 5) {
      error = FormatError(at);
      return false;
    }
    const Record record{type, file.substr(at + 5, length), at};
    if (first) {
      if (type != 'D' || length < 1 || record.data[0] < 'd' || record.data[0] > 'i') {
        error = "Unsupported MapSource version";
        return false;
      }
      version = record.data[0];
      first = false;
    }
    if (type == 'V') ended = true;
    records.push_back(record);
    at += 5 + length;
  }
  return true;
}

}  // namespace

std::string BuildMapSourceTrack(std::span<const TrackPointRecord> points) {
  std::string out = Start();
  std::string data;
  // 37 = the 27-character name plus its NUL (28), the 1 flag, 4 zero bytes and the 4-byte count.
  data.reserve(37 + points.size() * kPointSize);
  PutText(data, kTrackName);
  data += '\x01';
  PutZeros(data, 4);
  PutU32(data, static_cast<std::uint32_t>(points.size()));
  for (const TrackPointRecord& p : points) {
    // Signed semicircles are stored as their bit pattern; ParseMapSourceTrack reads them back with
    // I32.
    PutU32(data, static_cast<std::uint32_t>(p.latitude));
    PutU32(data, static_cast<std::uint32_t>(p.longitude));
    data += '\x01';
    PutDouble(data, p.gpsAltitude / 10.0);
    data += '\x01';
    // GPS time is shifted to seconds since 1970 in 32-bit unsigned arithmetic. Segment flags are
    // not written: the whole list is one track.
    PutU32(data,
           static_cast<std::uint32_t>(p.time + static_cast<std::uint32_t>(kGpsTimeUnixOffset)));
    PutZeros(data, 9);
  }
  PutRecord(out, 'T', data);
  End(out);
  return out;
}

std::string BuildMapSourceWaypoints(std::span<const WaypointRecord> waypoints) {
  std::string out = Start();
  for (const WaypointRecord& w : waypoints) {
    std::string data;
    PutText(data, w.identifier);
    PutZeros(data, 9);
    for (int i = 0; i < 3; ++i)
      PutU32(data, 0xFFFFFFFF);
    PutZeros(data, 2);
    PutU32(data, 0xFFFFFFFF);
    PutU32(data, static_cast<std::uint32_t>(w.latitude));
    PutU32(data, static_cast<std::uint32_t>(w.longitude));
    data += '\x01';
    PutDouble(data, w.altitude);
    PutText(data, w.comment);
    PutZeros(data, 17);
    PutU32(data, 18);
    PutZeros(data, 20);
    PutRecord(out, 'W', data);
  }
  End(out);
  return out;
}

// Points from several "T" records are concatenated, and each record's first point gets
// kPointNewSegment.
int ParseMapSourceTrack(std::string_view data, TrackPoints& points, std::string& error) {
  char version;
  std::vector<Record> records;
  if (!Walk(data, version, records, error)) return -1;
  TrackPoints found;
  for (const Record& record : records) {
    if (record.type != 'T') continue;
    Reader in(record.data);
    std::string_view name;
    std::uint32_t count;
    // Size = name + NUL + 5 skipped + 4 count + 31 x count, that is name.size() + 10 + 31 x count.
    // It is computed in 64 bits so a large count cannot wrap. With the exact size confirmed, the
    // per-point reads below cannot fail, so their results go unchecked.
    if (!in.Text(name) || !in.Skip(5) || !in.U32(count) ||
        record.data.size() != std::uint64_t{count} * kPointSize + name.size() + 10) {
      error = FormatError(record.offset);
      return -1;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      Reader point(record.data.substr(in.Offset() + i * kPointSize, kPointSize));
      TrackPointRecord p;
      std::uint8_t altitudeFlag, timeFlag;
      double metres;
      std::uint32_t time;
      point.I32(p.latitude);
      point.I32(p.longitude);
      point.U8(altitudeFlag);
      point.Double(metres);
      point.U8(timeFlag);
      point.U32(time);
      if (!OnEarth(p.latitude)) {
        error = FormatError(record.offset);
        return -1;
      }
      // Tenths of a metre: 123.45 m gives lround(1234.5), which is 1235.
      p.gpsAltitude = static_cast<std::int32_t>(std::lround(Altitude(altitudeFlag, metres) * 10));
      // Without the time flag, p.time stays as a default-constructed TrackPointRecord has it.
      if (timeFlag == 1) p.time = UnixToGpsTime(time);
      if (i == 0) p.flags = kPointNewSegment;
      found.push_back(p);
    }
  }
  points = std::move(found);
  return static_cast<int>(points.size());
}

int ParseMapSourceWaypoints(std::string_view data, const WaypointReadContext& context,
                            Waypoints& waypoints, std::string& error) {
  char version;
  std::vector<Record> records;
  if (!Walk(data, version, records, error)) return -1;
  // Read once, so every waypoint in the file gets the same time.
  const GpsTime now = context.Now();
  // For version "i" as BuildMapSourceWaypoints writes it: the nine zero bytes after the name cover
  // the 4 skipped bytes and an empty second text (1 byte), leaving 4 zero bytes + three FFFFFFFF
  // words (12) + 2 zero bytes + FFFFFFFF (4), which is 22 bytes before the latitude.
  const std::size_t gap = version == 'd' ? 17 : version == 'i' ? 22 : 18;
  Waypoints found;
  found.reserve(kWaypointListStart);
  for (const Record& record : records) {
    if (record.type != 'W') continue;
    Reader in(record.data);
    std::string_view name, second, comment;
    WaypointRecord w;
    std::uint8_t altitudeFlag;
    double metres;
    if (!in.Text(name) || !in.Skip(4) || !in.Text(second) || !in.Skip(gap) || !in.I32(w.latitude) ||
        !in.I32(w.longitude) || !in.U8(altitudeFlag) || !in.Double(metres) || !in.Text(comment) ||
        !OnEarth(w.latitude)) {
      error = FormatError(record.offset);
      return -1;
    }
    // Longer names and comments are cut, not rejected.
    w.identifier = std::string(name.substr(0, kWaypointIdMax));
    w.comment = std::string(comment.substr(0, kWaypointCommentMax));
    w.altitude = static_cast<std::int32_t>(std::lround(Altitude(altitudeFlag, metres)));
    w.time = now;
    found.push_back(std::move(w));
  }
  waypoints = std::move(found);
  return static_cast<int>(waypoints.size());
}

int WriteMapSourceTrack(const std::string& path, FileCreation creation,
                        std::span<const TrackPointRecord> points) {
  return WriteWaypointFile(path, creation, "Save MapSource file",
                           [&] { return BuildMapSourceTrack(points); });
}

int WriteMapSourceWaypoints(const std::string& path, FileCreation creation,
                            std::span<const WaypointRecord> waypoints) {
  return WriteWaypointFile(path, creation, "Save MapSource file",
                           [&] { return BuildMapSourceWaypoints(waypoints); });
}

// Exceptions from allocation while parsing become the "Track log memory allocation" error. On any
// error, result is left untouched.
int ReadMapSourceTrack(std::string_view data, TrackFileResult& result) {
  TrackPoints points;
  std::string error;
  int count;
  try {
    count = ParseMapSourceTrack(data, points, error);
  } catch (const std::exception&) {
    count = -1;
    error = "Track log memory allocation";
  }
  if (count < 0) {
    ShowErrorBox("Decoding MapSource file", error);
    return 0;
  }
  result.points = std::move(points);
  result.utc = true;
  result.hashState = kHashNone;
  return count;
}
