/*
 * Implements the translation table: an ordered list of module, item and value entries, with a hash
 * from each module and item to its first entry. LoadFromFile parses an INI-style language file
 * into byte entries, finds the code page from Main/CodePage, then decodes and fills the table.
 * SaveToFile writes it back grouped by module. TranslateItemA falls back to a default text and,
 * with DefaultItemsToFile, records it so a save yields a complete file. Actions are translated by
 * object name, keeping their first caption as fallback.
 */
#include "album/locale/Localization.h"

#include "platform/Windows1252.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

const QString kMain = QStringLiteral("Main");
const QString kCrLf = QStringLiteral("\r\n");
// Stands for a CR LF line break inside a key or value, since each entry in the file takes one
// line.
const QString kCrLfMark = QStringLiteral("&CRLF");
const char* const kDefaultCaption = "defaultCaption";

// One key=value line of the file, still as bytes.
struct RawEntry {
  // Kept as bytes because the code page needed to decode them is known only after all lines are
  // read.
  QByteArray section, key, value;
  int line;
};

bool IsUtf8CodePage(QStringView codePage) {
  return codePage.compare(u"utf8", Qt::CaseInsensitive) == 0 ||
         codePage.compare(u"utf-8", Qt::CaseInsensitive) == 0;
}

// The caption an action had before it was first translated, so that a later change of
// language falls back to the English text and not to the previous language's.
QString DefaultCaption(QAction* action) {
  QVariant stored = action->property(kDefaultCaption);
  if (stored.isValid()) return stored.toString();
  // Stored on the action itself on the first call, so later calls return that first caption.
  action->setProperty(kDefaultCaption, action->text());
  return action->text();
}

// The item name of an action: its object name without the suffix "Action"; empty when the
// name does not end so.
QString ActionItemName(const QAction* action) {
  const QString name = action->objectName();
  // For example, "openFileAction" gives "openFile", while "Action" alone gives an empty name and
  // the action is skipped.
  return name.endsWith(QLatin1String("Action")) ? name.chopped(6) : QString();
}

}  // namespace

void TLocalizationItems::Clear() {
  fItems.clear();
  fFirstIndex.clear();
}

int TLocalizationItems::IndexOf(const QString& moduleName, const QString& itemName) const {
  // A duplicate module and item keeps resolving to its first entry.
  return fFirstIndex.value(Key(moduleName, itemName), -1);
}

int TLocalizationItems::Add(const QString& moduleName, const QString& itemName,
                            const QString& value) {
  fItems.push_back({moduleName, itemName, value});
  const int index = int(fItems.size()) - 1;
  Key key(moduleName, itemName);
  // Later duplicates are still stored and written out by SaveToFile, but lookups never reach them.
  if (!fFirstIndex.contains(key)) fFirstIndex.insert(std::move(key), index);
  return index;
}

QString TLocalizationItems::TranslateItemA(const QString& moduleName, const QString& itemName,
                                           const QString& defaultValue) {
  const int index = IndexOf(moduleName, itemName);
  if (index >= 0) return fItems[index].Value;
  // An empty default falls back to the item name itself.
  const QString text = defaultValue.isEmpty() ? itemName : defaultValue;
  // Recording the default lets the next lookup find it and lets SaveToFile include it.
  if (DefaultItemsToFile) Add(moduleName, itemName, text);
  return text;
}

void TLocalizationItems::TranslateActions(const QString& moduleName,
                                          const QList<QAction*>& actions) {
  for (QAction* action : actions) {
    const QString item = ActionItemName(action);
    if (item.isEmpty()) continue;
    const QString text = TranslateItemA(moduleName, item, DefaultCaption(action));
    // An empty translation leaves the caption unchanged.
    if (!text.isEmpty()) action->setText(text);
  }
}

void TLocalizationItems::TranslateActionsW(const QString& moduleName,
                                           const QList<QAction*>& actions) {
  for (QAction* action : actions) {
    const QString item = ActionItemName(action);
    if (!item.isEmpty()) action->setText(TranslateItem(moduleName, item, DefaultCaption(action)));
  }
}

bool TLocalizationItems::IsUtf8() const {
  const int index = IndexOf(kMain, QStringLiteral("CodePage"));
  // The value is trimmed, so "utf-8 " with spaces still counts.
  return index >= 0 && IsUtf8CodePage(fItems[index].Value.trimmed());
}

QString TLocalizationItems::Language() {
  return TranslateItemA(kMain, QStringLiteral("Language"), QStringLiteral("en"));
}

bool TLocalizationItems::LoadFromFile(const QString& fileName) {
  // While defaults are being collected, the table in memory is kept and the file is not read.
  if (DefaultItemsToFile) return true;
  // Problems are reset per load; on an open or read failure the existing table is left as is,
  // because Clear comes only after parsing.
  fProblems = {};
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    fProblems.ReadError = file.errorString();
    return false;
  }
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    fProblems.ReadError = file.errorString();
    return false;
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);

  // Lines into raw entries; the code page is known only once Main/CodePage has been seen.
  QList<RawEntry> entries;
  QByteArray section;
  bool anySection = false, anyText = false;
  int lineNo = 0;
  // trimmed below also drops a trailing CR, so LF and CR LF files read alike.
  for (const QByteArray& rawLine : bytes.split('\n')) {
    ++lineNo;
    const QByteArray line = rawLine.trimmed();
    if (line.isEmpty()) continue;
    // Comment lines count as text, so a file holding only comments is reported as not an INI file.
    anyText = true;
    if (line.startsWith(';')) continue;
    const bool binary = line.contains('\0');
    // "[]" is not a header; it falls through to the entry check and, having no '=', counts as
    // broken.
    if (!binary && line.startsWith('[') && line.endsWith(']') && line.size() > 2) {
      section = line.mid(1, line.size() - 2).trimmed();
      anySection = true;
      continue;
    }
    const qsizetype eq = line.indexOf('=');
    // A line is broken when it holds a NUL byte, lacks '=' or starts with it, comes before any
    // section, or has a blank key; the count covers all such lines, but only the first line number
    // is kept.
    if (binary || eq <= 0 || section.isEmpty() || line.left(eq).trimmed().isEmpty()) {
      if (fProblems.BrokenLines++ == 0) fProblems.FirstBrokenLine = lineNo;
      continue;
    }
    entries.push_back({section, line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), lineNo});
  }
  if (anyText && !anySection) fProblems.NotIni = true;

  bool utf8 = false;
  for (const RawEntry& e : entries)
    if (e.section == "Main" && e.key == "CodePage") {
      // Only the first Main/CodePage entry decides, wherever it stands, since decoding waits until
      // every line is read.
      utf8 = IsUtf8CodePage(QString::fromLatin1(e.value));
      break;
    }
  auto decode = [&](const QByteArray& raw, int line) {
    if (utf8) {
      // Stateless, so each field is checked on its own; an invalid field is counted and read as
      // Windows-1252. Section, key and value are decoded separately, so one line can count up to
      // three times.
      QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      QString text = decoder.decode(raw);
      if (!decoder.hasError()) return text;
      if (fProblems.InvalidUtf8++ == 0) fProblems.FirstInvalidUtf8Line = line;
    }
    return platform::DecodeWindows1252(raw);
  };

  Clear();
  for (const RawEntry& e : entries) {
    QString key = decode(e.key, e.line);
    QString value = decode(e.value, e.line);
    // The line-break mark is expanded in key and value but not in the section name.
    Add(decode(e.section, e.line), key.replace(kCrLfMark, kCrLf),
        value.replace(kCrLfMark, kCrLf));
  }
  // Names the table after the file when the file names none; for example German.data gives
  // "German".
  if (IndexOf(kMain, QStringLiteral("LanguageFileName")) < 0)
    Add(kMain, QStringLiteral("LanguageFileName"), QFileInfo(fileName).completeBaseName());
  return true;
}

bool TLocalizationItems::SaveToFile(const QString& fileName) const {
  QList<QString> modules;
  QHash<QString, QList<int>> itemsOfModule;
  // Modules are written in order of first appearance and items in stored order; entries of a
  // module spread over the file are gathered under one header.
  for (int i = 0; i < Count(); ++i) {
    auto it = itemsOfModule.find(fItems[i].ModuleName);
    if (it == itemsOfModule.end()) {
      modules.push_back(fItems[i].ModuleName);
      it = itemsOfModule.insert(fItems[i].ModuleName, {});
    }
    it->push_back(i);
  }
  QString text;
  for (const QString& module : modules) {
    text += '[' + module + ']' + kCrLf;
    for (int i : itemsOfModule[module]) {
      QString key = fItems[i].ItemName, value = fItems[i].Value;
      // Line breaks go back to the mark so each entry stays on one line; lines end in CR LF and
      // each section ends with a blank line.
      text += key.replace(kCrLf, kCrLfMark) + '=' + value.replace(kCrLf, kCrLfMark) + kCrLf;
    }
    text += kCrLf;
  }
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The encoding follows the table's own Main/CodePage value, matching how LoadFromFile decodes.
  file.write(IsUtf8() ? text.toUtf8() : platform::EncodeWindows1252(text));
  return file.commit();
}

TLocalizationItems& LocalizationItems() {
  // Built on first use; every caller shares this one table.
  static TLocalizationItems table;
  return table;
}

QString HelpAddress(const QString& site, const QString& language, const QString& topic) {
  QString base = site;
  while (base.endsWith('/')) base.chop(1);
  return base + '/' + (language.isEmpty() ? QStringLiteral("en") : language) + "/help/" + topic +
         "?help";
}

QString DefaultHelpSite() { return QStringLiteral("https://help.odyssa.example"); }

QString FillIn(const QString& text, std::initializer_list<QString> args) {
  QString result = text;
  qsizetype from = 0;
  for (const QString& arg : args) {
    // Each %s is replaced in order; surplus arguments are ignored and unfilled ones stay, so "%s
    // of %s" with {"3"} gives "3 of %s".
    const qsizetype at = result.indexOf(QLatin1String("%s"), from);
    if (at < 0) break;
    result.replace(at, 2, arg);
    from = at + arg.size();  // an argument holding "%s" is not filled in again
  }
  return result;
}
