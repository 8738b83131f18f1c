#pragma once
// Where the album's language files live and how the active one is kept.
//
// The shipped languages are <data folder>/LNG/<Language>.data (read-only). The active language
// file, Localization.data, lives in the user's application-data folder, because the program's
// own folder cannot be written to; it starts as a copy of English.data.

#include <QString>
#include <QStringList>

struct TLanguageFileProblems;

class TLanguageFiles {
 public:
  TLanguageFiles(QString activeFolder, QString dataFolder);

  QString ActiveFile() const { return fActiveFolder + "/Localization.data"; }
  // Scratch file used while removing a byte-order mark.
  QString FixFile() const { return ActiveFile() + ".fix"; }
  QString LanguagesFolder() const { return fDataFolder + "/LNG"; }
  QString LanguageFile(const QString& language) const {
    return LanguagesFolder() + '/' + language + ".data";
  }
  // The shipped languages: the names of LNG/*.data without extension, sorted.
  QStringList Languages() const;

  // When there is no active file yet, makes it a copy of English.data. Gives false when it
  // is missing and could not be made.
  bool EnsureActiveFile() const;

  // When the active file starts with the UTF-8 byte-order mark, copies the rest into the fix
  // file and back over the active file, so it no longer starts with the mark. Gives false only
  // when a mark was found and could not be removed.
  bool RemoveByteOrderMark() const;

  // Copies the language's file over the active file, replacing it as a whole (never half
  // written). Gives false when the copy failed; the active file is then unchanged.
  bool Choose(const QString& language) const;

 private:
  QString fActiveFolder;
  QString fDataFolder;
};

// One message, in the current language, saying what was wrong with a language file that was
// loaded (and that built-in English texts stand in for what could not be read); empty when
// nothing was wrong.
QString DescribeLanguageFileProblems(const TLanguageFileProblems& problems, const QString& fileName);
