#include "album/project/ProjectPictures.h"

#include "album/logbook/LogBookDef.h"
#include "album/project/ProjectPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace project {

namespace {

// Entries name folders with "\" (files from Windows) or "/".
bool HasFolder(const QString& entry) {
  return entry.contains('\\') || entry.contains('/');
}

QString FileNameOf(const QString& entry) {
  const int cut = std::max(entry.lastIndexOf('\\'), entry.lastIndexOf('/'));
  return entry.mid(cut + 1);
}

QString FolderOf(const QString& entry) {
  const int cut = std::max(entry.lastIndexOf('\\'), entry.lastIndexOf('/'));
  return entry.left(cut);
}

}  // namespace

QString PictureCopyName(const QString& sourceFile, const QString& picturesFolder,
                        ICaptureTime& captureTime) {
  const QString fileName = FileNameOf(sourceFile);
  const int dot = fileName.lastIndexOf('.');
  QString base = dot > 0 ? fileName.left(dot) : fileName;
  const QString ext = dot > 0 ? fileName.mid(dot).toLower() : QString();
  const bool dated = fileName.size() >= 8 && fileName[4] == '_' && fileName[7] == '_';
  if (!dated) {
    const QDateTime taken = captureTime.CaptureTime(sourceFile);
    if (taken.isValid()) base = taken.toString(QStringLiteral("yyyy_MM_dd_")) + base;
  }
  const QString folder = WithoutTrailingSeparator(picturesFolder) + '/';
  QString name = base + ext;
  for (int n = 2; QFileInfo::exists(folder + name); ++n)
    name = base + '(' + QString::number(n) + ')' + ext;
  return name;
}

int CopyPicturesIntoProjectFolder(TLogBookDef& def, const QString& projectFolder,
                                  ICaptureTime& captureTime) {
  if (def.tables.Count() == 0) return 0;
  TTableDef& records = def.tables[0];
  const int field = records.GetPictureFieldIndex();
  if (field < 0) return 0;
  const QString pictures = PicturesPath(projectFolder);
  const QString picturesFolder = WithoutTrailingSeparator(pictures);
  int copied = 0;
  for (int row = 0; row < records.Data.RowCount(); ++row) {
    TTableDataRow& values = records.Data.Row(row);
    if (std::size_t(field) >= values.size()) continue;
    const QString value = CellText(values[std::size_t(field)]);
    if (!HasFolder(value)) continue;
    QString result;
    for (QString entry : value.split(';')) {
      entry = entry.trimmed();
      if (entry.isEmpty()) continue;
      if (HasFolder(entry)) {
        if (QDir::cleanPath(QDir::fromNativeSeparators(FolderOf(entry))) == picturesFolder) {
          entry = FileNameOf(entry);
        } else {
          const QString source = QDir::fromNativeSeparators(entry);
          QDir().mkpath(pictures);
          const QString name = PictureCopyName(source, pictures, captureTime);
          if (QFile::copy(source, pictures + name)) {
            entry = name;
            ++copied;
          }
        }
      }
      result += entry + ';';
    }
    if (result != value) values[std::size_t(field)] = result;
  }
  // Entries that only lost their folder are written with the next save.
  if (copied > 0) def.SetModified(true);
  return copied;
}

QString FindPicture(const QString& entry, const QString& projectFolder) {
  if (HasFolder(entry)) return QDir::fromNativeSeparators(entry);
  const QString candidates[] = {PicturesPath(projectFolder) + entry,
                                WithoutTrailingSeparator(projectFolder) + '/' + entry};
  for (const QString& candidate : candidates)
    if (QFileInfo::exists(candidate)) return candidate;
  return {};
}

}  // namespace project
