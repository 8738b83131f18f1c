// Starts the real odyssa and Navdrop binaries the way a user does.

#include "album/app/StartSequence.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Holds the exit code and standard error of one run, which tests check for warnings and messages.
struct ProcessResult {
  int exitCode = -1;
  QString err;
};

// Each test gets a fresh temporary home. Every start within a test shares its settings and data,
// while tests stay apart.
class AlbumStart : public ::testing::Test {
 protected:
  void Prepare(QProcess& process) {
    // Points home and the XDG data and config folders into the temporary home, so settings, the
    // language file and the demo projects land there. The offscreen platform lets the window run
    // without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    // No map server: the album reaches no tile server from a test.
    QDir().mkpath(home.path() + "/config");
    // The setting is written before the album starts, so the first start already reads it.
    QSettings(home.path() + "/config/Odyssa.conf", QSettings::IniFormat)
        .setValue("Preferences/selectedMap", "-1");
  }
  // The album's settings file, once it exists.
  QString SettingsFile() const {
    // Subfolders count too, and the first match found is taken.
    QDirIterator it(home.path() + "/config", {"*.conf", "*.ini"}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
  }
  QString Setting(const QString& key) const {
    const QString file = SettingsFile();
    // Gives an empty value while no settings file exists, so polling can begin before the album
    // has written one.
    return file.isEmpty() ? QString() : QSettings(file, QSettings::IniFormat).value(key).toString();
  }
  // Runs the album with its own home folder; gives the exit code and standard error.
  ProcessResult Start(const QStringList& arguments) {
    QProcess process;
    Prepare(process);
    process.start(ODYSSA_BINARY, arguments);
    // Waits up to 60 s. A start that does not end in time fails the test but still returns an exit
    // code.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
  }
  QString ActiveLanguageFile() const { return home.path() + "/data/Odyssa/Localization.data"; }

  QTemporaryDir home;
};

}  // namespace

TEST_F(AlbumStart, ComesUpWithItsWindowAndTheEnglishLanguageFile) {
  const QString shot = home.filePath("window.png");
  // With --screenshot the album saves its window to the file and ends, which gives the test an
  // image and an exit code.
  const ProcessResult run = Start({"--screenshot", shot});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // A clean start prints no warning at all.
  EXPECT_FALSE(run.err.contains("warning:")) << run.err.toStdString();
  QImage image(shot);
  ASSERT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 400);
  // The first start writes the English language file into the data folder.
  EXPECT_TRUE(QFile::exists(ActiveLanguageFile()));
}

TEST_F(AlbumStart, ABrokenLanguageFileIsReportedOnceAndTheAlbumStillStarts) {
  QDir().mkpath(home.path() + "/data/Odyssa");
  QFile f(ActiveLanguageFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file declares utf-8 but carries bytes and a line the album cannot use. Both problems must
  // come out as a single warning.
  f.write("\xEF\xBB\xBF[Main]\r\nCodePage=utf-8\r\nExit=\xFF\xFE\r\nnonsense\r\n");
  f.close();
  const ProcessResult run = Start({"--screenshot", home.filePath("w.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.err.count("warning:"), 1) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("not valid UTF-8"));
  EXPECT_TRUE(run.err.contains("could not be read and were skipped"));
}

TEST_F(AlbumStart, TranslatorModeWritesTheCollectedTexts) {
  // -defl is recognised only as the first argument, as the command-line test checks.
  const ProcessResult run = Start({"-defl", "--screenshot", home.filePath("w.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  QFile collected(home.path() + "/data/Odyssa/Localization.defl.data");
  ASSERT_TRUE(collected.open(QIODevice::ReadOnly));
  const QByteArray text = collected.readAll();
  // The collected texts use CRLF line ends and open with the [Main] section.
  EXPECT_TRUE(text.startsWith("[Main]\r\nMainCaption=Odyssa\r\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("Exit=Exit\r\n"));
  EXPECT_FALSE(QFile::exists(ActiveLanguageFile()));  // nothing was loaded
}

// A session ended by a signal (a log-out, kill, Ctrl+C, a closed terminal) ends as a close does,
// and the next start comes back with the project.
TEST_F(AlbumStart, EndedByASignalItEndsAsAtACloseAndTheNextStartHasTheProject) {
  const QString demo = home.path() + "/Documents/My Odyssas/Demo Flights";
  // The three signals run one after another in the same home, so each run starts from what the
  // previous one saved.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    // Up once it has put the opened project among the recent ones.
    if (!SettingsFile().isEmpty()) QSettings(SettingsFile(), QSettings::IniFormat).remove("RecentProjects");
    QProcess album;
    Prepare(album);
    album.start(ODYSSA_BINARY, {});
    ASSERT_TRUE(album.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    // Polls every 100 ms for up to 60 s. Removing the recent-projects entry before the start
    // ensures the value seen comes from this run.
    while (!Setting("RecentProjects").contains("Demo Flights") && clock.elapsed() < 60000)
      QThread::msleep(100);
    ASSERT_TRUE(Setting("RecentProjects").contains("Demo Flights"));
    ::kill(pid_t(album.processId()), signal);
    // NormalExit with code 0 shows that the signal led to an ordinary close; the default action
    // would end the process as a crash.
    ASSERT_TRUE(album.waitForFinished(30000));
    EXPECT_EQ(album.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(album.exitCode(), 0) << album.readAllStandardError().toStdString();
    // The close stored the open project as the last used one.
    EXPECT_EQ(Setting("LastUsedProject"), demo);
  }
  const QString shot = home.filePath("back.png");
  // A later start without a project argument reopens that project.
  const ProcessResult run = Start({"--screenshot", shot});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_FALSE(QImage(shot).isNull());
  EXPECT_EQ(Setting("LastUsedProject"), demo);
  // The project's logbook file is still on disk after the signal-ended sessions.
  EXPECT_TRUE(QFile::exists(demo + "/Demo Flights.tra"));
}

// Parses arguments alone, without starting a process.
TEST(AlbumCommandLine, Arguments) {
  EXPECT_TRUE(ParseAlbumCommandLine({"-defl"}).TranslatorMode);
  EXPECT_FALSE(ParseAlbumCommandLine({"x", "-defl"}).TranslatorMode);  // only as first argument
  EXPECT_EQ(ParseAlbumCommandLine({"--screenshot", "a.png"}).ScreenshotFile, QString("a.png"));
  // An option without its value is an error.
  EXPECT_FALSE(ParseAlbumCommandLine({"--screenshot"}).Error.isEmpty());
  const TAlbumCommandLine withProject = ParseAlbumCommandLine({"--screenshot", "a.png", "/p/p.tra"});
  EXPECT_EQ(withProject.ProjectFile, QString("/p/p.tra"));
  EXPECT_TRUE(withProject.Error.isEmpty());
  // Only one project file may be given, and --open is not accepted.
  EXPECT_FALSE(ParseAlbumCommandLine({"a.tra", "b.tra"}).Error.isEmpty());
  EXPECT_FALSE(ParseAlbumCommandLine({"--open", "a.tra"}).Error.isEmpty());
}

// The desktop opens a logbook file by starting the album with it.
TEST_F(AlbumStart, OpensTheProjectOfALogbookFileGivenOnTheCommandLine) {
  const QString shot = home.filePath("w.png");
  ASSERT_EQ(Start({"--screenshot", shot}).exitCode, 0);  // the first start copies the demos
  const QString flights = home.path() + "/Documents/My Odyssas/Demo Flights";
  const QString walks = home.path() + "/Documents/My Odyssas/Demo Walks";
  // The first start opens Demo Flights, so the next start can show the argument switching
  // projects.
  ASSERT_EQ(Setting("LastUsedProject"), flights);

  ProcessResult run = Start({"--screenshot", shot, walks + "/Demo Walks.tra"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(Setting("LastUsedProject"), walks);

  // A file that is not a project's logbook is reported; the last project opens as usual.
  for (const QString& notAProject : QStringList{
           walks + "/GPS Tracks/2010-08-05 Cerknica lake walk.gpx", home.filePath("gone.tra")}) {
    // Both a GPX track and a missing .tra file are refused. The exit code stays 0, and the last
    // used project remains Demo Walks.
    run = Start({"--screenshot", shot, notAProject});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("is not the logbook file of a project")) << run.err.toStdString();
    EXPECT_EQ(Setting("LastUsedProject"), walks);
  }
}

// Checks only that the Navdrop binary runs and prints its name first on standard output.
TEST(NavdropStart, AnswersItsVersion) {
  QProcess process;
  process.start(NAVDROP_BINARY, {"--version"});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_TRUE(process.readAllStandardOutput().startsWith("Navdrop "));
}
