// FTP upload against a loopback FTP server (python3-pyftpdlib): a file stored, a refused login,
// a full disk, and the server texts the dialog may hold.

#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/services/FtpUpload.h"
#include "tests/devtool/services/StandIn.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

class FtpUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("root")));
    QFile file(dir.filePath("flight.igc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kBytes.data(), static_cast<qint64>(kBytes.size()));
  }
  void TearDown() override { ResetSettings(); }

  FtpRequest Request() const {
    FtpRequest r;
    r.server = "  http://" + server.Address() + " ";
    r.userId = "pilot";
    r.password = "secret";
    r.remoteName = "flights/my flight.igc";
    r.localFile = dir.filePath("flight.igc").toStdString();
    r.passive = true;
    return r;
  }

  bool Start(const QStringList& extra = {}) {
    return server.Start("ftp_standin.py",
                        QStringList{dir.filePath("root"), "pilot", "secret"} + extra);
  }

  const std::string kBytes = std::string("AXXX001\r\n\0\xFF\x1A binary\n", 20);
  QTemporaryDir dir;
  StandIn server;
  ScopedDriverUi ui;
};

TEST_F(FtpUpload, StoresTheFileUnderTheRemoteName) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(QDir().mkpath(dir.filePath("root/flights")));
  EXPECT_EQ(SendFileByFtp(Request()), 0);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"File sent"});
  QFile stored(dir.filePath("root/flights/my flight.igc"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll().toStdString(), kBytes);              // binary, unchanged
  EXPECT_EQ(SettingText(Setting::FtpAddress), server.Address());  // without the prefix
  EXPECT_EQ(SettingText(Setting::FtpRemoteName), "flights/my flight.igc");
  EXPECT_EQ(SettingNumber(Setting::FtpPassiveMode), 1u);
}

TEST_F(FtpUpload, RefusedLoginAndFullDisk) {
  ASSERT_TRUE(Start());
  FtpRequest wrong = Request();
  wrong.password = "guess";
  EXPECT_EQ(SendFileByFtp(wrong), -1);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"InternetConnect(): LOGIN_FAILURE"});
  server.Stop();

  ui->Clear();
  ASSERT_TRUE(Start({"diskfull"}));
  FtpRequest request = Request();
  request.remoteName = "flight.igc";
  EXPECT_EQ(SendFileByFtp(request), -1);
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].caption, "Send track with FTP");
  EXPECT_EQ(ui->Boxes()[0].text,
            "FtpPutFile(): EXTENDED_ERROR 552 Disk full, requested action aborted");
  EXPECT_FALSE(QFile::exists(dir.filePath("root/flight.igc")));
}

TEST_F(FtpUpload, MissingServerOrFile) {
  FtpRequest request = Request();
  request.server = "   ";
  EXPECT_EQ(SendFileByFtp(request), -1);
  request = Request();
  request.localFile.clear();
  EXPECT_EQ(SendFileByFtp(request), -1);
  EXPECT_EQ(ui->Texts(),
            (std::vector<std::string>{"Missing server name", "Missing local file name"}));
  EXPECT_EQ(FtpHostName(" http://ftp.example.org  "), "ftp.example.org");
}

}  // namespace
