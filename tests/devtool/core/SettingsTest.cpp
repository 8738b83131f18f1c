#include "devtool/core/Settings.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/PasswordStore.h"
#include "devtool/core/SecurityKeys.h"
#include "platform/AppFolders.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a settings folder of its own, with the user's and the system's files.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fPrevious = platform::SettingsStore::Folder();
    platform::SettingsStore::SetFolder(dir.path());
    QDir(dir.path()).mkpath("system");
    SetPasswordStore(&passwords);
    ResetSettings();
  }
  void TearDown() override {
    SetPasswordStore(nullptr);
    platform::SettingsStore::SetFolder(fPrevious);
  }
  QString UserFile() const { return dir.path() + "/Navdrop.ini"; }
  QByteArray UserBytes() const {
    QFile f(UserFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QSettings User() const { return QSettings(UserFile(), QSettings::IniFormat); }

  QTemporaryDir dir;
  FilePasswordStore passwords{dir.filePath("password").toStdString()};
  QString fPrevious;
};

}  // namespace

TEST_F(SettingsTest, NeverSavedPasswordMeansNone) {
  ASSERT_EQ(LoadSettings(), 0);  // the binary value is all zero bytes
  EXPECT_EQ(StoredPassword(), "");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(passwords.Path())));
}

TEST_F(SettingsTest, TheTableOfSettings) {
  ASSERT_EQ(SettingCount, 94);
  EXPECT_STREQ(SettingInfo(Setting::PilotListName).name, "PilotListName");
  EXPECT_STREQ(SettingInfo(Setting::GpsButtonName).name, "GpsButtonName");
  EXPECT_STREQ(SettingInfo(Setting::TrimTrackLandingAdjust).name, "TrimTrackLandingAdjust");
  EXPECT_EQ(SettingInfo(Setting::AviarchivePassword).type, SettingType::Binary);
  EXPECT_EQ(SettingInfo(Setting::AviarchivePassword).size, 40);
  EXPECT_EQ(SettingNumber(Setting::CompTimeStart), 555674400u);
  EXPECT_EQ(SettingNumber(Setting::GpsButtonType), 40029u);
  EXPECT_EQ(SettingText(Setting::GpsButtonName), "Garmin (RS232)");
  // Folders that default to "c:\My Documents" start in the user's documents folder.
  EXPECT_EQ(SettingText(Setting::TrackLogDir), platform::DocumentsFolder().toStdString());
  EXPECT_EQ(SettingText(Setting::IgcPilotName), "None");
}

TEST_F(SettingsTest, FirstRunTakesTheSystemDefaultsAndWritesEverythingAtExit) {
  {
    QSettings system(dir.path() + "/system/Navdrop.ini", QSettings::IniFormat);
    system.setValue("PortName", "COM7");
    system.setValue("TrackGapTime", 600);
    system.setValue("IgcPilotName", QString("Jörg"));
  }
  ASSERT_EQ(LoadSettings(), 0);
  EXPECT_EQ(SettingText(Setting::PortName), "COM7");
  EXPECT_EQ(SettingNumber(Setting::TrackGapTime), 600u);
  EXPECT_EQ(SettingText(Setting::IgcPilotName), "J\xF6rg");  // single-byte text
  EXPECT_EQ(SettingNumber(Setting::LoopFlightGap), 800u);
  EXPECT_FALSE(QFile::exists(UserFile()));  // nothing written while running
  EXPECT_FALSE(SettingsChanged());
  ASSERT_EQ(SaveSettings(), 0);
  QSettings user = User();
  EXPECT_EQ(user.allKeys().size(), 94);
  EXPECT_EQ(user.value("PortName").toString(), QString("COM7"));
  EXPECT_EQ(user.value("IgcPilotName").toString(), QString("Jörg"));
  EXPECT_EQ(user.value("TrimTrackSylinderTop").toInt(), 100);
}

TEST_F(SettingsTest, OnlyChangedValuesAreWrittenAndOnlyAtExit) {
  ASSERT_EQ(LoadSettings(), 0);
  ASSERT_EQ(SaveSettings(), 0);  // first run: the store is created
  ASSERT_EQ(LoadSettings(), 0);
  const QByteArray before = UserBytes();

  // A command-line run changes a value in memory; it never saves, so the store stays.
  SetSettingText(Setting::CompDir, "/tmp/comp");
  EXPECT_TRUE(SettingsChanged());
  EXPECT_EQ(UserBytes(), before);

  // An interactive exit writes that value and leaves the others as the store has them.
  {
    QSettings other = User();
    other.setValue("PortName", "COM9");  // changed by someone else meanwhile
  }
  ASSERT_EQ(SaveSettings(), 0);
  QSettings user = User();
  EXPECT_EQ(user.value("CompDir").toString(), QString("/tmp/comp"));
  EXPECT_EQ(user.value("PortName").toString(), QString("COM9"));
  EXPECT_FALSE(SettingsChanged());
}

TEST_F(SettingsTest, AValueDeletedBetweenRunsComesBackWithItsDefaultAtOnce) {
  ASSERT_EQ(LoadSettings(), 0);
  SetSettingNumber(Setting::VarioFilter, 7);
  ASSERT_EQ(SaveSettings(), 0);
  {
    QSettings user = User();
    user.remove("VarioFilter");
    user.remove("IgcSite");
  }
  ASSERT_EQ(LoadSettings(), 0);
  EXPECT_EQ(SettingNumber(Setting::VarioFilter), 0u);
  EXPECT_EQ(SettingText(Setting::IgcSite), "None");
  QSettings user = User();
  EXPECT_EQ(user.value("VarioFilter").toInt(), 0);  // written during loading
  EXPECT_EQ(user.value("IgcSite").toString(), QString("None"));
}

TEST_F(SettingsTest, TextsKeepToTheirBuffers) {
  const std::string folder = "/home/pilot/" + std::string(300, 'x');
  {
    QSettings user = User();
    user.setValue("PortName", QString(100, 'p'));
    user.setValue("TrackLogDir", QString::fromStdString(folder));
    // 254 ASCII bytes, then a two-byte character that would straddle the 268-byte limit
    user.setValue("IgcDir", QString(QString(267, QChar(u'a')) + QString("é")));
    user.setValue("Baudrate", "19200");
  }
  ASSERT_EQ(LoadSettings(), 0);
  EXPECT_EQ(SettingText(Setting::PortName), std::string(79, 'p'));
  EXPECT_EQ(SettingText(Setting::TrackLogDir).size(), 268u);
  EXPECT_EQ(SettingText(Setting::IgcDir), std::string(267, 'a'));  // never half a character
  EXPECT_EQ(SettingText(Setting::Baudrate), "19200");
  SetSettingText(Setting::GpsButtonName, std::string(40, 'b'));
  EXPECT_EQ(SettingText(Setting::GpsButtonName), std::string(24, 'b'));
}

TEST_F(SettingsTest, AnUnreadableStoreKeepsTheDefaultsAndIsNeverWritten) {
  {
    QFile f(UserFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General\nPortName=COM3\n\x01\x02 garbage");
  }
  const QByteArray before = UserBytes();
  ScopedDriverUi ui;
  EXPECT_EQ(LoadSettings(), -1);
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].caption, "Registry access error");
  EXPECT_EQ(SettingText(Setting::PortName), "COM1");
  SetSettingText(Setting::PortName, "COM4");
  EXPECT_EQ(SaveSettings(), 0);
  EXPECT_EQ(UserBytes(), before);
}

TEST_F(SettingsTest, ScrambledPasswordsMoveToThePasswordStore) {
  const std::string password(39, 'k');
  EXPECT_EQ(UnscramblePassword(ScramblePassword(password)), password);
  EXPECT_NE(ScramblePassword("secret")[0], std::uint8_t('s'));

  {
    QSettings user = User();
    const std::vector<std::uint8_t> scrambled = ScramblePassword("t0p s3cret");
    user.setValue("AviarchivePassword",
                  QByteArray(reinterpret_cast<const char*>(scrambled.data()), 40));
    user.setValue("PortName", "COM2");
  }
  ASSERT_EQ(LoadSettings(), 0);
  EXPECT_EQ(StoredPassword(), "t0p s3cret");
  EXPECT_EQ(SettingBytes(Setting::AviarchivePassword), std::vector<std::uint8_t>(40, 0));
  ASSERT_EQ(SaveSettings(), 0);
  EXPECT_FALSE(UserBytes().contains("t0p"));
  const QFile::Permissions perms = QFile::permissions(QString::fromStdString(passwords.Path()));
  EXPECT_EQ(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
  EXPECT_FALSE(passwords.Encrypted());
  EXPECT_EQ(StorePassword(""), 0);  // clearing removes the file
  EXPECT_FALSE(QFile::exists(QString::fromStdString(passwords.Path())));
  EXPECT_EQ(StoredPassword(), "");
}

TEST_F(SettingsTest, SecurityKeysComeFromTheStoreWhenSet) {
  {
    QSettings user = User();
    user.setValue("PortName", "COM1");
    user.setValue("KmlHashKey", "anotherKey0123456");
  }
  ASSERT_EQ(LoadSettings(), 0);
  EXPECT_EQ(KmlHashKey(), "anotherKey0123456");
  ASSERT_EQ(SetKmlHashKey(kKmlHashKeyDefault), 0);
  EXPECT_EQ(SettingsChanged(), false);  // the keys are no part of the table
}
