/*
 * Reads and writes the logbook definition XML: tables, tracks, routes, units and the default
 * model. A project is built by loading the base definition from the data folder and then
 * overlaying the project file, whose tables merge into the base tables by name. Table captions are
 * then translated under a module named after the base file. After loading, track files are linked
 * to the record rows that name them. LoadProjectLogBook runs this whole sequence into a fresh
 * definition and hands its units to TOptions.
 */
#include "album/logbook/LogBookDef.h"

#include "album/common/XmlText.h"
#include "album/locale/Localization.h"
#include "album/logbook/LogBookXml.h"
#include "album/logbook/ParseException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <deque>
#include <unordered_map>

namespace {

// Throws ParseException on failure to open or to read, so callers never see partial bytes.
QByteArray ReadFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw ParseException(QStringLiteral("Can't read \"%1\": %2")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw ParseException(QStringLiteral("Can't read \"%1\": %2")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
  return bytes;
}

// The "logbook" element of a parsed file.
pugi::xml_node LogBookElement(const TXmlDocument& doc) {
  pugi::xml_node root = doc.Root();
  if (std::strcmp(root.name(), "logbook") != 0)
    throw ParseException(QStringLiteral("Corrupted data file"), doc.LineOf(root));
  return root;
}

// Names compared without letter case, hashed without making folded copies: ASCII letters
// are folded on the fly, other characters by Unicode case folding.
char16_t FoldedChar(QChar c) {
  const char16_t u = c.unicode();
  // ASCII is folded by hand as the fast path; everything else goes through Qt's case folding.
  if (u < 0x80) return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
  return c.toCaseFolded().unicode();
}

// FNV-1a over the folded characters, so names differing only in letter case land in the same
// bucket, as FoldedEqual needs.
struct FoldedHash {
  size_t operator()(QStringView name) const {
    size_t h = 1469598103934665603ull;
    for (QChar c : name) h = (h ^ FoldedChar(c)) * 1099511628211ull;
    return h;
  }
};

struct FoldedEqual {
  bool operator()(QStringView a, QStringView b) const {
    return a.compare(b, Qt::CaseInsensitive) == 0;
  }
};

// The name a track file is linked by: its file name with every ".gpx" removed (any case).
// storage keeps the text when it has to be built.
QStringView TrackKey(const QString& fileName, QString& storage) {
  const QLatin1String gpx(".gpx");
  const qsizetype first = fileName.indexOf(gpx, 0, Qt::CaseInsensitive);
  if (first < 0) return fileName;
  if (first == fileName.size() - 4) return QStringView(fileName).first(first);
  storage = fileName;
  storage.remove(gpx, Qt::CaseInsensitive);
  return storage;
}

}  // namespace

// Exact, case-sensitive linear match; -1 when absent.
int TTableDefList::FindTable(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if ((*this)[i].Name == name) return i;
  return -1;
}

TLogBookDef::TLogBookDef() = default;
TLogBookDef::TLogBookDef(TLogBookDef&&) noexcept = default;
TLogBookDef& TLogBookDef::operator=(TLogBookDef&&) noexcept = default;
TLogBookDef::~TLogBookDef() = default;

// The default model is filled only when empty, so a model already loaded or carried over is kept.
void TLogBookDef::SetProjectType(TLogBookProjectType type) {
  fProjectType = type;
  if (DefaultModel.isEmpty())
    DefaultModel = type == projectAir ? QStringLiteral("para-default") : QStringLiteral("land-default");
}

void TLogBookDef::Clear() {
  tables.Clear();
  Tracks.Clear();
  Routes.Clear();
}

// Tables are cleared first, so a parse or read exception leaves this definition without tables.
// The file is a base file, so project attributes and Units are skipped, and the remembered name
// later selects the translation module.
void TLogBookDef::LoadFromFile(const QString& fileName, TLocalizationItems& translations) {
  tables.Clear();
  TXmlDocument doc;
  doc.Parse(ReadFile(fileName));
  LoadFromNode(LogBookElement(doc), true, doc);
  fFileNameUsed = fileName;
  Translate(translations);
}

void TLogBookDef::LoadFromNode(pugi::xml_node node, bool baseFile, const TXmlDocument& doc) {
  // Only project files carry the type and flags. A missing projecttype, or any value other than
  // air, means ground.
  if (!baseFile) {
    const QString type = node.attribute("projecttype") ? Attr(node, "projecttype") : QStringLiteral("ground");
    SetProjectType(type == QLatin1String("air") ? projectAir : projectGround);
    Flags = UnescapeXmlText(Attr(node, "flags"));
  }
  ProjectComments.clear();
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const char* name = child.name();
    if (std::strcmp(name, "comments") == 0) {
      ProjectComments = UnescapeXmlText(NodeText(child));
    } else if (std::strcmp(name, "table") == 0) {
      const int i = tables.FindTable(Attr(child, "name"));
      // A table whose name already exists is overlaid in place, so a project file can extend a
      // base table; new names are appended.
      TTableDef& table = i < 0 ? tables.AddNew() : tables[i];
      table.LoadFromNode(child, baseFile, doc);
    } else if (std::strcmp(name, "tracks") == 0) {
      Tracks.LoadFromXML(child);
    } else if (std::strcmp(name, "routes") == 0) {
      Routes.LoadFromXML(child);
    }
  }
  if (baseFile) return;
  // Units are read only from project files, and only when the element exists; otherwise the
  // carried-over units stay. A missing attribute gives its default (speed defaults to km/h here).
  // Ordinals are cast without a range check.
  if (pugi::xml_node units = node.child("Units")) {
    DistanceUnits = TDistanceUnits(AttrInt(units, "DistanceUnits", duKM));
    SpeedUnits = TSpeedUnits(AttrInt(units, "SpeedUnits", suKMH));
    AltitudeUnits = TAltitudeUnits(AttrInt(units, "AltitudeUnits", auM));
    VarioUnits = TVarioUnits(AttrInt(units, "VarioUnits", vuMpS));
  }
  if (pugi::xml_node model = node.child("DefaultModel"))
    DefaultModel = UnescapeXmlText(Attr(model, "value"));
}

QByteArray TLogBookDef::DefToXML() const {
  TXmlLineWriter out;
  // UTF-8 byte order mark followed by the XML declaration.
  out << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  out.End();
  out << "<logbook";
  out.RawAttr("version", "1.0")
      .RawAttr("projecttype", fProjectType == projectAir ? "air" : "ground")
      .EscapedAttr("flags", Flags)
      << ">";
  out.End();
  out.Indent(1) << "<comments>";
  out.CData(EscapeXmlText(ProjectComments)) << "</comments>";
  out.End();
  for (const auto& table : tables) table.ToXML(1, out);
  Tracks.ToXML("tracks", 1, out);
  Routes.ToXML("routes", 1, out);
  out.Indent(1) << "<Units";
  out.IntAttr("DistanceUnits", DistanceUnits)
      .IntAttr("SpeedUnits", SpeedUnits)
      .IntAttr("AltitudeUnits", AltitudeUnits)
      .IntAttr("VarioUnits", VarioUnits)
      << " />";
  out.End();
  out.Indent(1) << "<DefaultModel";
  // Trimmed so that stray spaces around the model name are not saved.
  out.EscapedAttr("value", DefaultModel.trimmed()) << "/>";
  out.End();
  out.End();
  out << "</logbook>";
  out.End();
  return out.Bytes();
}

bool TLogBookDef::SaveToFile(const QString& fileName, QString* error) {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
  // leaves the old file as it was. fModified is cleared only on success.
  QSaveFile file(fileName);
  const QByteArray bytes = DefToXML();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error)
      *error = QStringLiteral("Can't save \"%1\": %2")
                   .arg(QDir::toNativeSeparators(fileName), file.errorString());
    return false;
  }
  fModified = false;
  return true;
}

// Starts from every track name and removes each one that a row of the first table already names.
void TLogBookDef::FillWithFreeTracks(QStringList& list) const {
  Tracks.FillTrackNames(list);
  if (tables.Count() == 0) return;
  const TTableDef& records = tables[0];
  const int field = records.GetTrackFieldIndex();
  if (field < 0) return;
  // Names compare without letter case, as the links do, so that no track is offered to a
  // second record.
  for (int row = 0; row < records.Data.RowCount(); ++row) {
    const TTableDataRow& values = records.Data.Row(row);
    // Rows shorter than the track field have no track and are skipped.
    if (size_t(field) >= values.size()) continue;
    const QString used = CellText(values[size_t(field)]);
    if (used.isEmpty()) continue;
    list.removeIf([&](const QString& name) { return name.compare(used, Qt::CaseInsensitive) == 0; });
  }
}

void TLogBookDef::LinkTracksToRecords() {
  if (tables.Count() == 0) return;
  const TTableDef& records = tables[0];
  const int field = records.GetFieldIndex(QStringLiteral("trackname"));
  if (field < 0) return;
  // The records naming a track, per name without letter case, in row order: the first row
  // of a name, and for each row the next row with the same name. Linking takes the first
  // row still free, so a record is linked to at most one track. The keys are views of the
  // rows' own texts.
  const int rows = records.Data.RowCount();
  std::unordered_map<QStringView, int, FoldedHash, FoldedEqual> firstRow;
  firstRow.reserve(size_t(rows));
  std::vector<int> nextRow(size_t(rows), -1);
  // A deque, because emplace_back keeps earlier elements in place, so map keys viewing them stay
  // valid.
  std::deque<QString> otherTexts;  // texts of values that are not held as text
  for (int row = rows - 1; row >= 0; --row) {
    const TTableDataRow& values = records.Data.Row(row);
    if (size_t(field) >= values.size()) continue;
    const QString* name = std::get_if<QString>(&values[size_t(field)]);
    if (!name) name = &otherTexts.emplace_back(CellText(values[size_t(field)]));
    if (name->isEmpty()) continue;
    auto [it, added] = firstRow.try_emplace(*name, row);
    if (!added) {
      nextRow[size_t(row)] = it->second;
      it->second = row;
    }
  }
  QString storage;
  for (int t = 0; t < Tracks.Count(); ++t) {
    TTrackFilesData& entry = Tracks[t];
    // Reset first, so a track that matches nothing ends up unlinked even if it was linked before.
    entry.RecordID = -1;
    auto it = firstRow.find(TrackKey(entry.FileName, storage));
    if (it == firstRow.end() || it->second < 0) continue;
    entry.RecordID = it->second;
    it->second = nextRow[size_t(it->second)];
  }
}

double TLogBookDef::ProjectTrackDistance(const TGpsTrack& track) const {
  // Ground projects use the projected distance. Air projects use the attached route's distance,
  // falling back to the straight-line distance when there is no route.
  if (fProjectType == projectGround) return track.ProjectedDistance;
  return track.Route ? track.Route->RouteInfo.Distance : track.LinearDistance;
}

void TLogBookDef::Translate(TLocalizationItems& translations) {
  // The module is FILE. plus the file name without its folder, e.g. FILE.base-air.xml.
  const QString module = "FILE." + QFileInfo(fFileNameUsed).fileName();
  for (auto& table : tables) table.Translate(translations, module);
}

void TLogBookDef::RefreshLocalization(TLocalizationItems& translations) {
  // Nothing is translated before a file has been loaded.
  if (!fFileNameUsed.isEmpty()) Translate(translations);
}

QString BaseDefinitionFile(const QString& dataFolder, TLogBookProjectType type) {
  // For example, a data folder d and an air project give d/DATA/base-air.xml.
  return dataFolder + (type == projectAir ? "/DATA/base-air.xml" : "/DATA/base.xml");
}

void LoadProjectLogBook(TLogBookDef& def, const QString& projectFile, const QString& dataFolder,
                        TOptions& options, TLocalizationItems& translations) {
  // Everything is loaded into a new definition that replaces def only when all went well;
  // what the old one carries over between projects (units, type, model, flags) starts it.
  TLogBookDef loaded;
  loaded.fProjectType = def.fProjectType;
  loaded.Flags = def.Flags;
  loaded.DistanceUnits = def.DistanceUnits;
  loaded.SpeedUnits = def.SpeedUnits;
  loaded.AltitudeUnits = def.AltitudeUnits;
  loaded.VarioUnits = def.VarioUnits;
  loaded.DefaultModel = def.DefaultModel;
  loaded.ProjectComments = def.ProjectComments;

  if (QFileInfo::exists(projectFile)) {
    QByteArray bytes = ReadFile(projectFile);
    // An empty project file returns without touching def or options.
    if (bytes.isEmpty()) return;
    TXmlDocument doc;
    doc.Parse(std::move(bytes));
    const pugi::xml_node root = LogBookElement(doc);
    // The project type is read before loading, so that the matching base file is loaded under the
    // project's overlay.
    const TLogBookProjectType type =
        QLatin1String(root.attribute("projecttype").as_string("ground")) == QLatin1String("air")
            ? projectAir
            : projectGround;
    loaded.LoadFromFile(BaseDefinitionFile(dataFolder, type), translations);
    loaded.LoadFromNode(root, false, doc);
  } else {
    // Without a project file, the base definition for the carried-over type is used alone.
    loaded.LoadFromFile(BaseDefinitionFile(dataFolder, loaded.fProjectType), translations);
  }
  loaded.LinkTracksToRecords();
  loaded.fModified = false;
  def = std::move(loaded);
  // Display units follow the loaded project. This step is reached only when loading did not throw.
  options.DistanceUnits = def.DistanceUnits;
  options.SpeedUnits = def.SpeedUnits;
  options.AltitudeUnits = def.AltitudeUnits;
  options.VarioUnits = def.VarioUnits;
}
