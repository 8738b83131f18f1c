/*
 * Manages the language files on disk. It lists the shipped languages, creates the active file,
 * strips its byte-order mark and replaces it with a chosen language. It also turns load problems
 * into one message. Every rewrite goes through WriteWhole, so a failed copy leaves the previous
 * file in place, and reads go through ReadAll, which also fails on a read error after opening.
 */
#include "album/locale/LanguageFiles.h"

#include "album/locale/Localization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Writes bytes to path as a whole: the old file stays until the new one is complete.
bool WriteWhole(const QString& path, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file, and only commit replaces path with it.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (out.write(bytes) != bytes.size()) {
    // A short write discards the temporary file, leaving path as it was.
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

bool ReadAll(const QString& path, QByteArray& bytes) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return false;
  bytes = in.readAll();
  // readAll itself reports no failure, so the device error is checked.
  return in.error() == QFileDevice::NoError;
}

}  // namespace

TLanguageFiles::TLanguageFiles(QString activeFolder, QString dataFolder)
    : fActiveFolder(std::move(activeFolder)), fDataFolder(std::move(dataFolder)) {}

QStringList TLanguageFiles::Languages() const {
  QStringList names;
  const QFileInfoList files =
      QDir(LanguagesFolder()).entryInfoList({"*.data"}, QDir::Files | QDir::Readable, QDir::Name);
  for (const QFileInfo& file : files) names << file.completeBaseName();
  return names;
}

bool TLanguageFiles::EnsureActiveFile() const {
  if (QFileInfo::exists(ActiveFile())) return true;
  // The folder is made first so the copy has a place to go; its result is not checked, and a
  // failure shows up in Choose.
  QDir().mkpath(fActiveFolder);
  return Choose(QStringLiteral("English"));
}

bool TLanguageFiles::RemoveByteOrderMark() const {
  QByteArray bytes;
  {
    QFile active(ActiveFile());
    // Opened in its own scope so the file is closed before the rewrite. An active file that cannot
    // be opened counts as having no mark, and peek reads three bytes without consuming them.
    if (!active.open(QIODevice::ReadOnly) || active.peek(3) != "\xEF\xBB\xBF") return true;
  }
  if (!ReadAll(ActiveFile(), bytes)) return false;
  bytes.remove(0, 3);
  // The content goes to the fix file first, so it is safe on disk before the active file is
  // rewritten.
  if (!WriteWhole(FixFile(), bytes)) return false;
  QByteArray fixed;
  // The active file is rewritten from what was read back from the fix file, not from memory.
  if (!ReadAll(FixFile(), fixed) || !WriteWhole(ActiveFile(), fixed)) return false;
  // The fix file is removed only on success; after a failure it stays on disk.
  QFile::remove(FixFile());
  return true;
}

bool TLanguageFiles::Choose(const QString& language) const {
  QByteArray bytes;
  return ReadAll(LanguageFile(language), bytes) && WriteWhole(ActiveFile(), bytes);
}

QString DescribeLanguageFileProblems(const TLanguageFileProblems& problems,
                                     const QString& fileName) {
  const QString module = QStringLiteral("Main");
  const QString name = QDir::toNativeSeparators(fileName);
  // A read error is reported alone, then a file with no section alone; only broken lines and
  // invalid UTF-8 are combined, one per line.
  if (!problems.ReadError.isEmpty())
    return FillIn(Tr(module, QStringLiteral("LanguageFileUnreadable"),
                     QStringLiteral("The language file \"%s\" could not be read (%s). The "
                                    "built-in English texts are used.")),
                  {name, problems.ReadError});
  if (problems.NotIni)
    return FillIn(Tr(module, QStringLiteral("LanguageFileNotIni"),
                     QStringLiteral("The file \"%s\" is not a language file. The built-in "
                                    "English texts are used.")),
                  {name});
  QStringList lines;
  if (problems.BrokenLines)
    lines << FillIn(Tr(module, QStringLiteral("LanguageFileBrokenLines"),
                       QStringLiteral("%s line(s) of the language file \"%s\" could not be read "
                                      "and were skipped (the first is line %s).")),
                    {QString::number(problems.BrokenLines), name,
                     QString::number(problems.FirstBrokenLine)});
  if (problems.InvalidUtf8)
    lines << FillIn(Tr(module, QStringLiteral("LanguageFileInvalidUtf8"),
                       QStringLiteral("%s text(s) of the language file \"%s\" are not valid "
                                      "UTF-8 although the file says CodePage=utf-8 (the first is "
                                      "on line %s); they are shown as Windows-1252 text.")),
                    {QString::number(problems.InvalidUtf8), name,
                     QString::number(problems.FirstInvalidUtf8Line)});
  return lines.join('\n');
}
