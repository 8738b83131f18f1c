// Picture metadata through exiv2: what a picture gives, the messages of pictures that give
// nothing, writing and removing a position through a temporary file, and the capture-time
// prefix of pictures copied into a project.

#include "album/logbook/LogBookDef.h"
#include "album/logbook/LogBookXml.h"
#include "album/pictures/PictureExif.h"
#include "album/project/ProjectPictures.h"
#include "album/track/WayPoints.h"
#include "tests/album/pictures/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace pictures;

// A file that cannot be opened yields an empty array, so a missing file compares like an empty
// one.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing ASSERT here returns only from this helper; the calling test keeps running.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Each test gets a fresh temporary directory that is removed afterwards; File builds paths inside
// it.
class PictureExifTest : public ::testing::Test {
 protected:
  QString File(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST_F(PictureExifTest, ReadsTimePositionAltitudeAndTheInformationText) {
  const QString path = File("a.jpg");
  testpictures::MakePicture(path, "2009:05:05 12:00:30");
  // Negative latitude, longitude and altitude check that every sign survives the write and the
  // read.
  ASSERT_TRUE(WritePicturePosition(path, -46.12345678, -7.5, -12.25));
  TGpsWayPoint wp;
  QStringList info;
  QString message;
  ASSERT_TRUE(ReadPicture(path, wp, &info, &message)) << message.toStdString();
  EXPECT_TRUE(message.isEmpty());
  EXPECT_EQ(wp.name, path);
  // 1241524830 is the 12:00:30 capture time counted as if it were UTC.
  EXPECT_EQ(wp.time, 1241524830u);  // as the camera wrote it, no zone shift
  EXPECT_NEAR(wp.latitude, -46.12345678, 1e-9);
  EXPECT_NEAR(wp.longitude, -7.5, 1e-9);
  EXPECT_FLOAT_EQ(wp.altitude, -12.25f);
  // The info lines are "Label:value". Rationals come out as decimals: 1/250 gives 0.004, 28/10
  // gives 2.8, and -3/2 gives -1.5. Resolution unit 2 is shown as Inch.
  for (const char* line : {"Camera Model:Test Camera", "Resoution Units:Inch", "Resoution X:72",
                           "Exposure Time:0.004", "F Number:2.8", "Brightness:-1.5",
                           "Shutter Speed:0"})
    EXPECT_TRUE(info.contains(QLatin1String(line))) << line << "\n"
                                                   << info.join('\n').toStdString();
  // QStringList::count counts whole entries equal to ":", so exactly two such entries appear in
  // the text.
  EXPECT_EQ(info.count(QStringLiteral(":")), 2);

  // The digitized time stands in for a missing original one.
  const QString digitized = File("b.jpg");
  testpictures::MakeJpeg(digitized);
  testpictures::EditExif(digitized, [](Exiv2::ExifData& exif) {
    exif["Exif.Photo.DateTimeDigitized"] = std::string("2010:01:02 03:04:05");
  });
  ASSERT_TRUE(ReadPicture(digitized, wp));
  // 1262401445 is 2010:01:02 03:04:05 read as UTC. It is used only because no DateTimeOriginal was
  // written.
  EXPECT_EQ(wp.time, 1262401445u);
  EXPECT_FALSE(HasPosition(wp));
  EXPECT_EQ(wp.latitude, kNoPosition);
}

// A failed read returns false with time 0, no position, and info holding only the message. The
// year-0000 picture still reads true, but its message says the time is no date.
TEST_F(PictureExifTest, PicturesThatGiveNothingSayWhy) {
  testpictures::MakeJpeg(File("plain.jpg"));
  WriteBytes(File("text.jpg"), "this is no picture\n");
  // An EXIF block whose first directory lies far outside the block.
  QByteArray jpeg = (testpictures::MakeJpeg(File("broken.jpg")), Bytes(File("broken.jpg")));
  const QByteArray payload = QByteArray("Exif\0\0II*\0\xf0\xff\xff\x0f", 14) + QByteArray(32, '\x41');
  QByteArray segment("\xff\xe1", 2);
  // A JPEG segment length is two big-endian bytes that count themselves, hence the +2.
  segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff));
  // Offset 2 places the segment right after the two-byte start-of-image marker.
  jpeg.insert(2, segment + payload);
  WriteBytes(File("broken.jpg"), jpeg);
  testpictures::MakePicture(File("year0.jpg"), "0000:00:00 00:00:00");

  const struct {
    const char* file;
    bool read;
    const char* message;
  } cases[] = {
      {"missing.jpg", false, "Error: Image file %1 does not exists"},
      {"plain.jpg", false, "Error: Image file %1 holds no EXIF data"},
      {"text.jpg", false, "Error: Image file %1 is not a JPEG picture"},
      {"broken.jpg", false, "Error: The EXIF data of %1 cannot be read: "},
      {"year0.jpg", true, "The capture time of %1 is no date: 0000:00:00 00:00:00"},
  };
  for (const auto& c : cases) {
    const QString path = File(QLatin1String(c.file));
    TGpsWayPoint wp;
    QStringList info;
    QString message;
    EXPECT_EQ(ReadPicture(path, wp, &info, &message), c.read) << c.file;
    // Only the prefix is compared, because the broken case appends exiv2's own error text.
    EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.message).arg(path)))
        << c.file << ": " << message.toStdString();
    EXPECT_EQ(wp.time, 0u) << c.file;
    EXPECT_FALSE(HasPosition(wp)) << c.file;
    if (!c.read) {
      EXPECT_EQ(info, QStringList{message}) << c.file;
    }
  }
  // Nothing is written into a file that is no picture.
  QString error;
  EXPECT_FALSE(WritePicturePosition(File("text.jpg"), 1, 2, 3, &error));
  // A refused write leaves the file byte for byte as it was.
  EXPECT_EQ(Bytes(File("text.jpg")), "this is no picture\n");
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(PictureExifTest, InterruptedWriteLeavesThePictureIntact) {
  const QString path = File("p.jpg");
  testpictures::MakePicture(path, "2009:05:05 12:00:30");
  // A pre-existing "_original" file is counted in the later check that only two files remain.
  WriteBytes(path + "_original", "backup of another program");
  const QByteArray before = Bytes(path);
  // The next WritePicturePosition fails partway. The picture must keep its bytes, and no temporary
  // file may remain beside it.
  InterruptNextPictureWrite();
  QString error;
  EXPECT_FALSE(WritePicturePosition(path, 46.5, 7.25, 1000, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left
  TGpsWayPoint wp;
  ASSERT_TRUE(ReadPicture(path, wp));
  EXPECT_FALSE(HasPosition(wp));

  // The next write goes through, removes <picture>_original, and a removal takes it back.
  ASSERT_TRUE(WritePicturePosition(path, 46.5, 7.25, 1000, &error)) << error.toStdString();
  EXPECT_FALSE(QFile::exists(path + "_original"));
  ASSERT_TRUE(ReadPicture(path, wp));
  EXPECT_NEAR(wp.latitude, 46.5, 1e-9);
  EXPECT_FLOAT_EQ(wp.altitude, 1000);
  ASSERT_TRUE(RemovePicturePosition(path, &error)) << error.toStdString();
  ASSERT_TRUE(ReadPicture(path, wp));
  EXPECT_FALSE(HasPosition(wp));
  // Removing the position also clears the altitude to 0, while the capture time stays.
  EXPECT_EQ(wp.altitude, 0);
  EXPECT_EQ(wp.time, 1241524830u);  // the rest of the EXIF data stays
}

// Copied names get the capture date as a "yyyy_MM_dd_" prefix and a lowercased extension. At
// 23:59:59 the day stays May 5, so no zone shift applies. A second copy of the same name gets
// "(2)". A picture without a date keeps its name without a prefix.
TEST_F(PictureExifTest, CopiedPicturesAreDatedByTheirCaptureTime) {
  QTemporaryDir project;
  const QString source = File("IMG_0001.JPG");
  testpictures::MakePicture(source, "2009:05:05 23:59:59");
  testpictures::MakeJpeg(File("undated.JPG"));
  TLogBookDef def;
  TXmlDocument doc;
  doc.Parse(R"(<logbook><table name="t"><field name="fotolink" dataType="picturelist"/>
      </table></logbook>)");
  def.LoadFromNode(doc.Root(), false, doc);
  TTableDef& table = def.tables[0];
  // The source appears in both rows, so it is copied twice. Three copies in total, as the call
  // returns.
  for (const QString& value : QStringList{source + ';', source + ';' + File("undated.JPG")})
    table.Data.Row(table.Data.Append())[0] = value;
  TExifCaptureTime time;
  EXPECT_EQ(project::CopyPicturesIntoProjectFolder(def, project.path(), time), 3);
  // The cells are rewritten with the new names relative to the project folder, each still followed
  // by ';'.
  EXPECT_EQ(CellText(table.Data.Row(0)[0]), "2009_05_05_IMG_0001.jpg;");
  EXPECT_EQ(CellText(table.Data.Row(1)[0]), "2009_05_05_IMG_0001(2).jpg;undated.jpg;");
}

}  // namespace
