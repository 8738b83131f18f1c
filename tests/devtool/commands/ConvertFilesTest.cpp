// Converting many files: IGC to KML and back keeps the points, a failed file shows its error and
// name and the others go on, the product and status lines show the progress.

#include "devtool/commands/ConvertFiles.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/TransferContext.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/tracklog/IgcFile.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

ConvertOptions Quick() {
  ConvertOptions options;
  options.before = options.after = std::chrono::milliseconds(0);
  options.now = MakeCalendarTime(2024, 5, 6, 7, 8, 9);
  return options;
}

class Chosen : public IConvertFilesDialog {
 public:
  explicit Chosen(std::optional<std::vector<std::string>> files) : fFiles(std::move(files)) {}
  std::optional<std::vector<std::string>> ChooseFiles(const std::string& title,
                                                      const std::string& filter,
                                                      const std::string& folder) override {
    asked = title + "|" + filter + "|" + folder;
    return fFiles;
  }
  std::string asked;

 private:
  std::optional<std::vector<std::string>> fFiles;
};

struct Lines {
  std::vector<std::string> status, product;
  StatusLines context{[this](std::string_view t) { status.emplace_back(t); },
                      [this](std::string_view t) { product.emplace_back(t); }};
};

}  // namespace

TEST(ConvertFiles, IgcToKmlAndBackKeepsThePoints) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string igc = folder.filePath("flight.IGC").toStdString();
  ASSERT_TRUE(QFile::copy(ODYSSA_FIXTURES "/igc/goigc__0024.igc", QString::fromStdString(igc)));
  IgcParseResult original;
  ASSERT_GT(ParseIgcText(ReadBytes(igc), original), 0) << original.error;

  ScopedDriverUi ui;
  Lines lines;
  EXPECT_EQ(ConvertFiles(ConvertDirection::IgcToKml, {igc}, Quick(), &lines.context), 1);
  EXPECT_TRUE(ui->Boxes().empty()) << ui->Texts().front();
  const std::string kml = folder.filePath("flight.kml").toStdString();
  TrackFileResult fromKml;
  ASSERT_EQ(ReadKmlTrack(ReadBytes(kml), true, nullptr, fromKml),
            static_cast<int>(original.points.size()));
  EXPECT_EQ(lines.product,
            (std::vector<std::string>{"(1) " + igc + ": Reading", "(1) " + igc + ": Analysing",
                                      "(1) " + igc + ": Saving"}));
  EXPECT_EQ(lines.status, std::vector<std::string>{"1 of 1 file(s) converted"});

  // Back to IGC, beside the KML file: the same points (IGC keeps thousandths of a minute).
  QFile::remove(QString::fromStdString(igc));
  EXPECT_EQ(ConvertFiles(ConvertDirection::KmlToIgc, {kml}, Quick(), nullptr), 1);
  IgcParseResult back;
  const std::string again = ReadBytes(folder.filePath("flight.igc").toStdString());
  ASSERT_GT(ParseIgcText(again, back), 0) << back.error;
  ASSERT_EQ(back.points.size(), original.points.size());
  for (std::size_t i = 0; i < back.points.size(); ++i) {
    EXPECT_EQ(back.points[i].time, original.points[i].time) << i;
    EXPECT_NEAR(back.points[i].latitude, original.points[i].latitude, 200) << i;
    EXPECT_NEAR(back.points[i].longitude, original.points[i].longitude, 200) << i;
    EXPECT_NEAR(back.points[i].gpsAltitude, original.points[i].gpsAltitude, 5) << i;
  }
  EXPECT_EQ(again.find("\r\nG"), std::string::npos);  // not signed
}

TEST(ConvertFiles, AFailedFileShowsItsErrorAndTheOthersGoOn) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto path = [&](const char* name) { return folder.filePath(name).toStdString(); };
  WriteBytes(path("empty.igc"), "");
  WriteBytes(path("broken.igc"), "not an IGC file\r\n");
  WriteBytes(path("track.kml"), "<kml/>");
  ASSERT_TRUE(QFile::copy(ODYSSA_FIXTURES "/igc/goigc__0024.igc",
                          QString::fromStdString(path("good.igc"))));
  const std::vector<std::string> files = {path("missing.igc"),
                                          path("empty.igc"),
                                          path("broken.igc"),
                                          path("track.kml"),
                                          path("noext"),
                                          path("good.igc"),
                                          std::string(300, 'a') + ".igc"};
  ScopedDriverUi ui;
  Lines lines;
  EXPECT_EQ(ConvertFiles(ConvertDirection::IgcToKml, files, Quick(), &lines.context), 1);
  EXPECT_EQ(ui->Texts(),
            (std::vector<std::string>{"File open error\n" + files[0], "Empty file\n" + files[1],
                                      "File decode error\n" + files[2],
                                      "Invalid file extension\n" + files[3],
                                      "Invalid file extension\n" + files[4],
                                      // a box shows at most 99 characters
                                      ("Too long filename\n" + files[6]).substr(0, kBoxTextMax)}));
  EXPECT_EQ(ui->Boxes()[0].caption, "Convert .igc to .kml");
  EXPECT_EQ(lines.status, std::vector<std::string>{"1 of 7 file(s) converted"});
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path("broken.kml"))));
  // Only the first 70 characters of a name show.
  EXPECT_EQ(lines.product.front(), "(1) " + files[0].substr(0, 70) + ": Reading");

  ui->Clear();
  EXPECT_EQ(ConvertFiles(ConvertDirection::KmlToIgc, {path("track.kml")}, Quick(), nullptr), 0);
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].caption, "Convert .kml to .igc");
}

TEST(ConvertFiles, TheDialogChoosesTheFiles) {
  ScopedDriverUi ui;
  Chosen cancelled(std::nullopt);
  EXPECT_EQ(ConvertChosenFiles(ConvertDirection::KmlToIgc, cancelled, "/logs", Quick(), nullptr),
            0);
  EXPECT_EQ(cancelled.asked, "Convert .kml file(s) to .igc|Log files (*.kml)|/logs");
  EXPECT_TRUE(ui->Boxes().empty());
  Chosen none(std::vector<std::string>{});
  EXPECT_EQ(ConvertChosenFiles(ConvertDirection::IgcToKml, none, "/logs", Quick(), nullptr), -1);
  EXPECT_EQ(none.asked, "Convert .igc file(s) to .kml|Log files (*.igc)|/logs");
  Chosen many(std::vector<std::string>(400, std::string(250, 'x') + ".igc"));
  EXPECT_EQ(ConvertChosenFiles(ConvertDirection::IgcToKml, many, "/logs", Quick(), nullptr), -1);
  EXPECT_EQ(ui->Texts(),
            (std::vector<std::string>{"No file(s) selected", "Too many files selected"}));
}
