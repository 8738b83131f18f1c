// The online IGC validation against a loopback stand-in over HTTPS: the service's verdicts, the
// answer's size limit, the certificate check, and the reader of the JSON answer.

#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/services/IgcValidation.h"
#include "devtool/services/WebSession.h"
#include "devtool/tracklog/TrackLog.h"
#include "tests/devtool/services/StandIn.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

const std::string kIgc = ODYSSA_FIXTURES "/igc/goigc__0024.igc";

class IgcValidation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(MakeCertificate(dir.path(), "service"));
    ASSERT_TRUE(service.Start("service_standin.py", {dir.path(), dir.filePath("service.pem"),
                                                     dir.filePath("service.key")}));
    SetSettingText(Setting::IgcValidationHost, service.Address());
    SetTrustedCertificates(dir.filePath("service.pem").toStdString());
    ReplaceCurrentTrackLog(TrackLog());
  }
  void TearDown() override {
    SetTrustedCertificates("");
    ResetSettings();
    ReplaceCurrentTrackLog(TrackLog());
  }
  void Scenario(const char* name) {
    QFile file(dir.filePath("scenario"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(name);
  }

  QTemporaryDir dir;
  StandIn service;
  ScopedDriverUi ui;
};

// The verdicts: accepted files are marked verified, the others still load.
TEST_F(IgcValidation, VerdictsOfTheService) {
  struct Case {
    const char* scenario;
    int rc;
    BoxKind kind;
    std::string text;
    int origin;
  };
  const Case cases[] = {
      {"passed", 1, BoxKind::Notice, "Response is IGC_PASSED", kOriginVerifiedIgc},
      {"failed", 0, BoxKind::Error, "Result is FAILED, status is IGC_FAILED_SIGNATURE",
       kOriginFile},
      {"malformed", 0, BoxKind::Error, "Response does not conform to the JSON format", kOriginFile},
      {"empty", 0, BoxKind::Error, "Result is , status is ", kOriginFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    Scenario(c.scenario);
    ui->Clear();
    ReplaceCurrentTrackLog(TrackLog());
    std::string status;
    EXPECT_EQ(ValidateIgcFile(kIgc, &status), c.rc);
    ASSERT_EQ(ui->Boxes().size(), 1u);
    EXPECT_EQ(ui->Boxes()[0].kind, c.kind);
    EXPECT_EQ(ui->Boxes()[0].caption, "Validate IGC log");
    EXPECT_EQ(ui->Boxes()[0].text, c.text);
    const TrackLog& log = CurrentTrackLog();
    EXPECT_FALSE(log.points.empty());
    EXPECT_EQ(log.description.origin, c.origin);
    EXPECT_TRUE(log.description.pressureAltitude);
    EXPECT_EQ(status, std::to_string(log.points.size()) +
                          (c.rc == 1 ? " positions read (G-record ok)" : " positions read"));
  }
}

TEST_F(IgcValidation, AnAnswerOf16KiBFailsAndLeavesTheLogAlone) {
  Scenario("big");
  EXPECT_EQ(ValidateIgcFile(kIgc), -1);
  ASSERT_EQ(ui->Texts().size(), 1u);
  EXPECT_EQ(ui->Texts()[0].rfind("Error response from curl:\r\n", 0), 0u) << ui->Texts()[0];
  EXPECT_TRUE(CurrentTrackLog().points.empty());
}

TEST_F(IgcValidation, AnotherCertificateIsRefused) {
  ASSERT_TRUE(MakeCertificate(dir.path(), "other"));
  SetTrustedCertificates(dir.filePath("other.pem").toStdString());
  EXPECT_EQ(ValidateIgcFile(kIgc), -1);
  ASSERT_EQ(ui->Texts().size(), 1u);
  EXPECT_EQ(ui->Texts()[0].rfind("Error response from curl:\r\n", 0), 0u);
  EXPECT_FALSE(QFile::exists(dir.filePath("requests.log")));
}

TEST(ValidationResponse, Shapes) {
  struct Case {
    std::string json;
    int rc;
    std::string text;
  };
  const Case cases[] = {
      {R"({"result":"PASSED","status":"IGC_PASSED"})", 1, "Response is IGC_PASSED"},
      {"\x85{ \"x\" : [1,[2],{\"]\":\"}\"}] ,\"result\":\"PASSED\",\t\"status\":\"IGC_PASSED\","
       "\"n\":-0.5E-3,\"t\":true,\"f\":false,\"z\":null,\"o\":{\"a\":{}}}\xA0",
       1, "Response is IGC_PASSED"},
      {R"({"result":"PASSED","status":"IGC_FAILED"})", 0,
       "Result is PASSED, but status is IGC_FAILED"},
      {R"({"result":"FA\"IL\/ED\\","status":"S"})", 0, "Result is FA\"IL/ED\\, status is S"},
      {R"({"Result":"PASSED","status":"IGC_PASSED"})", 0, "Result is , status is IGC_PASSED"},
      {"{}", 0, "Result is , status is "},
      {R"({"result":"PASSED\u0041"})", 0, "Response does not conform to the JSON format"},
      {R"({"result":1})", 0, "Response does not conform to the JSON format"},
      {R"({"result":"PASSED",})", 0, "Response does not conform to the JSON format"},
      {R"({"result":"PASSED"} x)", 0, "Response does not conform to the JSON format"},
      {R"({"n":1.})", 0, "Response does not conform to the JSON format"},
      {R"({"a":[1,2})", 0, "Response does not conform to the JSON format"},
      {R"({"result":"PASSED")", 0, "Response does not conform to the JSON format"},
      {"", 0, "Response does not conform to the JSON format"},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(ReadValidationResponse(c.json, text), c.rc) << c.json;
    EXPECT_EQ(text, c.text) << c.json;
  }
}

}  // namespace
