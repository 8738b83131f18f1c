#pragma once
// The error of a logbook file or definition that cannot be read. Loading stops there and the
// logbook in memory stays as it was.

#include <QString>

#include <stdexcept>

class ParseException : public std::runtime_error {
 public:
  // line: 1-based line of the file where the problem is, 0 when unknown.
  explicit ParseException(const QString& message, int line = 0)
      : std::runtime_error(message.toStdString()), fMessage(message), fLine(line) {}

  const QString& Message() const { return fMessage; }
  int Line() const { return fLine; }
  // The message as shown to the user: with " (line N)" when the line is known.
  QString Text() const {
    return fLine > 0 ? QStringLiteral("%1 (line %2)").arg(fMessage).arg(fLine) : fMessage;
  }

 private:
  QString fMessage;
  int fLine;
};
