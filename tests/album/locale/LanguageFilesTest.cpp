/*
 * Tests TLanguageFiles, which is given a user folder and a data folder whose LNG subfolder holds
 * the shipped .data files. It lists the languages by file name and fills the active file from
 * English when it is missing. It also replaces the active file with a chosen language and strips a
 * byte-order mark. DescribeLanguageFileProblems turns load problems into one message.
 */
#include "album/locale/LanguageFiles.h"

#include "album/locale/Localization.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Read(const QString& path) {
  QFile f(path);
  // Unreadable files give a marker rather than empty bytes, so two failed reads can never compare
  // equal to a real file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // ASSERT only leaves this helper, so the calling test keeps running.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class LanguageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(data.path()).mkpath("LNG");
    Write(data.filePath("LNG/English.data"), "[Main]\r\nExit=Exit\r\n");
    Write(data.filePath("LNG/German.data"), "[Main]\r\nExit=Beenden\r\n");
    // This file is not a .data file, so it must not be listed as a language.
    Write(data.filePath("LNG/readme.txt"), "not a language");
  }
  QTemporaryDir data, user;
  // Declared after data and user, so both folders already exist when the paths are built.
  TLanguageFiles files{user.path() + "/Odyssa", data.path()};
};

}  // namespace

TEST_F(LanguageFilesTest, ListsTheShippedLanguagesAndStartsWithEnglish) {
  EXPECT_EQ(files.Languages(), QStringList({"English", "German"}));
  // With no active file yet, English is copied in.
  EXPECT_TRUE(files.EnsureActiveFile());
  EXPECT_EQ(Read(files.ActiveFile()), Read(data.filePath("LNG/English.data")));
  // An active file that exists is kept.
  Write(files.ActiveFile(), "[Main]\r\nExit=Mine\r\n");
  EXPECT_TRUE(files.EnsureActiveFile());
  EXPECT_EQ(Read(files.ActiveFile()), QByteArray("[Main]\r\nExit=Mine\r\n"));
}

TEST_F(LanguageFilesTest, ChoosingALanguageReplacesTheActiveFileOrLeavesItAlone) {
  ASSERT_TRUE(files.EnsureActiveFile());
  EXPECT_TRUE(files.Choose("German"));
  EXPECT_EQ(Read(files.ActiveFile()), Read(data.filePath("LNG/German.data")));
  // An unknown language returns false and leaves the German file as it was.
  EXPECT_FALSE(files.Choose("Vanished"));
  EXPECT_EQ(Read(files.ActiveFile()), Read(data.filePath("LNG/German.data")));
}

TEST_F(LanguageFilesTest, WithoutShippedFilesThereIsNoActiveFile) {
  TLanguageFiles broken(user.path() + "/Other", user.path() + "/no-data");
  EXPECT_TRUE(broken.Languages().isEmpty());
  EXPECT_FALSE(broken.EnsureActiveFile());
}

TEST_F(LanguageFilesTest, ByteOrderMarkIsRemovedAndTheTextReadsTheSame) {
  // Nothing here calls EnsureActiveFile, so the user folder is made by hand before writing.
  ASSERT_TRUE(QDir().mkpath(user.path() + "/Odyssa"));
  const QByteArray text = "[Main]\r\nCodePage=utf-8\r\nAltitude=H\xC3\xB6he\r\n";
  Write(files.ActiveFile(), "\xEF\xBB\xBF" + text);
  EXPECT_TRUE(files.RemoveByteOrderMark());
  EXPECT_EQ(Read(files.ActiveFile()), text);
  // No FixFile is left behind after the mark is removed.
  EXPECT_FALSE(QFile::exists(files.FixFile()));
  // A second call with no mark left still succeeds and leaves the text unchanged.
  EXPECT_TRUE(files.RemoveByteOrderMark());  // nothing left to remove
  EXPECT_EQ(Read(files.ActiveFile()), text);
  TLocalizationItems items;
  ASSERT_TRUE(items.LoadFromFile(files.ActiveFile()));
  EXPECT_EQ(items.TranslateItem("Main", "Altitude"), QString("Höhe"));
}

TEST(LanguageFileProblems, OneMessageSaysWhatWasWrong) {
  TLanguageFileProblems none;
  // With no problems the message is empty. Otherwise it names the path and the read error, or the
  // counts of broken lines and invalid UTF-8 texts with the line of the first of each.
  EXPECT_TRUE(DescribeLanguageFileProblems(none, "x.data").isEmpty());

  TLanguageFileProblems unreadable;
  unreadable.ReadError = "No such file or directory";
  EXPECT_EQ(DescribeLanguageFileProblems(unreadable, "/a/Localization.data"),
            QString("The language file \"/a/Localization.data\" could not be read (No such file "
                    "or directory). The built-in English texts are used."));

  TLanguageFileProblems both;
  both.BrokenLines = 4;
  both.FirstBrokenLine = 7;
  both.InvalidUtf8 = 2;
  both.FirstInvalidUtf8Line = 9;
  const QString text = DescribeLanguageFileProblems(both, "L.data");
  EXPECT_TRUE(text.contains("4 line(s)")) << text.toStdString();
  EXPECT_TRUE(text.contains("line 7"));
  EXPECT_TRUE(text.contains("2 text(s)"));
  EXPECT_TRUE(text.contains("line 9"));
}
