#pragma once
// Records from a semicolon-separated text file (a logbook kept in a spreadsheet) into the
// records table (table 0).
//
// The file: line 1 is ignored, line 2 names the columns (fields of table 0, letter case
// ignored), every further line is a record. A byte-order mark selects the encoding; without
// one the text is read as UTF-8 when it is valid UTF-8, else as Windows-1252. Each cell is
// converted by its field's type in the user's locale; a cell that does not convert marks its
// row with a message and the import goes on. Empty cells of number, date and time fields leave
// the field as a new row has it.

#include <QLocale>
#include <QString>
#include <QStringList>

class TLogBookDef;

namespace platform {
class IMessageBox;
}

// Files larger than this many bytes are refused.
constexpr qint64 MaxRecordImportSize = 1000000;

// The cells of a line: ";" separates them, a double quote opens or closes a quoted stretch in
// which ";" is a plain character and "" stands for one quote. At least one cell (an empty line
// gives one empty cell).
QStringList SplitCsvLine(QStringView line);

// The lines of an import file's bytes, decoded as described above (line ends CR LF, LF or CR;
// nothing after a final line end).
QStringList ImportFileLines(const QByteArray& bytes);

// Appends the file's records to table 0 of logBook and marks it modified; messages gets one
// line per data line, empty for a record read without fault, else its last message. A failure
// of the whole file ("File is to big to contain your records.", "File has no columns
// definition", an unknown column, a file that cannot be opened) is shown in box with OK only,
// and nothing is imported: false then.
bool ImportData(const QString& fileName, TLogBookDef& logBook, QStringList& messages,
                platform::IMessageBox& box, const QLocale& locale = QLocale());

// A logbook for the preview of an import: the project type and the fields of project's
// records table, without rows. The project's logbook is not touched.
void PrepareScratchLogBook(const TLogBookDef& project, TLogBookDef& scratch);
