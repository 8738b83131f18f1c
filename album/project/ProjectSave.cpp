#include "album/project/ProjectSave.h"

#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace project {

bool IProjectFileOps::WriteLogBook(TLogBookDef& def, const QString& file, QString& error) {
  return def.SaveToFile(file, &error);
}

qint64 IProjectFileOps::Size(const QString& file, QString& error) {
  const QFileInfo info(file);
  if (!info.exists() || !info.isFile()) {
    error = QStringLiteral("The file does not exist.");
    return -1;
  }
  return info.size();
}

bool IProjectFileOps::Exists(const QString& file) {
  return QFileInfo::exists(file);
}

bool IProjectFileOps::Remove(const QString& file) {
  return QFile::remove(file);
}

bool IProjectFileOps::Rename(const QString& from, const QString& to) {
  return QFile::rename(from, to);  // refuses an existing target
}

QString BackupFileName(const QString& file, qint64 newSize, qint64 oldSize, IProjectFileOps& ops) {
  if (newSize >= oldSize) return file + QStringLiteral(".bak");
  for (int n = 1;; ++n) {
    const QString name = file + '.' + QString::number(n) + QStringLiteral(".bak");
    if (!ops.Exists(name)) return name;
  }
}

namespace {

void Show(platform::IMessageBox& box, const QString& item, const QString& text) {
  box.ShowMessage(Tr(QStringLiteral("Main"), item, text), platform::MsgIcon::Error, platform::mbOK);
}

void CantRead(platform::IMessageBox& box, const QString& file, const QString& error) {
  // Language files keep no blanks at the ends of their texts: the blanks are added here.
  box.ShowMessage(Tr(QStringLiteral("Main"), QStringLiteral("CantReadFile"),
                     QStringLiteral("Can't read file")) +
                      ' ' + QDir::toNativeSeparators(file) +
                      Tr(QStringLiteral("Main"), QStringLiteral("CantReadFile2"),
                         QStringLiteral(". Please make sure that project files are writable.")) +
                      QStringLiteral(" \r\nError:") + error,
                  platform::MsgIcon::Error, platform::mbOK);
}

void CantSaveProject(platform::IMessageBox& box) {
  Show(box, QStringLiteral("CantSaveProjectFile"),
       QStringLiteral("Can't save project file. Please make sure that project files are "
                      "writable."));
}

}  // namespace

bool SaveLogBookStructure(TLogBookDef& def, const QString& file, platform::IMessageBox& box,
                          IProjectFileOps& ops) {
  const QString save = file + QStringLiteral(".save");
  QString error;
  if (!ops.WriteLogBook(def, save, error)) {
    box.ShowMessage(Tr(QStringLiteral("Main"), QStringLiteral("CantSaveFile"),
                       QStringLiteral("Can't save file. Please make sure that project files are "
                                      "writable.")) +
                        QStringLiteral(" \r\nError:") + error,
                    platform::MsgIcon::Error, platform::mbOK);
    return false;
  }
  // Writing cleared the flag; it is cleared again only once file holds the new content.
  def.SetModified(true);
  const qint64 newSize = ops.Size(save, error);
  if (newSize < 0) {
    CantRead(box, save, error);
    return false;
  }
  if (!ops.Exists(file)) {
    if (!ops.Rename(save, file)) {
      CantSaveProject(box);
      return false;
    }
    def.SetModified(false);
    return true;
  }
  const qint64 oldSize = ops.Size(file, error);
  if (oldSize < 0) {
    CantRead(box, file, error);
    return false;
  }
  const QString backup = BackupFileName(file, newSize, oldSize, ops);
  ops.Remove(backup);
  if (!ops.Rename(file, backup)) {
    // No backup: the new content is kept beside the old file, which stays as it was.
    Show(box, QStringLiteral("CantBackupProjectFile"),
         QStringLiteral("Can't backup project file, saving into .tmp file. Please make sure "
                        "that project files are writable."));
    const QString tmp = file + QStringLiteral(".tmp");
    ops.Remove(tmp);
    ops.Rename(save, tmp);
    return false;
  }
  if (!ops.Rename(save, file)) {
    // The previous content goes back to its name, so the project still opens with it.
    ops.Rename(backup, file);
    CantSaveProject(box);
    return false;
  }
  def.SetModified(false);
  return true;
}

bool SaveLogBookStructure(TLogBookDef& def, const QString& file, platform::IMessageBox& box) {
  IProjectFileOps ops;
  return SaveLogBookStructure(def, file, box, ops);
}

}  // namespace project
