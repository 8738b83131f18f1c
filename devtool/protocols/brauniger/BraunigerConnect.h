#pragma once
// Connecting to a Brauniger/Flytec instrument (product data), which models keep a track list,
// and reading that list.

#include "devtool/core/GpsTime.h"
#include "devtool/protocols/brauniger/BraunigerLink.h"

#include <string>
#include <string_view>
#include <vector>

namespace brauniger {

struct Product {
  std::string model;     // up to 16 characters, blanks trimmed, upper case
  std::string user;      // up to 40, not empty
  std::string serial;    // up to 7
  std::string software;  // up to 6
};

// The "$PBRSNP" fields (model, user, serial, software): false when fewer than 5 fields or the name
// differs; user empty stays empty here (the connect refuses it).
bool ParseProduct(const std::vector<std::string>& fields, Product& product);

// The maker name by the first model text found: "5020", "5030", "6020", "6030", "Compeo+",
// "Compeo", "Competino+", "Competino", "Galileo", else "Unknown".
std::string MakerName(std::string_view model);

// Whether the model keeps a track list: COMPETINO, 5020, COMPEO and 5030 with software above
// "1.13"; GALILEO above "2.19"; COMPEO+, 6030, COMPETINO+ and 6020 always; others never.
// Versions compare as text.
bool SupportsTrackList(const Product& product);

// Opens the port and asks for the product data: N = block.connectTries tries, rounds of 2 while
// fewer than N ("Requesting product info (%)" with the rounds left), each waiting 2000 ms without
// a valid answer. Then "Product data read", the product line "%s, SN%s, SW%s", the block's names
// and a 1000 ms pause. Gives 0, or -1 after "COM port write error" (caption "Requesting GPS
// product data"), "Bad/missing user name" (caption "Reading product data"), "No valid response
// from GPS" (caption "Get GPS product data") or a stop ("Transfer aborted").
int Connect(Link& link, Product& product);

// One listed track.
struct ListedTrack {
  int index = 0;               // 0..254
  GpsTime start = 0;           // 0: not listed
  std::uint32_t duration = 0;  // [s]
  std::string sentence;        // as received, up to 99 characters
};

// The track list: the request, then "$PBRTL" sentences (count, index, date DD.MM.YY, start
// hh:mm:ss, duration hh:mm:ss) until 2000 ms of silence; indices above 254 ignored. Gives the
// number of tracks listed ("% tracks in track list found"), or -1 after "E500 COM port write
// error", "E503 COM port read error", "NMEA line parse error", "Too few parameters", "Bad NMEA
// identifier", "Bad track count parameter", "Bad track index parameter", "Bad track date
// parameter", "Bad track time parameter", "Bad track duration parameter" (caption "Read GPS
// track list"), "No tracks found" for an empty list, or a stop.
int ReadTrackList(Link& link, std::vector<ListedTrack>& tracks);

// One "$PBRTL" sentence's fields into track; the error text, or empty.
std::string ParseListedTrack(const std::vector<std::string>& fields, ListedTrack& track);

}  // namespace brauniger
