// The web-service dialogs driven like a user does, against loopback stand-ins: "Send track with
// FTP" from the menu with its "&Get file" open dialog, the upload's parameters and competitions
// dialogs from the Flight statistics dialog's "&Aviarchive" button, and the online validation
// from the menu. With NAVDROP_SCREENSHOT_DIR set, each dialog is written there as a PNG file.

#include "devtool/core/DriverUi.h"
#include "devtool/core/PasswordStore.h"
#include "devtool/core/Settings.h"
#include "devtool/protocols/DeviceTable.h"
#include "devtool/services/WebSession.h"
#include "devtool/tracklog/TrackLog.h"
#include "devtool/ui/NavdropWindow.h"
#include "tests/devtool/commands/ScriptedDialogs.h"
#include "tests/devtool/services/StandIn.h"
#include "tests/devtool/ui/WindowTestSupport.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

// The open dialog titled title: filter chosen (when not empty), name typed, accepted.
void WhenFileDialog(const QString& title, const QString& filter, const QString& name,
                    QString* startFilter = nullptr) {
  // Matches the first QFileDialog whose window title equals title; the handler then answers it as
  // a user would.
  WhenShown(
      [title](QWidget* w) { return qobject_cast<QFileDialog*>(w) && w->windowTitle() == title; },
      [=](QWidget* w) {
        auto* files = static_cast<QFileDialog*>(w);
        // Records the filter the dialog opened with, before any change, so a test can check which
        // stored file type it started from.
        if (startFilter) *startFilter = files->selectedNameFilter();
        // An empty filter keeps the dialog's own start filter, as the online validation test does
        // when it types a full path.
        if (!filter.isEmpty()) files->selectNameFilter(filter);
        // Typed into the name field, as a user does (selectFile leaves the field alone
        // while it has the focus).
        auto* typed = files->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(typed, nullptr);
        typed->setText(name);
        // accept is virtual, so this still runs the file dialog's own accept, which checks the
        // typed name and may leave the dialog open.
        static_cast<QDialog*>(files)->accept();  // as the Open button does
        // Still visible means the name was refused; rejecting it ends the modal dialog so the
        // action that opened it can return.
        if (files->isVisible()) {                // the name was not taken
          ADD_FAILURE() << "the open dialog kept " << name.toStdString();
          files->reject();
        }
      });
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
// returning void; a missing child is reported with its object name and null is returned.
template <class T>
T* Child(QWidget* dialog, const char* name) {
  T* child = dialog->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

struct Request {
  std::string method, path, type, body;
};

// The member order matters: dir is built before passwords, whose file lies inside it, and window
// is built last, after the dialogs and the password store it uses.
class ServiceDialogsTest : public ::testing::Test {
 protected:
  // The certificate is made once for the whole suite and shared by every test that starts the
  // service.
  static void SetUpTestSuite() {
    certs = new QTemporaryDir;
    ASSERT_TRUE(MakeCertificate(certs->path(), "service"));
  }
  static void TearDownTestSuite() {
    delete certs;
    certs = nullptr;
  }

  // Each test starts from default settings, the device table and an empty track log, with the
  // fixture's password store installed and the previous one kept for TearDown.
  void SetUp() override {
    ResetSettings();
    InstallDeviceTable();
    ReplaceCurrentTrackLog({});
    ASSERT_TRUE(dir.isValid());
    previousStore = SetPasswordStore(&passwords);
    window.SetDialogs(&dialogs);
    window.show();
  }
  // Undoes SetUp in reverse, and also clears the trusted certificates that StartService may have
  // set.
  void TearDown() override {
    window.close();
    SetPasswordStore(previousStore);
    SetTrustedCertificates("");
    ReplaceCurrentTrackLog({});
    ResetSettings();
  }

  void StartService() {
    ASSERT_TRUE(service.Start("service_standin.py", {dir.path(), certs->path() + "/service.pem",
                                                     certs->path() + "/service.key"}));
    SetTrustedCertificates(QString(certs->path() + "/service.pem").toStdString());
    SetSettingText(Setting::AviarchiveHost, service.Address());
    SetSettingText(Setting::IgcValidationHost, service.Address());
  }

  // Each line of the log is one JSON object; with no log yet the result is empty.
  std::vector<Request> Requests() {
    std::vector<Request> out;
    QFile file(dir.filePath("requests.log"));
    if (!file.open(QIODevice::ReadOnly)) return out;
    while (!file.atEnd()) {
      const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
      out.push_back({o["method"].toString().toStdString(), o["path"].toString().toStdString(),
                     o["type"].toString().toStdString(),
                     o["body"].toString().toLatin1().toStdString()});
    }
    return out;
  }

  // Fails the test when the window has no action of that object name; the ASSERT returns from
  // Trigger only.
  void Trigger(const char* action) {
    QAction* a = window.Action(action);
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  }

  static QTemporaryDir* certs;
  QTemporaryDir dir;
  StandIn service;
  ScopedDriverUi ui;
  FilePasswordStore passwords{dir.filePath("password").toStdString()};
  IPasswordStore* previousStore = nullptr;
  ScriptedDialogs dialogs;
  NavdropWindow window;
};

QTemporaryDir* ServiceDialogsTest::certs = nullptr;

}  // namespace

TEST_F(ServiceDialogsTest, SendTrackWithFtpPicksTheFileByTypeAndSendsIt) {
  ASSERT_TRUE(QDir().mkpath(dir.filePath("root")));
  ASSERT_TRUE(QDir().mkpath(dir.filePath("local")));
  // The explicit length of 52 keeps the embedded \0 and the \xFF at the end, which the const char*
  // constructor alone would cut off at the \0, so the upload is checked byte for byte.
  const QByteArray bytes("AXXX001 flight\r\nB1200004700000N01100000EA0100001000\r\n\0\xFF", 52);
  {
    QFile file(dir.filePath("local/flight.igc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  ASSERT_TRUE(service.Start("ftp_standin.py", {dir.filePath("root"), "pilot", "secret"}));
  // An out-of-range stored type makes the dialog start at type 1, which the open dialog shows as
  // "KML track files (*.kml)".
  SetSettingNumber(Setting::FtpLocalFileExt, 14);  // out of 1 to 9: the dialog starts at 1
  SetSettingText(Setting::FtpLocalFolder, dir.filePath("local").toStdString());

  bool shown = false;
  QString startFilter, localName;
  std::vector<std::string> missing;
  WhenShown("SendTrackWithFtp", [&](QWidget* d) {
    shown = true;
    Child<QLineEdit>(d, "server")->setText(" http://" + QString::fromStdString(service.Address()));
    Child<QLineEdit>(d, "remoteName")->setText("sent flight.igc");
    Child<QLineEdit>(d, "userId")->setText("pilot");
    Child<QLineEdit>(d, "password")->setText("secret");
    Child<QCheckBox>(d, "passive")->setChecked(true);
    // Nothing chosen yet: the dialog says so and stays.
    Child<QPushButton>(d, "send")->click();
    // The texts shown by the driver UI so far; only the missing-file message is expected here.
    missing = ui->Texts();
    EXPECT_TRUE(d->isVisible());
    // The IGC filter and a name without extension: the extension is added.
    WhenFileDialog("Select track for FTP", "IGC files (*.igc)", "flight", &startFilter);
    Child<QPushButton>(d, "getFile")->click();
    localName = Child<QLineEdit>(d, "localFile")->text();
    Screenshot(d, "send-track-with-ftp");
    // With a local file and all fields set, this send goes through; the driver UI then shows "File
    // sent" as its second box.
    Child<QPushButton>(d, "send")->click();
  });
  Trigger("sendFtp");
  ASSERT_TRUE(shown);
  EXPECT_EQ(missing, std::vector<std::string>{"Missing local file name"});
  EXPECT_EQ(ui->Boxes()[0].caption, "Send file");
  EXPECT_EQ(startFilter, "KML track files (*.kml)");
  EXPECT_EQ(localName, dir.filePath("local/flight.igc"));
  // Choosing the IGC filter stored type 7, and the next open dialog starts at it.
  EXPECT_EQ(SettingNumber(Setting::FtpLocalFileExt), 7u);
  EXPECT_EQ(SettingText(Setting::FtpLocalFolder), dir.filePath("local").toStdString());
  ASSERT_EQ(ui->Boxes().size(), 2u);
  EXPECT_EQ(ui->Boxes()[1].caption, "Send track with FTP");
  EXPECT_EQ(ui->Boxes()[1].text, "File sent");
  QFile stored(dir.filePath("root/sent flight.igc"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), bytes);
  EXPECT_EQ(SettingText(Setting::FtpAddress), service.Address());
  EXPECT_EQ(SettingText(Setting::FtpUserId), "pilot");

  // The next time the open dialog starts at the type chosen, and the "*" entry of a type
  // adds nothing but stores the type.
  {
    QFile other(dir.filePath("local/notes"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  }
  WhenShown("SendTrackWithFtp", [&](QWidget* d) {
    // A name typed without extension under a "*" filter is taken as it is, yet the chosen type (8)
    // is still stored.
    WhenFileDialog("Select track for FTP", "GPX track files (*)", "notes", &startFilter);
    Child<QPushButton>(d, "getFile")->click();
    localName = Child<QLineEdit>(d, "localFile")->text();
    Child<QPushButton>(d, "cancel")->click();
  });
  Trigger("sendFtp");
  EXPECT_EQ(startFilter, "IGC files (*.igc)");
  EXPECT_EQ(localName, dir.filePath("local/notes"));
  EXPECT_EQ(SettingNumber(Setting::FtpLocalFileExt), 8u);
  // Cancel shows no box and sends nothing, so the box count stays at 2.
  EXPECT_EQ(ui->Boxes().size(), 2u);  // cancelled: nothing sent
}

// The parameters and competitions dialogs reached from the Flight statistics dialog of a loaded
// IGC log: the first upload enters one of the two competitions offered, the second opens with
// the stored parameters and its cancelled competitions dialog enters none.
TEST_F(ServiceDialogsTest, AviarchiveUploadFromFlightStatistics) {
  StartService();
  // The scripted open dialog answers openLog with this fixture file.
  dialogs.paths.push_back(ODYSSA_FIXTURES "/igc/xcscore__marcourt.igc");
  Trigger("openLog");
  // On failure the shown texts are printed, since an unread log leaves its error there.
  ASSERT_EQ(CurrentTrackLog().points.size(), 221u) << ::testing::PrintToString(ui->Texts());
  // Cleared so that the box indexes below count from the uploads only.
  ui->Clear();

  std::vector<std::string> dialogErrors;
  QStringList offered;
  QString status;
  // fill gives false for "&Cancel" instead of "&Send".
  auto upload = [&](std::function<bool(QWidget*)> fill, std::function<void(QWidget*)> choose) {
    WhenShown("FlightStatistics", [&, fill, choose](QWidget* stats) {
      // The aviarchive button is pressed only once the statistics have filled the fai label.
      WaitFor([&] { return !Child<QLabel>(stats, "fai")->text().isEmpty(); });
      WhenShown("SendTrackToAviarchive", [&, fill, choose](QWidget* d) {
        if (!fill(d)) {
          Child<QPushButton>(d, "cancel")->click();
          return;
        }
        WhenShown("AviarchiveCompetitions", choose);
        Child<QPushButton>(d, "send")->click();
      });
      Child<QPushButton>(stats, "aviarchive")->click();
      // Read after the aviarchive click returns, so it shows how the whole upload ended before the
      // statistics dialog is closed.
      status = Child<QLabel>(stats, "status")->text();
      static_cast<QDialog*>(stats)->reject();
    });
    Trigger("saveKml");
  };

  upload(
      [&](QWidget* d) {
        // Opens with nothing stored: class "Test" (id 0), country "(empty)", Comps "All".
        EXPECT_EQ(Child<QComboBox>(d, "class")->currentText(), "Test");
        EXPECT_EQ(Child<QComboBox>(d, "country")->currentIndex(), 0);
        EXPECT_EQ(Child<QComboBox>(d, "comps")->currentText(), "All");
        EXPECT_TRUE(Child<QCheckBox>(d, "save")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(d, "password")->echoMode(), QLineEdit::Password);
        // An empty user ID keeps the dialog open.
        Child<QPushButton>(d, "send")->click();
        dialogErrors = ui->Texts();
        EXPECT_TRUE(d->isVisible());
        // Leading, trailing and repeated inner spaces are dropped: the login sends pilot%20one and
        // "pilot one" is stored.
        Child<QLineEdit>(d, "userId")->setText("  pilot    one ");
        // The & and the space are percent-encoded in the login request as %26 and %20.
        Child<QLineEdit>(d, "password")->setText("p&ss w");
        Child<QLineEdit>(d, "model")->setText(QString::fromUtf8("Zenó 2"));
        Child<QComboBox>(d, "class")->setCurrentText("HG");
        Child<QCheckBox>(d, "tandem")->setChecked(true);
        Child<QComboBox>(d, "country")->setCurrentText("Switzerland");
        Child<QComboBox>(d, "comps")->setCurrentText("Select");
        // The double space is reduced to one, as the "start" form field shows.
        Child<QLineEdit>(d, "start")->setText("Marcourt  West");
        Screenshot(d, "send-track-to-aviarchive");
        return true;
      },
      [&](QWidget* d) {
        // Every competition offered starts checked; the title of each box is kept for the check
        // below.
        for (QCheckBox* box : d->findChildren<QCheckBox*>()) {
          offered << box->text();
          EXPECT_TRUE(box->isChecked());
        }
        Screenshot(d, "aviarchive-competitions");
        // Unchecking the second box leaves only the first competition, comp_12, in the request
        // that enters competitions.
        d->findChildren<QCheckBox*>().at(1)->setChecked(false);
        Child<QPushButton>(d, "select")->click();
      });
  EXPECT_EQ(dialogErrors, std::vector<std::string>{"Missing user ID"});
  // Two of the three; the "&" of a title shown as itself, not as a mnemonic.
  EXPECT_EQ(offered, (QStringList{"Alps Open && Cup", "Club League 2026"}));
  EXPECT_EQ(status, "Upload complete");
  ASSERT_EQ(ui->Boxes().size(), 2u);
  EXPECT_EQ(ui->Boxes()[1].kind, BoxKind::Notice);
  EXPECT_EQ(ui->Boxes()[1].text, "Upload complete");

  std::vector<Request> r = Requests();
  // Six requests for one upload; index 0 is the login, 2 the multipart upload, 4 the competitions
  // entry and 5 the closing request.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].path,
            "/avx.html?l=2&a=37&form=login&url=&login_name=pilot%20one&pw=p%26ss%20w"
            "&login=Login&lng=en");
  EXPECT_EQ(r[2].path, "/avx.html?l=2&user_id=77&a=30&no_start=y");
  const std::string& form = r[2].body;
  for (const char* field :
       {"name=\"class_id\"\r\n\r\n2\r\n", "name=\"country_id\"\r\n\r\n204\r\n",
        "name=\"multiplace\"\r\n\r\ny\r\n", "name=\"start\"\r\n\r\nMarcourt West\r\n",
        "name=\"brandmodel\"\r\n\r\nZen\xC3\xB3 2\r\n", "<Document>\r\n", "</Document>\r\n"})
    EXPECT_NE(form.find(field), std::string::npos) << field;
  // The uploaded KML is named after the time of the log's first point.
  const std::string file =
      "filename=\"" + std::to_string(CurrentTrackLog().points.front().time) + ".kml\"";
  EXPECT_NE(form.find(file), std::string::npos) << file;
  EXPECT_EQ(r[4].path, "/avx.html?l=2&user_id=77&a=30&no_start=y&trip_id=555&enter_comps=1");
  EXPECT_EQ(r[4].body, "comp_12=Alps+Open+%26+Cup&enter=Enter+comps");
  EXPECT_EQ(r[5].path, "/avx.html?l=2&a=38");
  // Stored with "S&ave parameters"; the password in the password store only.
  EXPECT_EQ(SettingText(Setting::AviarchiveUserId), "pilot one");
  // Stored as numbers, not as the shown texts: class HG is 2, Switzerland is 204, and Comps
  // "Select" is 2.
  EXPECT_EQ(SettingNumber(Setting::AviarchiveClass), 2u);
  EXPECT_EQ(SettingNumber(Setting::AviarchiveCountry), 204u);
  EXPECT_EQ(SettingNumber(Setting::AviarchiveTandem), 1u);
  EXPECT_EQ(SettingNumber(Setting::AviarchiveCompSelect), 2u);
  // The password is kept only in the fixture's password store, not among the settings.
  EXPECT_EQ(StoredPassword(), "p&ss w");

  // Again: the dialog opens with what was stored; Cancel in the competitions dialog enters none.
  ui->Clear();
  offered.clear();
  upload(
      [&](QWidget* d) {
        EXPECT_EQ(Child<QLineEdit>(d, "userId")->text(), "pilot one");
        EXPECT_EQ(Child<QLineEdit>(d, "password")->text(), "p&ss w");
        EXPECT_EQ(Child<QLineEdit>(d, "model")->text(), QString::fromUtf8("Zenó 2"));
        EXPECT_EQ(Child<QComboBox>(d, "class")->currentText(), "HG");
        EXPECT_EQ(Child<QComboBox>(d, "country")->currentText(), "Switzerland");
        EXPECT_TRUE(Child<QCheckBox>(d, "tandem")->isChecked());
        // The second dialog opens with Comps back at "All" and an empty start field, while the
        // other fields show what was stored.
        EXPECT_EQ(Child<QComboBox>(d, "comps")->currentText(), "All");
        EXPECT_TRUE(Child<QLineEdit>(d, "start")->text().isEmpty());
        Child<QComboBox>(d, "comps")->setCurrentText("Select");
        return true;
      },
      [&](QWidget* d) {
        for (QCheckBox* box : d->findChildren<QCheckBox*>())
          offered << box->text();
        Child<QPushButton>(d, "cancel")->click();
      });
  EXPECT_EQ(offered.size(), 2);
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].kind, BoxKind::Notice);
  // Cancelling the competitions dialog still counts as a finished upload and appends a second line
  // to the notice.
  EXPECT_EQ(ui->Boxes()[0].text, "Upload complete\nNo competitions entered");
  r = Requests();
  // Five more requests make 11: with the competitions dialog cancelled, no comp field is posted.
  ASSERT_EQ(r.size(), 11u);  // login, login page, upload, competition page, closing request
  // Without a start name the upload URL carries no no_start=y.
  EXPECT_EQ(r[9].path, "/avx.html?l=2&user_id=77&a=30&trip_id=555&enter_comps=1");
  EXPECT_EQ(r[10].path, "/avx.html?l=2&a=38");
  EXPECT_EQ(r[10].method, "GET");

  // "&Cancel" in the parameters dialog: nothing sent, nothing stored.
  ui->Clear();
  // The parameters dialog is cancelled after editing, so the earlier user ID must survive and no
  // request may be added.
  upload(
      [&](QWidget* d) {
        Child<QLineEdit>(d, "userId")->setText("someone else");
        return false;
      },
      [](QWidget*) { ADD_FAILURE() << "competitions offered after Cancel"; });
  EXPECT_TRUE(ui->Boxes().empty());
  EXPECT_EQ(Requests().size(), 11u);
  EXPECT_EQ(SettingText(Setting::AviarchiveUserId), "pilot one");
}

TEST_F(ServiceDialogsTest, OnlineValidationFromTheMenu) {
  StartService();
  const QString igc = ODYSSA_FIXTURES "/igc/goigc__0024.igc";
  // No filter is chosen; the full path typed into the name field selects the file.
  WhenFileDialog("Read track log", QString(), igc);
  Trigger("validateIgc");
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].kind, BoxKind::Notice);
  EXPECT_EQ(ui->Boxes()[0].caption, "Validate IGC log");
  EXPECT_EQ(ui->Boxes()[0].text, "Response is IGC_PASSED");
  const TrackLog& log = CurrentTrackLog();
  ASSERT_FALSE(log.points.empty());
  EXPECT_EQ(log.description.origin, kOriginVerifiedIgc);
  const QString product =
      QString::number(log.points.size()) + " positions read (G-record ok)";  // posted
  EXPECT_TRUE(WaitFor([&] { return window.ProductLine() == product; }, 5000))
      << window.ProductLine().toStdString();
  EXPECT_EQ(window.List()->model()->rowCount(), static_cast<int>(log.points.size()));
  // The folder of the validated file becomes the stored IGC folder.
  EXPECT_EQ(SettingText(Setting::IgcDir), ODYSSA_FIXTURES "/igc");
  const std::vector<Request> r = Requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].path, "/api/vali/json");
  // The file is posted under its own file name only, without its folder.
  EXPECT_NE(r[0].body.find("filename=\"goigc__0024.igc\""), std::string::npos);
}
