/*
 * Reads and writes the tile-server list as XML, kept as one string in the settings store under the
 * preferences group beside the index of the selected server. Loading falls back to built-in
 * defaults when nothing usable is stored. Waypoint colours travel as platform colour names or "$"
 * hex strings through ColorFromName and ColorToName, which read each other's output.
 */
#include "album/maps/TileServer.h"

#include "platform/SettingsStore.h"

#include <pugixml.hpp>

#include <sstream>

namespace {

// The settings group shared by every load and save below.
const char* const kGroup = "Preferences";

struct TNamedColor {
  const char* name;
  TColor value;
};
// The platform's colour names (R + 256 G + 65536 B).
constexpr TNamedColor kColors[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x000080}, {"clGreen", 0x008000},
    {"clOlive", 0x008080},   {"clNavy", 0x800000},   {"clPurple", 0x800080},
    {"clTeal", 0x808000},    {"clGray", 0x808080},   {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},     {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},   {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},   {"clMedGray", 0xA4A0A0}, {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
};

// A missing child gives pugixml's empty node, whose text reads as an empty string.
QString Child(pugi::xml_node node, const char* name) {
  return QString::fromUtf8(node.child(name).text().get());
}

void Collect(pugi::xml_node node, TTileServerList& list) {
  // The walk recurses into every element, mapServer ones included, so servers are collected at any
  // depth in document order.
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (std::string_view(child.name()) == "mapServer") {
      auto server = std::make_unique<TTileServer>();
      server->Name = Child(child, "name");
      server->UrlPattern = Child(child, "urlPattern");
      server->UserAgent = Child(child, "userAgent");
      server->Referer = Child(child, "referer");
      server->Attribution = Child(child, "attribution");
      // A missing downloadInterval gives 500 and a missing maxZoom 18; any stored maxZoom is
      // clamped to 0..20.
      server->DownloadInterval = child.attribute("downloadInterval").as_int(500);
      server->MaxZoom = std::clamp(child.attribute("maxZoom").as_int(18), 0, 20);
      const pugi::xml_attribute active = child.attribute("active");
      // A server without an active attribute counts as active.
      server->Active = active ? active.as_bool(true) : true;
      server->WaypointsColor =
          ColorFromName(QString::fromUtf8(child.attribute("waypointsColor").value()), 0x808080);
      list.Add(std::move(server));
    }
    Collect(child, list);
  }
}

}  // namespace

QString DefaultTileUserAgent() {
  // The version is joined in at compile time by string-literal concatenation.
  return QStringLiteral("odyssa/" ODYSSA_VERSION " (desktop album; map tiles as viewed)");
}

QString TTileServer::EffectiveUserAgent() const {
  // Blank or whitespace-only counts as unset, but a set value is returned as stored, untrimmed.
  return UserAgent.trimmed().isEmpty() ? DefaultTileUserAgent() : UserAgent;
}

void TTileServerList::LoadFromXML(pugi::xml_node node) { Collect(node, *this); }

void TTileServerList::LoadFromXML(const QString& xml) {
  // An empty string changes nothing here; LoadTileServers clears the list beforehand.
  if (xml.isEmpty()) return;
  pugi::xml_document doc;
  const QByteArray bytes = xml.toUtf8();
  if (!doc.load_buffer(bytes.constData(), std::size_t(bytes.size()), pugi::parse_default,
                       pugi::encoding_utf8)) {
    // A parse failure empties the list, so LoadTileServers falls back to the defaults.
    Clear();
    return;
  }
  // The document itself is the starting node, so Collect finds the mapServer elements under the
  // mapServers root.
  LoadFromXML(doc);
}

void TTileServerList::SaveToXML(pugi::xml_node parentNode) const {
  for (int i = 0; i < Count(); ++i) {
    const TTileServer& s = (*this)[i];
    // Texts go into child elements and numbers, flag and colour into attributes, just where
    // Collect reads them back.
    pugi::xml_node node = parentNode.append_child("mapServer");
    // pugixml escapes "&" too: URL patterns carry query strings.
    node.append_child("name").text().set(s.Name.toUtf8().constData());
    node.append_child("urlPattern").text().set(s.UrlPattern.toUtf8().constData());
    node.append_child("userAgent").text().set(s.UserAgent.toUtf8().constData());
    node.append_child("referer").text().set(s.Referer.toUtf8().constData());
    node.append_child("attribution").text().set(s.Attribution.toUtf8().constData());
    node.append_attribute("downloadInterval").set_value(s.DownloadInterval);
    node.append_attribute("maxZoom").set_value(s.MaxZoom);
    // Written as "true" or "false", which as_bool reads back.
    node.append_attribute("active").set_value(s.Active ? "true" : "false");
    node.append_attribute("waypointsColor")
        .set_value(ColorToName(s.WaypointsColor).toUtf8().constData());
  }
}

QString TTileServerList::ToXML() const {
  pugi::xml_document doc;
  SaveToXML(doc.append_child("mapServers"));
  std::ostringstream out;
  // Two-space indentation; the string is UTF-8 both ways.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return QString::fromStdString(out.str());
}

void TTileServerList::AddDefaults() {
  struct TDefault {
    const char* name;
    const char* pattern;
    const char* attribution;
    int maxZoom;
    TColor color;
  };
  // Both allow desktop programs that fetch the tiles the user looks at, with a User-Agent that
  // names the program, no bulk download and at most two connections.
  const TDefault defaults[] = {
      {"OpenStreetMap", "https://tile.openstreetmap.org/{z}/{x}/{y}.png",
       "\u00A9 OpenStreetMap contributors", 19, 0x000000},
      {"OpenTopoMap", "https://tile.opentopomap.org/{z}/{x}/{y}.png",
       "Map data: \u00A9 OpenStreetMap contributors, SRTM | Map style: \u00A9 OpenTopoMap "
       "(CC-BY-SA)",
       17, 0x800000},
  };
  // The defaults are appended after any entries already present; fields not set here keep their
  // initial values.
  for (const TDefault& d : defaults) {
    auto server = std::make_unique<TTileServer>();
    server->Name = QString::fromUtf8(d.name);
    server->UrlPattern = QString::fromUtf8(d.pattern);
    server->Attribution = QString::fromUtf8(d.attribution);
    server->MaxZoom = d.maxZoom;
    server->WaypointsColor = d.color;
    Add(std::move(server));
  }
}

TColor ColorFromName(const QString& text, TColor fallback) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return fallback;
  // Names match in any letter case, so "CLRED" reads as the table's "clRed".
  for (const TNamedColor& c : kColors)
    if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return c.value;
  QString digits = t;
  // Only "$" or "0x" introduces a hex number; a bare number or an unknown name gives the fallback.
  if (digits.startsWith(u'$'))
    digits.remove(0, 1);
  else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    digits.remove(0, 2);
  else
    return fallback;
  bool ok = false;
  const quint32 value = digits.toUInt(&ok, 16);
  // "0x" alone leaves no digits and gives the fallback; a value is masked to its low 24 bits, so
  // "$1FF0000" gives 0xFF0000.
  return ok && !digits.isEmpty() ? value & 0xFFFFFF : fallback;
}

QString ColorToName(TColor color) {
  // A value listed in the table is saved under the first name that holds it.
  for (const TNamedColor& c : kColors)
    if (c.value == color) return QString::fromLatin1(c.name);
  // Otherwise "$" and six upper-case hex digits: 0x1234 gives "$001234".
  return QStringLiteral("$%1").arg(color, 6, 16, QLatin1Char('0')).toUpper();
}

void LoadTileServers(TTileServerList& servers) {
  // Clearing first leaves only stored or default servers in the list.
  servers.Clear();
  const platform::SettingsStore store(QStringLiteral("Odyssa"), QLatin1String(kGroup));
  servers.LoadFromXML(store.String(QStringLiteral("TileServers")));
  // An empty setting, unparsable XML or XML without any mapServer all lead to the defaults.
  if (servers.Count() == 0) servers.AddDefaults();
}

void SaveTileServers(const TTileServerList& servers) {
  platform::SettingsStore store(QStringLiteral("Odyssa"), QLatin1String(kGroup));
  store.SetString(QStringLiteral("TileServers"), servers.ToXML());
}

int LoadCurrentTileServer() {
  const platform::SettingsStore store(QStringLiteral("Odyssa"), QLatin1String(kGroup));
  // 0 when no selection has been saved.
  return int(store.Int(QStringLiteral("selectedMap"), 0));
}

void SaveCurrentTileServer(int index) {
  platform::SettingsStore store(QStringLiteral("Odyssa"), QLatin1String(kGroup));
  store.SetInt(QStringLiteral("selectedMap"), index);
}
