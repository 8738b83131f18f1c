#pragma once
// The OLC claim file written from the "OLC statistics" dialog: the pilot's fields, the five
// points of the best result and, with "&Save with IGC", the IGC file itself.

#include "devtool/analysis/FlightOptimiser.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"

#include <span>
#include <string>
#include <string_view>

struct OlcClaimFields {
  std::string firstName;
  std::string lastName;
  std::string birthDate;  // "DD.MM.YYYY"
  std::string gliderType;
  std::string callSign;
  std::string startPlace;
  std::string region;
  int gliderClass = 0;       // index in the "&Class" list
  std::string flightNumber;  // the text of "&Flight #", 1 to 35
  bool longFileName = true;  // "Long file&name"
};

constexpr int kOlcMaxFlightNumber = 35;

// Checks the fields in the dialog's order and gives 0 with the flight number, or -1 with the
// error text: "Missing first name", "Missing last name", "Missing birth date", "Bad birth date
// format", "Missing glider type", "Missing start place", "Missing flight number", "Bad flight
// number input", "Flight number out of range".
int CheckOlcClaimFields(const OlcClaimFields& fields, int& flightNumber, std::string& error);

// The IGC file name in a claim (no extension): "YYYY-MM-DD-XQV-000-NN", or the short form: last
// digit of the year, month, day and flight number as one character each (1-9, then A-Z),
// "X000" before the flight number.
std::string OlcIgcFileName(GpsTime date, int flightNumber, bool longName);

// Percent-encoding of every byte except A-Z, a-z, 0-9, "-", "_", "." and "~".
std::string UrlEncode(std::string_view text);

// The claim text: "OLCvnolc=" and the fields "&na=" (first and last name), "&geb=", "&gty=",
// "&sta=", "&region=", "&gid=" (call sign), "&klasse=", "&igcfn=", "&flugzeug=1", "&ft=" (flight
// number), "&s0=" (start time hhmmss), the five points "&w0bh=..." to "&w4lmd=...", "&s4="
// (finish time) and "&software=Navdrop%d%02d". Texts are URL-encoded. igcText (when not empty)
// follows after "&IGCigcIGC=" unchanged. route: the best result's five original indices.
std::string BuildOlcClaimText(const OlcClaimFields& fields, int flightNumber,
                              std::span<const TrackPointRecord> points, const OptimisedRoute& route,
                              std::string_view igcFileName, std::string_view igcText);

// Writes the claim file and reports in a box captioned "Save OLC data": "File written", or
// "File written. NO security record" when igcText was included without a valid security record;
// "Too long file name" (more than 260 characters), "Error opening file", "File write error".
// An existing file is replaced only once the new one is wholly written. Gives 0 or -1.
int WriteOlcClaimFile(const std::string& path, std::string_view claimText,
                      std::string_view igcText);
