#pragma once
// Tile servers as data: name, URL pattern, the headers the downloads send, the pause between
// downloads, the colour waypoints are drawn in over the server's maps and the attribution its
// usage policy asks for. The user's list is kept as an XML document in the settings
// ("TileServers" under "Preferences"), the selected server as "selectedMap" beside it.

#include "album/common/ObjectList.h"
#include "album/track/GpsPoint.h"

#include <QString>

namespace pugi {
class xml_node;
}

// "odyssa/<version> (+https://github.com/odyssa)"-style User-Agent of every download whose
// server names none.
QString DefaultTileUserAgent();

class TTileServer {
 public:
  QString Name;
  QString UrlPattern;   // with placeholders of z, x, y: ${x}, {x}, [x] or <x>
  QString UserAgent;    // empty: DefaultTileUserAgent()
  QString Referer;
  QString Attribution;  // drawn in a corner of the map
  bool Active = true;
  int DownloadInterval = 500;  // [ms] pause after each download
  int MaxZoom = 18;            // highest zoom the server has tiles for
  TColor WaypointsColor = 0;   // black

  // The User-Agent sent: UserAgent unless blank.
  QString EffectiveUserAgent() const;
};

class TTileServerList : public TObjectList<TTileServer> {
 public:
  // Appends every "mapServer" element found anywhere below node.
  void LoadFromXML(pugi::xml_node node);
  // From a whole document: empty text does nothing, a document that does not parse leaves the
  // list empty.
  void LoadFromXML(const QString& xml);
  // One "mapServer" element per server below parentNode.
  void SaveToXML(pugi::xml_node parentNode) const;
  // The whole document ("mapServers" root).
  QString ToXML() const;
  // Appends the default servers: public servers whose usage policies allow a desktop program
  // that fetches what the user looks at.
  void AddDefaults();
};

// Colours in the platform's colour-name notation ("clGray", "clNavy", ...) or as "$" and
// hexadecimal digits of the value (R + 256 G + 65536 B). ColorFromName gives fallback for a
// text that is neither.
TColor ColorFromName(const QString& text, TColor fallback);
QString ColorToName(TColor color);

// The stored list (defaults when it is empty) and the selected index (-1: no map).
void LoadTileServers(TTileServerList& servers);
void SaveTileServers(const TTileServerList& servers);
int LoadCurrentTileServer();
void SaveCurrentTileServer(int index);
