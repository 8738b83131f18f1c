// Projects on disk: the save protocol with its backups and every failure, opening and closing,
// new projects, the recent list, pictures copied into the project, and the preferences.

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/project/Preferences.h"
#include "album/project/Project.h"
#include "album/project/ProjectPaths.h"
#include "album/project/ProjectSettings.h"
#include "platform/ScriptedMessageBox.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file can't be opened, so a missing file compares equal to empty
// content.
QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT inside a void helper: a failed open returns from this helper only, not from the calling
// test, and nothing is written.
void Write(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A fixed capture time for every picture.
class TFixedCaptureTime : public project::ICaptureTime {
 public:
  // Every path gets the same time, so all copies get the same date prefix; setting an invalid
  // QDateTime here makes a copy keep its plain name.
  QDateTime CaptureTime(const QString&) override { return time; }
  QDateTime time{QDate(2009, 5, 5), QTime(10, 0)};
};

// File operations that fail at the n-th call (counting from 1; 0: never).
class TFailingOps : public project::IProjectFileOps {
 public:
  int failAt = 0;
  int calls = 0;
  // One counter for all four overridden operations, so failAt picks a position in the whole
  // sequence of a save; with failAt 0 it never matches, since calls is at least 1 after the
  // increment.
  bool Fail() { return ++calls == failAt; }
  // On the chosen call, sets an error text and returns false without writing; otherwise defers to
  // the base implementation.
  bool WriteLogBook(TLogBookDef& def, const QString& file, QString& error) override {
    if (Fail()) {
      error = "disk full";
      return false;
    }
    return IProjectFileOps::WriteLogBook(def, file, error);
  }
  // Failure is reported as -1 together with an error text.
  qint64 Size(const QString& file, QString& error) override {
    if (Fail()) {
      error = "no access";
      return -1;
    }
    return IProjectFileOps::Size(file, error);
  }
  // Short-circuit: a failing call returns false before the base Remove runs, so the file stays in
  // place.
  bool Remove(const QString& file) override { return !Fail() && IProjectFileOps::Remove(file); }
  bool Rename(const QString& from, const QString& to) override {
    return !Fail() && IProjectFileOps::Rename(from, to);
  }
};

class ProjectTest : public ::testing::Test {
 protected:
  // Each fixture gets a fresh temporary directory that goes away with the QTemporaryDir.
  ProjectTest() {
    parent = temp.path();
    QDir().mkpath(parent);
  }
  // A project with one record whose comment grows or shrinks the file.
  QString MakeProject(const QString& name) {
    // PrepareNewProject hands back the folder to create through its out parameter, and
    // CreateNewProject must follow with that folder; EXPECT rather than ASSERT lets the helper
    // still return it.
    QString folder;
    EXPECT_EQ(project.PrepareNewProject(parent, name, folder), TProject::TNewCheck::Ok);
    EXPECT_TRUE(project.CreateNewProject(folder, projectAir, duKM, suKMH, auM, vuMpS));
    return folder;
  }
  // Changes the logbook so its file has about size bytes more than the base.
  void SetComment(int size) {
    // All 'x', so a test can find the new content in a file by searching for a run of that length.
    project.LogBook()->ProjectComments = QString(size, 'x');
    project.LogBook()->SetModified(true);
  }

  QTemporaryDir temp;
  QString parent;
  platform::ScriptedMessageBox box;
  TFixedCaptureTime captureTime;
  TLocalizationItems translations;
  TOptions options{translations};
  // Built last, because it takes members declared above it and members initialise in declaration
  // order.
  TProject project{box, captureTime, options, translations};
};

TEST_F(ProjectTest, NewProjectOpensWithItsTypeAndUnitsAndRefusesAnExistingOne) {
  const QString folder = MakeProject("Alps 2008");
  ASSERT_TRUE(project.IsOpen());
  EXPECT_EQ(project.ProjectName(), parent + "/Alps 2008");
  EXPECT_EQ(project.GetPureProjectName(), "Alps 2008");
  EXPECT_TRUE(QFileInfo::exists(folder + "/Alps 2008.tra"));
  EXPECT_TRUE(QFileInfo(folder + "/GPS Tracks").isDir());
  EXPECT_TRUE(QFileInfo(folder + "/Pictures").isDir());
  EXPECT_EQ(project.LogBook()->ProjectType(), projectAir);
  EXPECT_EQ(project.LogBook()->SpeedUnits, suKMH);
  EXPECT_FALSE(project.LogBook()->Modified());

  QString again;
  // The refusal also shows one message, the only text the scripted box has recorded so far.
  EXPECT_EQ(project.PrepareNewProject(parent, "Alps 2008", again), TProject::TNewCheck::Exists);
  EXPECT_EQ(box.Texts(), QStringList{"The project already exists."});
  // Empty, dot names, separators of either kind and a leading space are all invalid, and none of
  // them creates anything under the parent.
  for (const char* bad : {"", ".", "..", "a/b", "..\\up", " lead"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(project.PrepareNewProject(parent, bad, again), TProject::TNewCheck::InvalidName);
  }
  EXPECT_FALSE(QFileInfo::exists(parent + "/a"));
}

TEST_F(ProjectTest, SavesKeepGrownAndShrunkVersions) {
  const QString folder = MakeProject("X");
  const QString f = project.LogBookFile();
  SetComment(1000);
  ASSERT_TRUE(project.SaveLogBookStructure());
  const QByteArray v1 = ReadAll(f);
  // Growing moves the previous content to .bak, replacing any earlier .bak.
  SetComment(2000);  // grown: the previous file becomes .bak
  ASSERT_TRUE(project.SaveLogBookStructure());
  EXPECT_EQ(ReadAll(f + ".bak"), v1);
  const QByteArray v2 = ReadAll(f);
  // Shrinking keeps the previous content under the next free number, so each shrink adds a file:
  // v2 goes to .1.bak, then v3 to .2.bak.
  SetComment(500);  // shrunk: .1.bak, kept for good
  ASSERT_TRUE(project.SaveLogBookStructure());
  EXPECT_EQ(ReadAll(f + ".1.bak"), v2);
  const QByteArray v3 = ReadAll(f);
  SetComment(100);
  ASSERT_TRUE(project.SaveLogBookStructure());
  EXPECT_EQ(ReadAll(f + ".1.bak"), v2);
  EXPECT_EQ(ReadAll(f + ".2.bak"), v3);
  SetComment(3000);  // grown again: .bak replaced, numbered ones untouched
  ASSERT_TRUE(project.SaveLogBookStructure());
  EXPECT_NE(ReadAll(f + ".bak"), v1);
  EXPECT_EQ(ReadAll(f + ".1.bak"), v2);
  // After a good save no .save file remains, the modified flag is cleared and no message is shown.
  EXPECT_FALSE(QFileInfo::exists(f + ".save"));
  EXPECT_FALSE(project.LogBook()->Modified());
  EXPECT_TRUE(box.Texts().isEmpty());
  (void)folder;
}

TEST_F(ProjectTest, BackupThatCannotBeMadeLeavesTheNewContentInTmp) {
  MakeProject("X");
  const QString f = project.LogBookFile();
  const QByteArray old = ReadAll(f);
  // A folder where the backup should go: renaming the logbook onto it fails.
  QDir().mkpath(f + ".bak");
  SetComment(1000);
  EXPECT_FALSE(project.SaveLogBookStructure());
  EXPECT_EQ(ReadAll(f), old);
  // The new content, recognised by its 1000 'x', is left in .tmp beside the untouched logbook.
  EXPECT_TRUE(ReadAll(f + ".tmp").contains(QByteArray(1000, 'x')));
  EXPECT_EQ(box.Texts(), QStringList{"Can't backup project file, saving into .tmp file. Please "
                                     "make sure that project files are writable."});
  // The project file does not hold the changes: they are still to be saved.
  EXPECT_TRUE(project.LogBook()->Modified());
}

TEST_F(ProjectTest, AFailureAtAnyStepLeavesTheOldOrTheNewLogBook) {
  MakeProject("X");
  const QString f = project.LogBookFile();
  TFailingOps ops;
  // A raw pointer: ops must outlive every save below that uses it, which holds because both live
  // to the end of the test.
  project.FileOps = &ops;
  SetComment(50);
  ASSERT_TRUE(project.SaveLogBookStructure());
  // The first good save counts how many file operations one save performs, so the loop can fail
  // each of them in turn.
  const int steps = ops.calls;
  ASSERT_GE(steps, 5);
  for (bool grow : {true, false}) {
    for (int failAt = 1; failAt <= steps; ++failAt) {
      SCOPED_TRACE(QString("%1 step %2").arg(grow ? "grow" : "shrink").arg(failAt).toStdString());
      const QByteArray old = ReadAll(f);
      ops.calls = 0;
      ops.failAt = failAt;
      // Sizes keep each save in its branch: growing uses 4010, 4020, and so on, each above the
      // last; the shrink loop starts below the last grown size and goes 39, 38, and so on, so
      // failAt 3 gives 4030 or 37.
      SetComment(grow ? 4000 + failAt * 10 : 40 - failAt);
      const bool saved = project.SaveLogBookStructure();
      const QByteArray now = ReadAll(f);
      // DefToXML gives the bytes a save would write, so isNew compares the file with the in-memory
      // logbook.
      const bool isNew = now == project.LogBook()->DefToXML();
      EXPECT_TRUE(now == old || isNew);
      // Success is reported exactly when the file holds the new logbook.
      EXPECT_EQ(saved, isNew);
      // The flag stays set exactly when the changes didn't reach the file, so a later save or
      // close still covers them.
      EXPECT_EQ(project.LogBook()->Modified(), !isNew);
      ops.failAt = 0;
      // With failures off, one save succeeds from whatever state the failed one left, and the .tmp
      // a failure may leave is removed before the next round.
      ASSERT_TRUE(project.SaveLogBookStructure());  // and the next save repairs it
      QFile::remove(f + ".tmp");
    }
  }
}

TEST_F(ProjectTest, CloseAsksAndCancelKeepsTheProjectOpen) {
  const QString folder = MakeProject("X");
  SetComment(10);
  // The scripted box answers the next question with Cancel, so the close returns false and nothing
  // changes.
  box.Answer(platform::mbCancel);
  EXPECT_FALSE(project.CloseProject(false));
  EXPECT_TRUE(project.IsOpen());
  EXPECT_TRUE(project.LogBook()->Modified());
  EXPECT_EQ(box.Texts(), QStringList{"Do you want to save changes in the current project ?"});

  // No closes without saving, and the closed folder is recorded as the last used project.
  box.Answer(platform::mbNo);
  EXPECT_TRUE(project.CloseProject(false));
  EXPECT_FALSE(project.IsOpen());
  EXPECT_EQ(project::LastUsedProject(), folder);
  ASSERT_TRUE(project.OpenProject(folder));
  EXPECT_TRUE(project.LogBook()->ProjectComments.isEmpty());  // discarded

  SetComment(10);
  // Passing true saves without a question; Unanswered 0 shows every scripted answer was used.
  EXPECT_TRUE(project.CloseProject(true));  // saved without asking
  ASSERT_TRUE(project.OpenProject(folder));
  EXPECT_EQ(project.LogBook()->ProjectComments, QString(10, 'x'));
  EXPECT_EQ(box.Unanswered(), 0);
}

TEST_F(ProjectTest, AnOpenedProjectIsTheLastUsedOneBeforeItIsClosed) {
  // A session ended by a signal or a crash never reaches the close.
  project::SetLastUsedProject(QString());
  const QString folder = MakeProject("Open");
  EXPECT_EQ(project::LastUsedProject(), folder);
  // A second project object opens the recorded project while the first still has it open.
  TProject other{box, captureTime, options, translations};
  EXPECT_TRUE(other.OpenLastUsedProject());
  EXPECT_EQ(other.ProjectName(), folder);
}

TEST_F(ProjectTest, LastUsedProjectThatIsGoneIsNotRecreated) {
  const QString folder = MakeProject("Gone");
  ASSERT_TRUE(project.CloseProject(false));
  ASSERT_TRUE(QDir(folder).removeRecursively());
  // Opening the deleted project fails, creates nothing and clears the last used entry.
  EXPECT_FALSE(project.OpenLastUsedProject());
  EXPECT_FALSE(project.IsOpen());
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_TRUE(project::LastUsedProject().isEmpty());
}

TEST_F(ProjectTest, LogBookThatCannotBeReadIsNeverWrittenOver) {
  const QString folder = MakeProject("Broken");
  ASSERT_TRUE(project.CloseProject(false));
  const QString f = project::LogBookFile(folder);
  // Truncated XML: the open fails with exactly one message.
  const QByteArray broken = "<?xml version=\"1.0\"?><logbook><table name=";
  Write(f, broken);
  EXPECT_FALSE(project.OpenProject(folder));
  EXPECT_FALSE(project.IsOpen());
  EXPECT_EQ(box.Messages().size(), 1);
  // Closing with save after the failed open returns true and leaves the broken bytes as they were.
  EXPECT_TRUE(project.CloseProject(true));
  EXPECT_EQ(ReadAll(f), broken);
}

TEST_F(ProjectTest, OpeningCopiesTheRecordsPicturesIntoTheProject) {
  const QString camera = parent + "/camera";
  QDir().mkpath(camera);
  Write(camera + "/IMG_0001.JPG", "one");
  QString folder;
  ASSERT_EQ(project.PrepareNewProject(parent, "Walks", folder), TProject::TNewCheck::Ok);
  ASSERT_TRUE(project.CreateNewProject(folder, projectGround, duKM, suKMH, auM, vuMpS));
  // In a new ground project, table 0 holds the records and has a picture field.
  TTableDef& records = project.LogBook()->tables[0];
  const int field = records.GetPictureFieldIndex();
  ASSERT_GE(field, 0);
  Write(folder + "/Pictures/kept.jpg", "kept");
  const int row = records.Data.Append();
  // Four entries with mixed separators: a camera file outside the project, a file already in
  // Pictures by full path, a bare name, and a path that doesn't exist.
  records.Data.Row(row)[std::size_t(field)] =
      QString(camera + "/IMG_0001.JPG; " + folder + "/Pictures/kept.jpg;plain.jpg;" + camera +
              "/missing.jpg");
  project.LogBook()->SetModified(true);
  ASSERT_TRUE(project.CloseProject(true));

  ASSERT_TRUE(project.OpenProject(folder));
  const TTableDef& reopened = project.LogBook()->tables[0];
  // After reopening, the outside file becomes a dated copy, the in-project path shrinks to its
  // name, the bare name stays, the missing path is kept as written, and each entry ends with ';'.
  EXPECT_EQ(CellText(reopened.Data.Row(0)[std::size_t(field)]),
            "2009_05_05_IMG_0001.jpg;kept.jpg;plain.jpg;" + camera + "/missing.jpg;");
  EXPECT_EQ(ReadAll(folder + "/Pictures/2009_05_05_IMG_0001.jpg"), "one");
  EXPECT_FALSE(project.LogBook()->Modified());  // saved after the copy
  // A bare name resolves into the project's Pictures folder.
  EXPECT_EQ(project::FindPicture("kept.jpg", folder), folder + "/Pictures/kept.jpg");

  // Opened again: nothing left to copy, nothing copied twice.
  ASSERT_TRUE(project.CloseProject(false));
  ASSERT_TRUE(project.OpenProject(folder));
  // The second open finds nothing outside to copy, so no numbered duplicate appears.
  EXPECT_FALSE(QFileInfo::exists(folder + "/Pictures/2009_05_05_IMG_0001(2).jpg"));
}

TEST(RecentProjects, NewestFirstAtMostTenKnownOnesKeepTheirPlace) {
  QStringList list;
  // Each new path goes to the front, so after twelve the list runs from 11 down to 2 and the two
  // oldest have dropped off.
  for (int i = 0; i < 12; ++i)
    list = project::AddRecentProject(list, QString("/p/%1").arg(i));
  ASSERT_EQ(list.size(), 10);
  EXPECT_EQ(list.first(), "/p/11");
  EXPECT_EQ(list.last(), "/p/2");
  // An entry already present leaves the list unchanged instead of moving to the front.
  EXPECT_EQ(project::AddRecentProject(list, "/p/5"), list);

  // Every entry shows only when its logbook exists: moved, deleted, or on a volume that is gone.
  QTemporaryDir temp;
  // A folder name with a drive-like colon still counts when its logbook exists.
  const QString here = temp.path() + "/D:Here";
  const QString plain = temp.path() + "/Plain";
  for (const QString& folder : {here, plain}) {
    QDir().mkpath(folder);
    Write(project::LogBookFile(folder), "x");
  }
  // Empty, missing, gone-drive paths and a folder without its logbook file are left out; the input
  // order is kept.
  EXPECT_EQ(project::RecentMenuEntries({"", "/a", "E:/gone/b", here, plain, temp.path()}),
            (QStringList{here, plain}));

  project::SetRecentProjects({});
  // UpdateRecentProjects stores the path and returns the menu entries, so "/y", which has no
  // logbook, is stored in front but not returned.
  EXPECT_EQ(project::UpdateRecentProjects(here), QStringList{here});
  EXPECT_EQ(project::UpdateRecentProjects("/y"), QStringList{here});  // kept, not shown
  EXPECT_EQ(project::RecentProjects(), (QStringList{"/y", here}));
  project::RemoveRecentProject("/y");
  EXPECT_EQ(project::RecentProjects(), QStringList{here});
}

TEST(ProjectPaths, FoldersAndNames) {
  // A trailing slash doesn't change the last component.
  EXPECT_EQ(project::GetDataFileName("/a/b/"), "b");
  EXPECT_EQ(project::GetDataFileName("/a/b"), "b");
  // The logbook is named after the folder with .tra, and the trailing slash isn't doubled.
  EXPECT_EQ(project::LogBookFile("/a/Alps 2008/"), "/a/Alps 2008/Alps 2008.tra");
  EXPECT_EQ(project::TrackPath("/a/b"), "/a/b/GPS Tracks/");
  // An empty project folder gives an empty track path, not one under the root.
  EXPECT_EQ(project::TrackPath(""), "");
  EXPECT_TRUE(project::DefaultProjectsFolder().endsWith("/My Odyssas"));
}

TEST(ProjectPictures, CopiesUnderDatedNamesAndRewritesTheRecords) {
  QTemporaryDir temp;
  const QString camera = temp.path() + "/camera";
  const QString projectFolder = temp.path() + "/P";
  QDir().mkpath(camera);
  QDir().mkpath(projectFolder + "/Pictures");
  Write(camera + "/IMG_0001.JPG", "one");
  Write(camera + "/2009_05_05_x.jpg", "dated");
  Write(projectFolder + "/Pictures/in.jpg", "in");
  TFixedCaptureTime time;

  // A copy takes the capture date as its prefix and a lower-case extension.
  EXPECT_EQ(project::PictureCopyName(camera + "/IMG_0001.JPG", projectFolder + "/Pictures", time),
            "2009_05_05_IMG_0001.jpg");
  Write(projectFolder + "/Pictures/2009_05_05_IMG_0001.jpg", "earlier");
  // When that name is taken, (2) goes before the extension.
  EXPECT_EQ(project::PictureCopyName(camera + "/IMG_0001.JPG", projectFolder + "/Pictures", time),
            "2009_05_05_IMG_0001(2).jpg");
  // A name that already starts with the date prefix isn't prefixed twice.
  EXPECT_EQ(
      project::PictureCopyName(camera + "/2009_05_05_x.jpg", projectFolder + "/Pictures", time),
      "2009_05_05_x.jpg");
  // Without a capture time, only the extension is lowered.
  time.time = QDateTime();
  EXPECT_EQ(project::PictureCopyName(camera + "/IMG_0001.JPG", projectFolder + "/Pictures", time),
            "IMG_0001.jpg");
}

TEST(Preferences, RoundTripAndStoredForms) {
  TPreferences p;
  // In seconds and negative: -1800 is formatted below as -00:30:00.
  p.CameraTimeZone = -1800;
  p.FieldName[2] = "Wing";
  p.MeasureOptions.RouteTypeBonus[rtTriFAI] = 1.75;
  p.MeasureOptions.ReturnFlightFinishRadius = 2500.5;
  p.MeasureOptions.UseInAutoMeasurement[rtPPMLiv] = true;
  p.SaveSettings();
  platform::SettingsStore store("Odyssa", "Preferences");
  // Stored forms read straight from the store: the bonus as an integer in thousandths (1.75 gives
  // "1750"), the radius with a decimal point, and the flag as "True".
  EXPECT_EQ(store.String("ScoreBonusFAI"), "1750");
  EXPECT_EQ(store.String("ReturnFlightFinishRadius"), "2500.5");
  EXPECT_EQ(store.String("UseInAutoPPMLiv"), "True");

  TPreferences q;
  q.LoadSettings();
  EXPECT_EQ(q.CameraTimeZone, -1800);
  EXPECT_EQ(q.FieldName[2], "Wing");
  EXPECT_DOUBLE_EQ(q.MeasureOptions.RouteTypeBonus[rtTriFAI], 1.75);
  EXPECT_DOUBLE_EQ(q.MeasureOptions.ReturnFlightFinishRadius, 2500.5);
  EXPECT_TRUE(q.MeasureOptions.UseInAutoMeasurement[rtPPMLiv]);

  // Older values written under a comma locale; the PPM Livingstone minimum below the radius.
  store.SetString("ReturnFlightFinishRadius", "2750,25");
  // A minimum of 1000 below the 1500 start radius isn't kept as stored: it loads as 1600.
  store.SetString("PPMLivingstoneMinimumDistance", "1000");
  store.SetString("PPMLivingstoneStartRadius", "1500");
  store.Sync();
  TPreferences r;
  r.LoadSettings();
  EXPECT_DOUBLE_EQ(r.MeasureOptions.ReturnFlightFinishRadius, 2750.25);
  EXPECT_DOUBLE_EQ(r.MeasureOptions.PPMLivingstoneMinimumDistance, 1600);

  int seconds = 0;
  // The sign and hh:mm:ss text combine into seconds, "+" with "02:00:00" giving 7200; minutes
  // above 59 are refused.
  EXPECT_TRUE(ParseCameraTimeZone("+", "02:00:00", seconds));
  EXPECT_EQ(seconds, 7200);
  EXPECT_TRUE(ParseCameraTimeZone("-", "00:30:00", seconds));
  EXPECT_EQ(seconds, -1800);
  EXPECT_FALSE(ParseCameraTimeZone("+", "00:61:00", seconds));
  QString sign, text;
  // Formatting splits seconds back into a sign and the text.
  FormatCameraTimeZone(-1800, sign, text);
  EXPECT_EQ(sign + text, "-00:30:00");
}

}  // namespace
