#pragma once
// Tracks in KML files of other programs: the timed points of gx:Track elements ("when" with
// "gx:coord" "lon lat alt") and of point placemarks (a TimeStamp's "when" with a Point's
// "coordinates" "lon,lat,alt"), in document order, as one track; where gx:Track elements exist,
// their points only (point placemarks beside them repeat them). Lines without times
// (LineString) carry no track log and are skipped.

#include "devtool/files/TrackFileText.h"

#include <string>
#include <string_view>

// Reads the timed points of text. Gives the number of points (the first starts a segment; the
// times are UTC when every one is), 0 when the text has none, or -1 with error: the texts of
// WalkXml, "Bad <when> data", "Bad <gx:coord> data", "Bad <coordinates> data", "Bad number of
// positions in <gx:Track>".
int ParseKmlTimedPoints(std::string_view text, TrackFileResult& result, std::string& error);
