/*
 * Tests TLocalizationItems, a table of module, item and value entries. Lookups are case-sensitive,
 * the first added duplicate wins, and when an item is missing the default or else the item name is
 * returned. In DefaultItemsToFile mode, each item asked for is appended and loading is skipped.
 * LoadFromFile reads INI-like text with &CRLF escapes, lets CodePage choose UTF-8 or the Windows
 * code page, and records what went wrong in LastProblems. SaveToFile writes one section per
 * module, and TranslateActions sets QAction captions.
 */
#include "album/locale/Localization.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LocalizationFile : public ::testing::Test {
 protected:
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    // EXPECT rather than ASSERT, so the path is still returned and the test goes on.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QTemporaryDir dir;
  // This table is reused by every load in a test, so each check sees what the latest load left.
  TLocalizationItems items;
};

}  // namespace

TEST(Localization, LookUpRulesAndDefaults) {
  TLocalizationItems items;
  items.Add("Main", "Exit", "Beenden");
  // The duplicate is stored (Count is 2 below), but lookups find index 0 first.
  items.Add("Main", "Exit", "second");  // a later duplicate never wins
  EXPECT_EQ(items.IndexOf("Main", "Exit"), 0);
  EXPECT_EQ(items.IndexOf("main", "Exit"), -1);  // letter case counts
  EXPECT_EQ(items.IndexOf("Main", "exit"), -1);
  EXPECT_EQ(items.TranslateItem("Main", "Exit", "Exit"), QString("Beenden"));
  EXPECT_EQ(items.TranslateItem("Main", "Missing", "Default"), QString("Default"));
  EXPECT_EQ(items.TranslateItem("Main", "NoDefault"), QString("NoDefault"));
  EXPECT_EQ(items.Count(), 2);  // asking adds nothing outside translator mode
  EXPECT_EQ(items.Language(), QString("en"));
}

TEST(Localization, TranslatorModeCollectsEveryItemInTheOrderFirstAsked) {
  TLocalizationItems items;
  items.DefaultItemsToFile = true;
  items.TranslateItem("Main", "Exit", "Exit");
  items.TranslateItem("RouteType", "None");
  // Asking again with another default neither adds an entry nor changes the value.
  items.TranslateItem("Main", "Exit", "Other default");
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(items.Item(0).ItemName, QString("Exit"));
  EXPECT_EQ(items.Item(0).Value, QString("Exit"));
  EXPECT_EQ(items.Item(1).Value, QString("None"));  // the item name stands in for no default
  // In translator mode the load returns true without reading, even for a missing file.
  EXPECT_TRUE(items.LoadFromFile("/nonexistent/file.data"));  // loading is skipped
  EXPECT_EQ(items.Count(), 2);
}

// Keys and values are trimmed, and only the first '=' splits a line. Comments and blank lines are
// skipped, and &CRLF becomes a line break in keys and values. The four read items plus the added
// LanguageFileName make 5.
TEST_F(LocalizationFile, ReadsSectionsAndKeysInFileOrder) {
  const QString path = Write("Klingon.data",
                             "; a comment\r\n"
                             "[Main]\r\n"
                             "  Exit = Quit now  \r\n"
                             "Multi&CRLFKey=Line 1&CRLFLine 2\n"  // LF alone is fine too
                             "Equation=a=b\r\n"
                             "\r\n"
                             "[MeasureUnits]\r\n"
                             "meters=m\r\n");
  ASSERT_TRUE(items.LoadFromFile(path));
  EXPECT_FALSE(items.LastProblems().Any());
  ASSERT_EQ(items.Count(), 5);
  EXPECT_EQ(items.Item(0).ModuleName, QString("Main"));
  EXPECT_EQ(items.Item(0).Value, QString("Quit now"));
  EXPECT_EQ(items.Item(1).ItemName, QString("Multi\r\nKey"));
  EXPECT_EQ(items.Item(1).Value, QString("Line 1\r\nLine 2"));
  EXPECT_EQ(items.Item(2).Value, QString("a=b"));
  EXPECT_EQ(items.Item(3).ModuleName, QString("MeasureUnits"));
  // No LanguageFileName in the file: the file name stands in.
  EXPECT_EQ(items.Item(4).ItemName, QString("LanguageFileName"));
  EXPECT_EQ(items.Item(4).Value, QString("Klingon"));
}

TEST_F(LocalizationFile, CodePageDecidesHowBytesAreRead) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString expected;
    int invalidUtf8;
  };
  // "code page set after the text" shows the CodePage applies to the whole file wherever it
  // stands. Because the 1252 case reads "Höhe €" after earlier loads, the values from earlier
  // loads do not win.
  const Case cases[] = {
      {"utf8", "[Main]\r\nCodePage=utf-8\r\nAltitude=H\xC3\xB6he\r\n", "Höhe", 0},
      {"UTF8 any case", "[Main]\r\nCodePage=UTF8\r\nAltitude=H\xC3\xB6he\r\n", "Höhe", 0},
      {"code page set after the text", "[Main]\r\nAltitude=H\xC3\xB6he\r\nCodePage=Utf-8\r\n",
       "Höhe", 0},
      {"windows code page", "[Main]\r\nCodePage=1252\r\nAltitude=H\xF6he \x80\r\n", "Höhe €", 0},
      {"no code page", "[Main]\r\nAltitude=H\xF6he\r\n", "Höhe", 0},
      {"invalid utf-8 falls back", "[Main]\r\nCodePage=utf-8\r\nAltitude=H\xF6he\r\n", "Höhe", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(items.LoadFromFile(Write("lang.data", c.bytes)));
    EXPECT_EQ(items.TranslateItem("Main", "Altitude"), c.expected);
    EXPECT_EQ(items.LastProblems().InvalidUtf8, c.invalidUtf8);
  }
  EXPECT_EQ(items.LastProblems().FirstInvalidUtf8Line, 3);
}

TEST_F(LocalizationFile, BadFilesAreReadAsFarAsTheyCanBe) {
  // Unreadable: missing, or a folder.
  EXPECT_FALSE(items.LoadFromFile(dir.filePath("missing.data")));
  EXPECT_FALSE(items.LastProblems().ReadError.isEmpty());
  // Passing a folder also counts as a read error.
  EXPECT_FALSE(items.LoadFromFile(dir.path()));
  EXPECT_FALSE(items.LastProblems().ReadError.isEmpty());

  // An empty file is a language without texts, not a fault.
  EXPECT_TRUE(items.LoadFromFile(Write("empty.data", "")));
  EXPECT_FALSE(items.LastProblems().Any());

  // Not INI at all: binary bytes, or text without a section.
  QByteArray binary(512, '\0');
  // The bytes follow the fixed pattern (i × 37) mod 256.
  for (int i = 0; i < binary.size(); ++i) binary[i] = char((i * 37) & 0xFF);
  EXPECT_TRUE(items.LoadFromFile(Write("binary.data", binary)));
  EXPECT_TRUE(items.LastProblems().NotIni);
  // Text with '=' but no section header is still not INI.
  EXPECT_TRUE(items.LoadFromFile(Write("prose.data", "Just some text\r\nwith=an equals sign\r\n")));
  EXPECT_TRUE(items.LastProblems().NotIni);

  // Broken lines are skipped and counted; the rest is read. A byte-order mark is tolerated.
  EXPECT_TRUE(items.LoadFromFile(Write("broken.data",
                                       "\xEF\xBB\xBF[Main]\r\nExit=Quit\r\nno equals sign\r\n"
                                       "=no key\r\n[]\r\nHelp=Hilfe\r\n")));
  EXPECT_EQ(items.LastProblems().BrokenLines, 3);
  EXPECT_EQ(items.LastProblems().FirstBrokenLine, 3);
  EXPECT_FALSE(items.LastProblems().NotIni);
  EXPECT_EQ(items.TranslateItem("Main", "Exit"), QString("Quit"));
  EXPECT_EQ(items.TranslateItem("Main", "Help"), QString("Hilfe"));
}

TEST_F(LocalizationFile, SaveAndLoadGiveTheSameTable) {
  items.Add("Main", "CodePage", "utf-8");
  items.Add("Main", "Exit", "Beenden");
  items.Add("RouteType", "Turn Points", "Wendepunkte");
  // Added after the RouteType entry but written into the Main section: sections are grouped by
  // module in the order each module first appears, with a blank line after each.
  items.Add("Main", "Two lines", "Eins\r\nZwei");  // joins its module's section
  items.Add("Main", "LanguageFileName", "German");
  const QString path = dir.filePath("German.data");
  ASSERT_TRUE(items.SaveToFile(path));

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The line break in the value is written back as &CRLF.
  EXPECT_EQ(f.readAll(),
            QByteArray("[Main]\r\nCodePage=utf-8\r\nExit=Beenden\r\nTwo lines=Eins&CRLFZwei\r\n"
                       "LanguageFileName=German\r\n\r\n[RouteType]\r\nTurn Points=Wendepunkte\r\n"
                       "\r\n"));

  TLocalizationItems loaded;
  ASSERT_TRUE(loaded.LoadFromFile(path));
  ASSERT_EQ(loaded.Count(), items.Count());
  for (int i = 0; i < items.Count(); ++i) {
    const QString m = items.Item(i).ModuleName, n = items.Item(i).ItemName;
    EXPECT_EQ(loaded.TranslateItem(m, n), items.Item(i).Value) << n.toStdString();
  }
}

// Without a UTF-8 CodePage, ö and € are written as the Windows-1252 bytes F6 and 80.
TEST_F(LocalizationFile, WithoutUtf8CodePageTheFileIsWrittenInTheWindowsCodePage) {
  items.Add("Main", "Altitude", "Höhe €");
  const QString path = dir.filePath("ansi.data");
  ASSERT_TRUE(items.SaveToFile(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("Altitude=H\xF6he \x80\r\n"));
  TLocalizationItems loaded;
  ASSERT_TRUE(loaded.LoadFromFile(path));
  EXPECT_EQ(loaded.TranslateItem("Main", "Altitude"), QString("Höhe €"));
}

TEST(Localization, ActionsAreTranslatedFromTheirDefaultCaption) {
  QAction exit("Exit"), help("Help"), unnamed("Unnamed");
  exit.setObjectName("ExitAction");
  help.setObjectName("HelpAction");
  unnamed.setObjectName("NotAnActionName");
  const QList<QAction*> actions = {&exit, &help, &unnamed};

  TLocalizationItems german;
  german.Add("Main", "Exit", "Beenden");
  german.Add("Main", "Help", "");
  german.TranslateActions("Main", actions);
  EXPECT_EQ(exit.text(), QString("Beenden"));
  // NotAnActionName is left alone.
  EXPECT_EQ(help.text(), QString("Help"));  // an empty translation leaves the caption
  EXPECT_EQ(unnamed.text(), QString("Unnamed"));
  german.TranslateActionsW("Main", actions);
  // The wide variant writes even an empty translation.
  EXPECT_EQ(help.text(), QString(""));  // the wide variant sets it anyway

  // A language without the item falls back to the English caption, not the previous language.
  TLocalizationItems sparse;
  sparse.TranslateActionsW("Main", actions);
  // sparse brings back "Exit" after German set "Beenden", so the lookup does not start from the
  // caption the previous language left.
  EXPECT_EQ(exit.text(), QString("Exit"));
  EXPECT_EQ(help.text(), QString("Help"));
}

TEST(Localization, HelpAddress) {
  // The address is the base, then the language, then /help/, the page and "?help". A trailing
  // slash on the base is not doubled, and an empty language becomes en.
  EXPECT_EQ(HelpAddress("https://help.example", "de", "tracks_download.html"),
            QString("https://help.example/de/help/tracks_download.html?help"));
  EXPECT_EQ(HelpAddress("https://help.example/", "", "index.html"),
            QString("https://help.example/en/help/index.html?help"));
}
