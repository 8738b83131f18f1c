// The flight-log upload against a loopback stand-in of the service over HTTPS: the whole
// conversation with its cookies and forms, each way it can go wrong, the certificate check, and
// the parsers of the redirect addresses and the competition page.

#include "devtool/core/DriverUi.h"
#include "devtool/core/PasswordStore.h"
#include "devtool/core/Settings.h"
#include "devtool/services/AviarchiveTables.h"
#include "devtool/services/AviarchiveUpload.h"
#include "devtool/services/WebSession.h"
#include "tests/devtool/services/StandIn.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

struct Request {
  std::string method, path, cookie, agent, body;
};

class Steps : public IAviarchiveSteps {
 public:
  void Status(const std::string& text) override { status.push_back(text); }
  bool ChooseCompetitions(CompetitionForm& form) override {
    offered = form;
    if (!choose) return false;
    for (std::size_t i = 0; i < form.competitions.size() && i < keep.size(); ++i)
      form.competitions[i].selected = keep[i];
    return true;
  }
  std::vector<std::string> status;
  CompetitionForm offered;
  bool choose = true;
  std::vector<bool> keep;
};

class AviarchiveUpload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certs = new QTemporaryDir;
    ASSERT_TRUE(MakeCertificate(certs->path(), "service"));
    ASSERT_TRUE(MakeCertificate(certs->path(), "stranger"));
  }
  static void TearDownTestSuite() {
    delete certs;
    certs = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    StartService("service");
    SetTrustedCertificates(QString(certs->path() + "/service.pem").toStdString());
    parameters.userId = "pilot one";
    parameters.password = "p&ss=w?rd";
    parameters.model = "Zen\xE9";  // Windows-1252
    parameters.classId = 1;
    parameters.countryId = 204;
    parameters.tandem = true;
  }
  void TearDown() override {
    SetTrustedCertificates("");
    ResetSettings();
  }

  void StartService(const QString& cert) {
    ASSERT_TRUE(service.Start(
        "service_standin.py",
        {dir.path(), certs->path() + "/" + cert + ".pem", certs->path() + "/" + cert + ".key"}));
    SetSettingText(Setting::AviarchiveHost, service.Address());
  }

  void Scenario(const char* name) {
    QFile file(dir.filePath("scenario"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(name);
  }

  std::vector<Request> Requests() {
    std::vector<Request> out;
    QFile file(dir.filePath("requests.log"));
    if (!file.open(QIODevice::ReadOnly)) return out;
    while (!file.atEnd()) {
      const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
      out.push_back({o["method"].toString().toStdString(), o["path"].toString().toStdString(),
                     o["cookie"].toString().toStdString(), o["agent"].toString().toStdString(),
                     o["body"].toString().toLatin1().toStdString()});
    }
    return out;
  }

  int Send() { return SendTrackToAviarchive(parameters, kKml, 1234567u, steps); }

  static constexpr std::string_view kKml = "<?xml version=\"1.0\"?><kml>track</kml>";
  static QTemporaryDir* certs;
  QTemporaryDir dir;
  StandIn service;
  ScopedDriverUi ui;
  UploadParameters parameters;
  Steps steps;
};

QTemporaryDir* AviarchiveUpload::certs = nullptr;

TEST_F(AviarchiveUpload, LogsInUploadsAndEntersTheCompetitions) {
  ASSERT_EQ(Send(), 0);
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].kind, BoxKind::Notice);
  EXPECT_EQ(ui->Boxes()[0].text, "Upload complete");
  EXPECT_EQ(steps.status,
            (std::vector<std::string>{"Initiating login", "Getting login page", "Uploading data",
                                      "Getting competition page", "Upload complete"}));
  const std::vector<Request> r = Requests();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].method, "POST");
  EXPECT_EQ(r[0].path,
            "/avx.html?l=2&a=37&form=login&url=&login_name=pilot%20one&pw=p%26ss%3Dw%3Frd"
            "&login=Login&lng=en");
  EXPECT_EQ(r[0].body, "");
  EXPECT_EQ(r[0].agent.rfind("Navdrop ", 0), 0u);
  // The login's cookie goes with every later request.
  for (std::size_t i = 1; i < r.size(); ++i)
    EXPECT_EQ(r[i].cookie, "avx_session=s3cr3t") << i;
  EXPECT_EQ(r[1].path, "/avx.html?l=2&a=28&user_id=77");
  EXPECT_EQ(r[2].path, "/avx.html?l=2&user_id=77&a=30&no_start=y");
  const std::string& form = r[2].body;
  EXPECT_NE(form.find("name=\"form\"\r\n\r\ntrip_form\r\n"), std::string::npos);
  EXPECT_NE(form.find("name=\"country_id\"\r\n\r\n204\r\n"), std::string::npos);
  EXPECT_NE(form.find("name=\"class_id\"\r\n\r\n1\r\n"), std::string::npos);
  EXPECT_NE(form.find("name=\"brandmodel\"\r\n\r\nZen\xC3\xA9\r\n"), std::string::npos);
  EXPECT_NE(form.find("name=\"multiplace\"\r\n\r\ny\r\n"), std::string::npos);
  EXPECT_NE(form.find("name=\"tracklog\"; filename=\"1234567.kml\"\r\n"
                      "Content-Type: application/vnd.google-earth.kml+xml\r\n\r\n" +
                      std::string(kKml)),
            std::string::npos);
  EXPECT_LT(form.find("name=\"form\""), form.find("name=\"cnt\""));
  EXPECT_EQ(r[3].path, "/avx.html?l=2&user_id=77&a=30&trip_id=555&enter_comps=1");
  EXPECT_EQ(r[4].path, "/avx.html?l=2&user_id=77&a=30&no_start=y&trip_id=555&enter_comps=1");
  // Two of the three check boxes; names and values URL-encoded.
  EXPECT_EQ(r[4].body, "comp_12=Alps+Open+%26+Cup&comp_13=Club+League+2026&enter=Enter+comps");
  EXPECT_EQ(r[5].method, "GET");
  EXPECT_EQ(r[5].path, "/avx.html?l=2&a=38");
}

TEST_F(AviarchiveUpload, TheCompetitionsDialogChoosesAndItsCancelSendsNothing) {
  parameters.competitions = UploadParameters::Select;
  steps.keep = {false, true};
  ASSERT_EQ(Send(), 0);
  ASSERT_EQ(steps.offered.competitions.size(), 2u);
  EXPECT_EQ(steps.offered.competitions[0].value, "Alps Open & Cup");
  std::vector<Request> r = Requests();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[4].body, "comp_13=Club+League+2026&enter=Enter+comps");

  QFile::remove(dir.filePath("requests.log"));
  ui->Clear();
  steps.choose = false;  // Cancel
  ASSERT_EQ(Send(), 0);
  r = Requests();
  ASSERT_EQ(r.size(), 5u);  // no competition request, but the closing one
  EXPECT_EQ(r[4].path, "/avx.html?l=2&a=38");
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Upload complete\nNo competitions entered"});
}

TEST_F(AviarchiveUpload, TheChoiceNoneEntersNoCompetition) {
  parameters.competitions = UploadParameters::None;
  ASSERT_EQ(Send(), 0);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Upload complete\nNo competitions selected"});
  EXPECT_EQ(Requests().size(), 4u);  // login, page, upload, closing
}

// Each way the service can answer wrongly: the box, and whether the closing request follows.
TEST_F(AviarchiveUpload, ServiceFaults) {
  struct Case {
    const char* scenario;
    BoxKind kind;
    std::string text;  // a prefix of the box's text
    bool closing;
  };
  const Case cases[] = {
      {"noredirect", BoxKind::Error, "No login redirection, login not registered", false},
      {"badredirect", BoxKind::Error, "Bad login redirection info format", false},
      {"bareredirect", BoxKind::Error, "Bad login redirection info value(s)", false},
      {"nologinpage", BoxKind::Error, "Could not verify login page", false},
      {"oversized", BoxKind::Error, "libcurl error:\r\n", false},
      {"drop", BoxKind::Error, "libcurl error:\r\n", false},
      {"badtrip", BoxKind::Error, "Bad upload redirection info value(s)", true},
      {"badform", BoxKind::Notice, "Competition parse error\nTrack log likely saved", true},
      {"saved", BoxKind::Notice, "Got trip ID, track saved.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    Scenario(c.scenario);
    QFile::remove(dir.filePath("requests.log"));
    ui->Clear();
    Send();
    ASSERT_EQ(ui->Boxes().size(), 1u);
    EXPECT_EQ(ui->Boxes()[0].kind, c.kind);
    EXPECT_EQ(ui->Boxes()[0].text.rfind(c.text, 0), 0u) << ui->Boxes()[0].text;
    const std::vector<Request> r = Requests();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().path == "/avx.html?l=2&a=38", c.closing);
  }
}

TEST_F(AviarchiveUpload, AServerWithAnotherCertificateIsRefusedBeforeTheLogin) {
  service.Stop();
  StartService("stranger");
  EXPECT_EQ(Send(), -1);
  ASSERT_EQ(ui->Texts().size(), 1u);
  EXPECT_EQ(ui->Texts()[0].rfind("libcurl error:\r\n", 0), 0u);
  EXPECT_TRUE(Requests().empty());  // the password never left
}

TEST(AviarchiveRedirect, Addresses) {
  const std::string page = "https://h/avx.html";
  struct Case {
    std::string address;
    int rc;
    RedirectInfo info;
  };
  const Case cases[] = {
      {page + "?l=2&a=28&user_id=77", 0, {2, 28, 77, -1, -1}},
      {page + "?l=2&user_id=7&a=30&trip_id=9&enter_comps=1&x=-y z", 0, {2, 30, 7, 9, 1}},
      {page + "?", 0, {}},  // "P?" alone: every value absent
      {page + "?user_id=-5", -1, {}},
      {page + "?a=3 0", -1, {}},
      {page + "?a=30&", -1, {}},
      {page + "?a=", -1, {}},
      {page + "?=1", -1, {}},
      {page + "?a", -1, {}},
      {page + "?a=99999999999", -1, {}},
      {"https://other/avx.html?l=2", -1, {}},
      {page, -1, {}},
  };
  for (const Case& c : cases) {
    RedirectInfo info;
    EXPECT_EQ(ParseRedirectUrl(c.address, page, info), c.rc) << c.address;
    if (c.rc == 0) {
      EXPECT_EQ(info.l, c.info.l) << c.address;
      EXPECT_EQ(info.a, c.info.a) << c.address;
      EXPECT_EQ(info.userId, c.info.userId) << c.address;
      EXPECT_EQ(info.tripId, c.info.tripId) << c.address;
      EXPECT_EQ(info.enterComps, c.info.enterComps) << c.address;
    }
  }
}

TEST(AviarchiveCompetitionPage, Forms) {
  CompetitionForm form;
  EXPECT_EQ(ParseCompetitionForm("", form), -1);
  EXPECT_EQ(ParseCompetitionForm("<div><form method='post' action='x'></form>", form), -1);
  EXPECT_EQ(ParseCompetitionForm("<form method='get' action='x'>"
                                 "<input type='checkbox' name='a' value='b'/></form>",
                                 form),
            -1);
  // Well-formed but without a check box.
  EXPECT_EQ(ParseCompetitionForm("<form method='post' action='x'>"
                                 "<input type='submit' name='go' value='Go'/></form>",
                                 form),
            -1);
  EXPECT_EQ(ParseCompetitionForm("<form method='post' action='x'>"
                                 "<input type='checkbox' name='a' value='unterminated/></form>",
                                 form),
            -1);
  EXPECT_EQ(ParseCompetitionForm("<form method='post' action='x'>"
                                 "<input type='checkbox' name='a' value='b'/>",
                                 form),
            -1);  // no /form
  ASSERT_EQ(ParseCompetitionForm("<form method='post' action='x'><p>Pick</p>"
                                 "<input type='checkbox' name='c1' value='One Cup'/>"
                                 "<input type='text' name='t' value='skip'/>"
                                 "<input type='checkbox' name='c2' value='Two'/>"
                                 "<input type='checkbox' name='c3' value='Three'/>"
                                 "<input type='submit' name='go' value='Go on'/></form>",
                                 form),
            0);
  ASSERT_EQ(form.competitions.size(), 2u);
  EXPECT_EQ(form.competitions[1].name, "c2");
  EXPECT_EQ(form.submitValue, "Go on");
  form.competitions[1].value = "a=b&c/d";
  EXPECT_EQ(CompetitionFormBody(form), "c1=One+Cup&c2=a%3Db%26c%2Fd&go=Go+on");
}

TEST(AviarchiveTables, ClassesAndCountries) {
  EXPECT_EQ(AviarchiveClasses().size(), 9u);
  EXPECT_EQ(AviarchiveClasses().back().id, 0);  // Test
  ASSERT_EQ(AviarchiveCountries().size(), 241u);
  EXPECT_STREQ(AviarchiveCountries()[0].name, "");
  EXPECT_EQ(AviarchiveChoiceRow(AviarchiveCountries(), 237), 50);  // DR Congo after Congo
  EXPECT_STREQ(AviarchiveCountries()[AviarchiveChoiceRow(AviarchiveCountries(), 174)].name,
               "R\xE9union");
  EXPECT_EQ(AviarchiveChoiceRow(AviarchiveClasses(), 0), 8);
  EXPECT_EQ(AviarchiveChoiceRow(AviarchiveCountries(), 9999), 0);
}

}  // namespace

namespace {

TEST(AviarchiveParameters, CheckedStoredAndReadBack) {
  UploadParameters p;
  p.userId = "  pilot   one  ";
  p.password = "pw";
  p.model = " ";
  EXPECT_EQ(CheckUploadParameters(p), "Missing model");
  EXPECT_EQ(p.userId, "pilot one");
  p.model = std::string(50, 'M');
  EXPECT_EQ(CheckUploadParameters(p), "");
  EXPECT_EQ(p.model.size(), 39u);
  p.password.clear();
  EXPECT_EQ(CheckUploadParameters(p), "Missing password");
  p.userId.clear();
  EXPECT_EQ(CheckUploadParameters(p), "Missing user ID");

  QTemporaryDir dir;
  FilePasswordStore store(dir.filePath("password").toStdString());
  IPasswordStore* old = SetPasswordStore(&store);
  p.userId = "pilot";
  p.password = std::string(39, 'x');
  p.classId = 2;
  p.countryId = 237;
  p.tandem = true;
  StoreUploadParameters(p);
  const UploadParameters back = StoredUploadParameters();
  EXPECT_EQ(back.password, p.password);
  EXPECT_EQ(back.userId, "pilot");
  EXPECT_EQ(back.countryId, 237);
  EXPECT_TRUE(back.tandem);
  EXPECT_EQ(back.competitions, UploadParameters::All);
  // The password lives in its store, never in the settings.
  for (std::uint8_t b : SettingBytes(Setting::AviarchivePassword)) EXPECT_EQ(b, 0);
  SetPasswordStore(old);
  ResetSettings();
}

}  // namespace
