#pragma once
// Saving a project's logbook with backups. With F the logbook file: the logbook is written to
// F.save; when F exists it moves to a backup — F.bak when the new content is at least as large,
// else the first free F.<n>.bak, so a version about to shrink is kept for good — and F.save
// takes its name. When no backup can be made the new content goes to F.tmp and F stays.

#include <QString>

class TLogBookDef;

namespace platform {
class IMessageBox;
}

namespace project {

// The file operations of the protocol, replaceable so tests can make any one of them fail.
class IProjectFileOps {
 public:
  virtual ~IProjectFileOps() = default;
  // Writes the logbook (atomically); error: why not.
  virtual bool WriteLogBook(TLogBookDef& def, const QString& file, QString& error);
  // Size [bytes], or -1 with error.
  virtual qint64 Size(const QString& file, QString& error);
  virtual bool Exists(const QString& file);
  virtual bool Remove(const QString& file);
  // Fails when to exists.
  virtual bool Rename(const QString& from, const QString& to);
};

// F.bak, or when the new content is smaller than the old, F.<n>.bak with the smallest n >= 1
// that does not exist.
QString BackupFileName(const QString& file, qint64 newSize, qint64 oldSize, IProjectFileOps& ops);

// Saves def to file by the protocol above and clears its Modified flag when file holds the new
// content. Every failure is shown in box and leaves def modified: the previous content stays
// in file (or, when the last step fails, is moved back there from the backup).
bool SaveLogBookStructure(TLogBookDef& def, const QString& file, platform::IMessageBox& box,
                          IProjectFileOps& ops);
bool SaveLogBookStructure(TLogBookDef& def, const QString& file, platform::IMessageBox& box);

}  // namespace project
