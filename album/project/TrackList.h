#pragma once
// The lines of the track list: one per registered track in registry order, optionally grouped
// by year or by year and month, with the track's length and route-type image.

#include "album/common/RouteType.h"

#include <QString>

#include <vector>

class TLogBookDef;
class TOptions;

enum TTrackGroupping : int { tgrNone, tgrYear, tgrYearMonth };

// The image of a route type in the track list and the measurement commands.
int RouteTypeImageIndex(TRouteType rt);

struct TTrackListItem {
  int entry = 0;       // index in the registry
  QString caption;     // the track name: file name without ".gpx"
  QString lengthText;  // the registered length with its unit, "0.00"
  int routeImage = 0;  // RouteTypeImageIndex of the registered route
  int lengthMetres = 0;
  bool linked = false;  // linked to a record
};

struct TTrackListGroup {
  QString caption;  // "2008", "2008-07", with "   (n)" appended; empty with tgrNone
  std::vector<TTrackListItem> items;
};

// The list: first completes entries without year, month or start position from the first
// point of their file (which marks the logbook modified — a change to save), then groups. With
// tgrNone there is a single group without caption. Gives whether any entry was completed.
std::vector<TTrackListGroup> BuildTrackList(TLogBookDef& logBook, const QString& trackFolder,
                                            TTrackGroupping groupping, TOptions& options,
                                            bool* completed = nullptr);
