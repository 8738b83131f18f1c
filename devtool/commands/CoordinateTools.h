#pragma once
// The two tools of the Edit menu without their windows: "Coordinate conversion" between typed
// positions and UTM, and "Calculate distance" between two typed positions.

#include <string>

// A failed field: the box's caption and text.
struct ToolError {
  std::string caption;
  std::string text;
};

struct UtmTexts {
  std::string zone, easting, northing;
};
struct DegreeTexts {
  std::string latitude, longitude;
};

// "To &UTM/UPS": a zone typed in zone forces that zone number. Gives an empty error with the
// UTM texts ("%02d%c", "%012.4f" metres).
ToolError ConvertToUtm(const DegreeTexts& in, const std::string& zone, UtmTexts& out);
// "To &degrees": positions as "N 47 30 15.25000" / "E 008 45 30.00000".
ToolError ConvertToDegrees(const UtmTexts& in, DegreeTexts& out);

// One end of "Calculate distance": degrees, or with utm the UTM fields.
struct DistanceEnd {
  bool utm = false;
  DegreeTexts degrees;
  UtmTexts grid;
};
// "&Calculate": the ellipsoidal distance ("%.2f" m, "Error" when it does not settle) and the FAI
// sphere's ("%.2f"). Captions "Reading FROM latitude" ... "Reading TO northing".
ToolError CalculateDistance(const DistanceEnd& from, const DistanceEnd& to, std::string& distance,
                            std::string& fai);
