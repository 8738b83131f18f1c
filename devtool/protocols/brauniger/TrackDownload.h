#pragma once
// Downloading flights from a Brauniger/Flytec instrument: each flight arrives as the lines of an
// IGC file, which become track points; the first flight's text is kept as the instrument's IGC
// file.

#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/protocols/brauniger/BraunigerConnect.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brauniger {

// Turns the lines of one flight into points. A line starts with an upper-case letter, holds at
// most 81 characters and ends at LF (CR is ignored). A record fails with a number:
//   A  manufacturer and serial, three letters or digits each: 28 short, 29 bad character;
//   HFDTE with or without "DATE:": 1 day, 2 month, 3 year not digits, 4 day or month out of
//      range, 5 bad text after the date, 23 short (IsDateError);
//   B  6 short, 7 time digits, 8 time range, 9 latitude digits, 10 latitude range, 11 latitude
//      hemisphere, 12 longitude digits, 13 longitude range, 14 longitude hemisphere, 15 pressure
//      altitude, 16 GPS altitude, 25 a fix before any date.
// Other records are skipped; G records are counted. A B record at the time of the one before
// is skipped; one an hour or more before it is on the next day.
class IgcLineHandler {
 public:
  // Whether a format error's number is one of the HFDTE record.
  static bool IsDateError(int number) { return (number >= 1 && number <= 5) || number == 23; }
  enum class Status { Ok, BadRecordType, TooLong, FormatError };

  // Feeds received bytes (XON and XOFF already dropped).
  Status Feed(std::string_view bytes);
  // What failed: the byte of a bad record type, or the format error's number; the line of a
  // format error.
  int Detail() const { return fDetail; }
  const std::string& FailedLine() const { return fLine; }

  const TrackPoints& Points() const { return fPoints; }
  TrackPoints& Points() { return fPoints; }
  bool HasARecord() const { return !fManufacturer.empty(); }
  const std::string& Manufacturer() const { return fManufacturer; }
  const std::string& Serial() const { return fSerial; }
  int GRecords() const { return fGRecords; }
  GpsTime Date() const { return fDate; }

 private:
  Status Line(std::string_view line);
  int ARecord(std::string_view line);
  int DateRecord(std::string_view line);
  int BRecord(std::string_view line);

  std::string fLine;
  int fDetail = 0;
  std::string fManufacturer, fSerial;
  GpsTime fDate = 0;
  bool fHaveDate = false;
  std::uint32_t fDayOffset = 0;
  int fGRecords = 0;
  TrackPoints fPoints;
};

// What a track log read delivers.
struct DownloadedFlights {
  TrackPoints points;
  std::string igc;  // the first flight's IGC text as received
  std::string manufacturer, serial;
  GpsTime igcDate = 0;
  bool allSigned = false;  // every flight had G records
};

// Downloads the tracks of indices (ascending; with list false only the current flight with
// "$PBRIGC") and merges them in time order. Gives the number of points, or -1 after "E202 COM
// port write error", "E203 COM port read error", "E205 Bad record type (%02X)", "E206 Format
// error %", "E207 Too long sentence", "No points detected", "Bad or missing A-record", "Time gap
// between tracks greater than %d s", "Overlapping track start/stop times" (caption "Read GPS
// track log") or a stop.
int DownloadFlights(Link& link, const std::vector<ListedTrack>& listed,
                    const std::vector<int>& indices, bool list, DownloadedFlights& result);

// Reads one requested flight into handler until silenceMs pass without data, appending the bytes
// received to *text when given and calling progress with the point count after each chunk.
// Gives 0, or -1 after "E203 COM port read error", "E205 Bad record type (%02X)", "E206 Format
// error %", "E207 Too long sentence" (with caption) or a stop.
int ReceiveTrack(Link& link, int silenceMs, std::string_view caption, IgcLineHandler& handler,
                 std::string* text, const std::function<void(std::size_t)>& progress);

}  // namespace brauniger
