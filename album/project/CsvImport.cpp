#include "album/project/CsvImport.h"

#include "album/common/DateTime.h"
#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "platform/MessageBox.h"
#include "platform/Windows1252.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>

namespace {

QString M(const char* item, const char* text) {
  return Tr(QStringLiteral("ImportData"), QLatin1String(item), QString::fromUtf8(text));
}

QString DecodeText(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                        : QStringConverter::Utf16BE);
    return decoder.decode(bytes.mid(2));
  }
  QStringDecoder utf8(QStringConverter::Utf8);
  const QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return platform::DecodeWindows1252(bytes);
}

// Date formats of a locale, the four-digit-year form of a short one first.
QStringList DateTimeFormats(const QLocale& locale) {
  QStringList out;
  for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
    for (const QString& f : {locale.dateTimeFormat(type), locale.dateFormat(type)}) {
      if (f.contains(QLatin1String("yy")) && !f.contains(QLatin1String("yyyy"))) {
        QString wide = f;
        out << wide.replace(QLatin1String("yy"), QLatin1String("yyyy"));
      }
      out << f;
    }
  }
  out << QStringLiteral("yyyy-MM-dd hh:mm:ss") << QStringLiteral("yyyy-MM-dd hh:mm")
      << QStringLiteral("yyyy-MM-ddThh:mm:ss") << QStringLiteral("yyyy-MM-dd");
  return out;
}

// A date and time in the user's locale (dates alone at midnight); invalid when the text is
// none. Two-digit years fall in 1970..2069.
QDateTime ParseDateTime(const QString& cell, const QLocale& locale) {
  const QString text = cell.trimmed();
  if (text.isEmpty()) return {};
  for (const QString& format : DateTimeFormats(locale)) {
    QDateTime dt = locale.toDateTime(text, format);
    if (!dt.isValid()) {
      const QDate d = locale.toDate(text, format);
      if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid()) continue;
    // A four-digit year field may take fewer digits: those are the two-digit years below.
    if (format.contains(QLatin1String("yyyy")) && dt.date().year() < 100) continue;
    if (!format.contains(QLatin1String("yyyy")) && dt.date().year() < 1970) dt = dt.addYears(100);
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
  }
  return {};
}

// A time of day as hh * 100 + mm: a date and time, or a time alone; -1 when the text is none.
int ParseTimeOfDay(const QString& cell, const QLocale& locale) {
  const QString text = cell.trimmed();
  for (const QString& format :
       {locale.timeFormat(QLocale::ShortFormat), locale.timeFormat(QLocale::LongFormat),
        QStringLiteral("h:mm"), QStringLiteral("h:mm:ss")}) {
    const QTime t = locale.toTime(text, format);
    if (t.isValid()) return t.hour() * 100 + t.minute();
  }
  const QDateTime dt = ParseDateTime(text, locale);
  return dt.isValid() ? dt.time().hour() * 100 + dt.time().minute() : -1;
}

const TDateValue kUnixEpoch{UnixToDateTime(0)};

// Converts one cell into the row; gives the row's message for a cell that does not convert.
QString ConvertCell(const TFieldDef& field, const QString& column, const QString& cell,
                    TCellValue& value, const QLocale& locale) {
  const QString columnError = FillIn(M("ErrorInColumn", "Data error in column: %s"), {column});
  const QString dateError = FillIn(M("NotValidDate", "Not valid date: %s"), {cell});
  switch (field.DataType) {
    case dtBoolean: {
      value = false;
      const QString lower = cell.toLower();
      if (lower == QLatin1String("true") || lower == QLatin1String("1")) {
        value = true;
      } else if (!(lower == QLatin1String("false") || lower == QLatin1String("0") ||
                   lower.isEmpty())) {
        return columnError;
      }
      return {};
    }
    case dtDate: {
      // An empty cell leaves the field empty, as with numbers.
      if (cell.trimmed().isEmpty()) return {};
      const QDateTime dt = ParseDateTime(cell, locale);
      if (!dt.isValid()) {
        value = kUnixEpoch;
        return dateError;
      }
      value = TDateValue{QDateTimeToDateTime(dt)};
      return {};
    }
    case dtShortTime: {
      if (cell.trimmed().isEmpty()) return {};
      const int hhmm = ParseTimeOfDay(cell, locale);
      if (hhmm < 0) {
        // The field holds a time of day: midnight of 1970-01-01 is 0.
        value = 0;
        return dateError;
      }
      value = hhmm;
      return {};
    }
    case dtInteger: {
      if (cell.isEmpty()) return {};
      bool ok = false;
      const int n = locale.toInt(cell.trimmed(), &ok);
      if (!ok) return columnError;
      value = n;
      return {};
    }
    case dtFloat: {
      if (cell.isEmpty()) return {};
      bool ok = false;
      const double d = locale.toDouble(cell.trimmed(), &ok);
      if (!ok || !std::isfinite(d)) return columnError;
      value = d;
      return {};
    }
    default:
      value = cell;
      return {};
  }
}

void Fail(platform::IMessageBox& box, const QString& text) {
  box.ShowMessage(text, platform::MsgIcon::Error, platform::mbOK);
}

}  // namespace

QStringList SplitCsvLine(QStringView line) {
  QStringList cells;
  QString cell;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == u'"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
        cell += u'"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == u';' && !quoted) {
      cells << cell;
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells << cell;
  return cells;
}

QStringList ImportFileLines(const QByteArray& bytes) {
  QString text = DecodeText(bytes);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  QStringList lines = text.split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool ImportData(const QString& fileName, TLogBookDef& logBook, QStringList& messages,
                platform::IMessageBox& box, const QLocale& locale) {
  messages.clear();
  const QFileInfo info(fileName);
  if (info.exists() && info.size() > MaxRecordImportSize) {
    Fail(box, M("FileIsTooBig", "File is to big to contain your records."));
    return false;
  }
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    Fail(box, FillIn(M("ErrorOpenFile", "Error opening file (system error is: %s)"),
                     {file.errorString()}));
    return false;
  }
  // The size is checked again on what is read: the file may have grown since.
  const QByteArray bytes = file.read(MaxRecordImportSize + 1);
  if (bytes.size() > MaxRecordImportSize) {
    Fail(box, M("FileIsTooBig", "File is to big to contain your records."));
    return false;
  }
  const QStringList lines = ImportFileLines(bytes);
  const QStringList header = lines.size() > 1 ? SplitCsvLine(lines[1]) : QStringList();
  if (header.size() < 2 || logBook.tables.Count() == 0) {
    Fail(box, M("FileHasNoColumns", "File has no columns definition"));
    return false;
  }
  TTableDef& table = logBook.tables[0];
  std::vector<int> fields;
  for (const QString& name : header) {
    const int f = table.Fields.IndexOf(name.trimmed());
    if (f < 0) {
      const QString type = logBook.ProjectType() == projectAir ? M("ProjectAir", "Air")
                                                               : M("ProjectGround", "Ground");
      Fail(box,
           FillIn(M("FileHasExtraColumns", "Column \"%s\" is unknown for this project type (%s)."),
                  {name, type}));
      return false;
    }
    fields.push_back(f);
  }
  for (qsizetype l = 2; l < lines.size(); ++l) {
    const QStringList cells = SplitCsvLine(lines[l]);
    const int row = table.Data.Append();
    messages << QString();
    try {
      TTableDataRow& values = table.Data.Row(row);
      for (qsizetype j = 0; j < header.size() && j < cells.size(); ++j) {
        const int f = fields[std::size_t(j)];
        if (std::size_t(f) >= values.size()) continue;
        const QString message =
            ConvertCell(table.Fields[f], header[j], cells[j], values[std::size_t(f)], locale);
        if (!message.isEmpty()) messages.last() = message;
      }
    } catch (...) {
      messages.last() = M("UnknownError", "Unknown error.");
    }
  }
  logBook.SetModified(true);
  return true;
}

void PrepareScratchLogBook(const TLogBookDef& project, TLogBookDef& scratch) {
  scratch.Clear();
  scratch.SetProjectType(project.ProjectType());
  if (project.tables.Count() == 0) return;
  const TTableDef& records = project.tables[0];
  TTableDef& table = scratch.tables.AddNew();
  table.Name = records.Name;
  for (int f = 0; f < records.Fields.Count(); ++f)
    table.Fields.AddNew() = records.Fields[f];
  scratch.SetModified(false);
}
