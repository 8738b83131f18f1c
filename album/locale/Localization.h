#pragma once
// The album's translation table: every text shown is looked up by module and item name, with
// the English text built into the program as the default. The table is filled from a language
// file (an INI file: sections are modules, keys are items, "&CRLF" stands for a line break).

#include <QHash>
#include <QList>
#include <QString>

#include <initializer_list>
#include <utility>

class QAction;

struct TLocalizationItem {
  QString ModuleName;
  QString ItemName;
  QString Value;
};

// What was wrong with a language file that was read anyway. Everything that could be read
// is in the table; lines that could not are skipped.
struct TLanguageFileProblems {
  QString ReadError;      // the file could not be read at all (then nothing else is set)
  bool NotIni = false;    // text without a single [section]: not a language file
  int BrokenLines = 0;    // lines that are neither a [section], a key=value nor a ;comment
  int FirstBrokenLine = 0;
  int InvalidUtf8 = 0;    // texts that are not UTF-8 although the file says CodePage=utf-8
  int FirstInvalidUtf8Line = 0;

  bool Any() const { return !ReadError.isEmpty() || NotIni || BrokenLines || InvalidUtf8; }
};

class TLocalizationItems {
 public:
  // Translator mode: loading is skipped and every item asked for is added with its default.
  bool DefaultItemsToFile = false;

  int Count() const { return int(fItems.size()); }
  const TLocalizationItem& Item(int index) const { return fItems[index]; }
  void Clear();

  // Index of the first item with exactly these names (letter case counts), or -1.
  int IndexOf(const QString& moduleName, const QString& itemName) const;
  // Appends an item and gives its index.
  int Add(const QString& moduleName, const QString& itemName, const QString& value);

  // The item's text; when missing, defaultValue, or the item name when that is empty (and in
  // translator mode the missing item is added with that text).
  QString TranslateItemA(const QString& moduleName, const QString& itemName,
                         const QString& defaultValue = {});
  // The same text. Files with CodePage utf-8 are decoded as UTF-8 when they are loaded, those
  // without in the Windows code page, so both functions give the finished text.
  QString TranslateItem(const QString& moduleName, const QString& itemName,
                        const QString& defaultValue = {}) {
    return TranslateItemA(moduleName, itemName, defaultValue);
  }

  // Captions of actions named "<Item>Action": the translation of <Item> in moduleName with the
  // action's first caption as default. TranslateActions changes a caption only when the
  // translation is not empty; TranslateActionsW always sets it.
  void TranslateActions(const QString& moduleName, const QList<QAction*>& actions);
  void TranslateActionsW(const QString& moduleName, const QList<QAction*>& actions);

  // Whether Main/CodePage says the file is UTF-8 ("utf8" or "utf-8", any letter case).
  bool IsUtf8() const;
  // Main/Language, "en" when absent.
  QString Language();

  // Replaces the table with the file's items (file order); adds Main/LanguageFileName from the
  // file name when the file has none. Does nothing in translator mode. Gives false when the
  // file could not be read; what was wrong is in LastProblems() either way.
  bool LoadFromFile(const QString& fileName);
  const TLanguageFileProblems& LastProblems() const { return fProblems; }
  // Writes every item under its module's section, modules in order of first appearance, CR LF
  // line ends, in UTF-8 when the table's CodePage says so and in Windows-1252 otherwise.
  bool SaveToFile(const QString& fileName) const;

 private:
  using Key = std::pair<QString, QString>;
  QList<TLocalizationItem> fItems;
  QHash<Key, int> fFirstIndex;  // (module, item) -> first index, for fast look-up
  TLanguageFileProblems fProblems;
};

// The process-wide table, created at start-up.
TLocalizationItems& LocalizationItems();

// Shorthand for LocalizationItems().TranslateItem(...).
inline QString Tr(const QString& moduleName, const QString& itemName,
                  const QString& defaultValue = {}) {
  return LocalizationItems().TranslateItem(moduleName, itemName, defaultValue);
}

// Fills the "%s" placeholders of a text (the one placeholder style of the language files) with
// args, in order; a placeholder without an argument stays as it is.
QString FillIn(const QString& text, std::initializer_list<QString> args);

// The address of a help page: <site>/<language>/help/<topic>?help.
QString HelpAddress(const QString& site, const QString& language, const QString& topic);
// The help site used until the setting Preferences/HelpSite names another.
QString DefaultHelpSite();
