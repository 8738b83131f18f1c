// The KML animation track: the document validates against the KML 2.2 schema with its Google
// extension, holds a time and a position per point, and the save asks before replacing a file.

#include "devtool/files/KmlAnimationFile.h"
#include "tests/devtool/files/TrackFilesFixture.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/TransferContext.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

// Plays the save dialog: it records title, first two filters, folder and proposed name joined by
// "|", and returns the preset path with filter 0, or nothing for a cancel; the keep-or-replace
// answers in this file come from ui->Answer.
class FixedChoice : public IKmlSaveDialogs {
 public:
  explicit FixedChoice(std::optional<std::string> path) : fPath(std::move(path)) {}
  std::optional<Choice> AskSaveFile(const std::string& title,
                                    const std::vector<std::string>& filters,
                                    const std::string& folder,
                                    const std::string& proposedName) override {
    // at() throws when fewer than two filters are passed, which fails the test.
    asked = title + "|" + filters.at(0) + "|" + filters.at(1) + "|" + folder + "|" + proposedName;
    if (!fPath) return std::nullopt;
    return Choice{*fPath, 0};
  }
  Existing AskExisting(const std::string&) override { return Existing::Cancel; }
  std::string asked;

 private:
  std::optional<std::string> fPath;
};

// Counts occurrences of what in text; the search resumes one character after each hit, so
// overlapping hits count too.
std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

}  // namespace

TEST(KmlAnimationFile, WritesATimeAndAPositionPerPointAndValidates) {
  TrackPoints points = SampleLog(3);
  points[1].gpsAltitude = 12349;  // 1234.9 m: cut to 1234
  points[2].gpsAltitude = -125;   // -12.5 m: cut to -12
  const std::string utc = BuildKmlAnimationText(points, true);
  // The document uses CRLF line ends from its first line.
  EXPECT_TRUE(utc.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml "));
  EXPECT_NE(utc.find("      <when>2023-07-16T10:00:02Z</when>\r\n"), std::string::npos);
  // A coordinate is longitude, latitude with six decimals, then whole metres of altitude.
  EXPECT_NE(utc.find("      <gx:coord>7.530000 46.500000 1200</gx:coord>\r\n"), std::string::npos);
  EXPECT_NE(utc.find(" 1234</gx:coord>\r\n"), std::string::npos);
  EXPECT_NE(utc.find(" -12</gx:coord>\r\n"), std::string::npos);
  // The last <when> comes before the first <gx:coord>: all times are written first, then all
  // positions.
  EXPECT_LT(utc.rfind("<when>"), utc.find("<gx:coord>"));  // all times first, then positions
  EXPECT_EQ(Count(utc, "<when>"), 3u);
  EXPECT_EQ(Count(utc, "<gx:coord>"), 3u);
  // Every line feed belongs to a CRLF pair.
  EXPECT_EQ(Count(utc, "\n"), Count(utc, "\r\n"));
  EXPECT_TRUE(utc.ends_with("</kml>\r\n"));
  const std::string local = BuildKmlAnimationText(points, false);
  // Local time drops the Z.
  EXPECT_NE(local.find("<when>2023-07-16T10:00:02</when>"), std::string::npos);

  // Without xmllint the schema check fails instead of being skipped.
  if (!HaveProgram("xmllint")) GTEST_FAIL() << "xmllint is not installed (libxml2-utils)";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const auto& [name, text] :
       {std::pair{"utc.kml", utc}, std::pair{"local.kml", local},
        std::pair{"big.kml", BuildKmlAnimationText(SampleLog(400), true)}}) {
    const QString path = folder.filePath(name);
    WriteBytes(path.toStdString(), text);
    std::string errors;
    // The schema from the fixtures covers KML 2.2 and its gx extension, which <gx:coord> needs.
    EXPECT_EQ(RunProgram("xmllint",
                         {"--noout", "--schema",
                          QString::fromStdString(FixturePath("kml22/kml22gx.xsd")), path},
                         &errors),
              0)
        << name << ": " << errors;
  }
}

TEST(KmlAnimationFile, SaveAddsTheExtensionAndAsksBeforeReplacing) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const TrackPoints points = SampleLog(10);
  std::vector<std::string> product;
  // The second callback collects the product lines, where the save reports the written path.
  StatusLines lines([](std::string_view) {}, [&](std::string_view t) { product.emplace_back(t); });
  ScopedDriverUi ui;

  std::string start = folder.path().toStdString();
  FixedChoice one(folder.filePath("flight").toStdString());
  // A single point is refused before the dialog opens, so asked stays empty.
  EXPECT_EQ(SaveKmlAnimation(std::span(points).first(1), true, one, start, &lines), -1);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Less than 2 positions selected"});
  EXPECT_TRUE(one.asked.empty());

  ui->Clear();
  ASSERT_EQ(SaveKmlAnimation(points, true, one, start, &lines), 0);
  // The dialog starts in start, and the proposed name comes from the first point's time,
  // 2023-07-16_10-00.
  EXPECT_EQ(one.asked, "Save kml animation track|GoogleEarth files (*.kml)|All Files (*.*)|" +
                           folder.path().toStdString() + "|2023-07-16_10-00");
  // The chosen name flight had no extension, so .kml is added.
  const std::string path = folder.filePath("flight.kml").toStdString();
  EXPECT_EQ(ReadBytes(path), BuildKmlAnimationText(points, true));
  EXPECT_EQ(product, std::vector<std::string>{path + " written"});
  EXPECT_TRUE(ui->Boxes().empty());

  // Existing: "No" keeps the file, "Yes" replaces it.
  const TrackPoints other = SampleLog(5);
  // On an existing file the message box decides: No keeps the earlier text, Yes writes the new log
  // over it.
  ui->Answer(platform::mbNo);
  EXPECT_EQ(SaveKmlAnimation(other, true, one, start, &lines), 0);
  EXPECT_EQ(ReadBytes(path), BuildKmlAnimationText(points, true));
  ui->Answer(platform::mbYes);
  EXPECT_EQ(SaveKmlAnimation(other, true, one, start, &lines), 0);
  EXPECT_EQ(ReadBytes(path), BuildKmlAnimationText(other, true));
  ASSERT_EQ(ui->Boxes().size(), 2u);
  EXPECT_EQ(ui->Boxes()[0].text, "File already exists, delete ?");
  EXPECT_EQ(ui->Boxes()[0].caption, "Save track animation file");

  // A name that is too long, a cancelled dialog.
  ui->Clear();
  // A 260-character name is refused with a message, not written.
  FixedChoice tooLong(folder.filePath(QString(260, 'x')).toStdString());
  EXPECT_EQ(SaveKmlAnimation(points, true, tooLong, start, &lines), -1);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Too long file name"});
  FixedChoice cancelled(std::nullopt);
  // A cancelled dialog is not an error: the save returns 0.
  EXPECT_EQ(SaveKmlAnimation(points, true, cancelled, start, &lines), 0);
}
