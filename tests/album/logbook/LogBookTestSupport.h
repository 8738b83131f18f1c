#pragma once
// Shared pieces of the logbook tests.

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/LogBookXml.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline QString LogBookFixtures() { return QStringLiteral(ODYSSA_FIXTURES "/logbook"); }

inline QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// Parses a logbook text (LF line ends are fine) and merges it as a project file would be.
inline void MergeProjectText(TLogBookDef& def, const QByteArray& text) {
  TXmlDocument doc;
  doc.Parse(text);
  def.LoadFromNode(doc.Root(), false, doc);
}

class LogBookTest : public ::testing::Test {
 protected:
  // Loads a project file (or none) over the fixture base definitions.
  void Load(const QString& projectFile) {
    LoadProjectLogBook(def, projectFile, LogBookFixtures(), options, translations);
  }
  QString TempFile(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  TLocalizationItems translations;
  TOptions options{translations};
  TLogBookDef def;
};
