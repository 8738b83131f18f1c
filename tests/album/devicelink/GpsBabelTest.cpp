#include "album/devicelink/GpsBabel.h"

#include "platform/ScriptedMessageBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

const QByteArray kGpx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<trk><name>Zürich – Ägerisee</name><trkseg>\n"
    "<trkpt lat=\"47.3769\" lon=\"8.5417\"><ele>408</ele><time>2024-06-01T08:00:00Z</time></trkpt>\n"
    "<trkpt lat=\"47.3770\" lon=\"8.5420\"><ele>409</ele><time>2024-06-01T08:00:05Z</time></trkpt>\n"
    "</trkseg></trk></gpx>\n";

}  // namespace

TEST(GpsBabel, ConvertsFilesWhoseNamesLookLikeOptions) {
  ASSERT_FALSE(GpsBabelProgram().isEmpty());
  QTemporaryDir dir;
  const QString input = dir.filePath("-my \"track\" 1.gpx");
  const QString output = dir.filePath("-out put.gpx");
  Write(input, kGpx);
  QString commandLine;
  SetGpsBabelCommandLineHook([&](const QString& line) { commandLine = line; });
  platform::ScopedMessageBox box;
  ASSERT_TRUE(ConvertWithGPSBabel(input, output, "gpx", "gpx"));
  SetGpsBabelCommandLineHook({});
  EXPECT_TRUE(box->Messages().empty());
  const QByteArray converted = Read(output);
  EXPECT_TRUE(converted.contains("lat=\"47.377000000\"")) << converted.toStdString();
  EXPECT_TRUE(converted.contains("Zürich – Ägerisee"));
  EXPECT_TRUE(commandLine.contains("-i gpx -f ")) << commandLine.toStdString();
}

TEST(GpsBabel, ReadsAnIgcFlightAfterCleaningIt) {
  QTemporaryDir dir;
  const QString prepared = PrepareIgcForImport(ODYSSA_FIXTURES "/igc/xcscore__marcourt.igc");
  ASSERT_FALSE(prepared.isEmpty());
  EXPECT_TRUE(prepared.endsWith("/tmptrack.igc"));
  EXPECT_FALSE(prepared.startsWith(QDir::tempPath() + "/tmptrack"));  // a private folder
  const QString output = dir.filePath("flight.gpx");
  platform::ScopedMessageBox box;
  ASSERT_TRUE(ConvertWithGPSBabel(prepared, output, "igc", "gpx"));
  const QByteArray gpx = Read(output);
  EXPECT_TRUE(gpx.contains("GNSSALTTRK"));
  const qsizetype bothCopies = gpx.count("<trkpt");
  EXPECT_GT(bothCopies, 100);

  // The track filter keeps the GPS copy only, so the two copies are not joined.
  ASSERT_TRUE(FilterGpsBabelTracks(output, 0, 0));
  const QByteArray filtered = Read(output);
  EXPECT_FALSE(filtered.contains("PRESALTTRK"));
  EXPECT_EQ(filtered.count("<trkpt") * 2, bothCopies);
}

TEST(GpsBabel, FailuresSayWhy) {
  QTemporaryDir dir;
  const QString input = dir.filePath("in.trk");
  Write(input, "whatever");
  struct Case {
    const char* inputFormat;
    const char* expected;
  };
  for (Case c : {Case{"compegps", "no format \"compegps\""},
                 Case{"gpx", "Error converting file"}}) {
    platform::ScopedMessageBox box;
    EXPECT_FALSE(ConvertWithGPSBabel(input, dir.filePath("out.gpx"), c.inputFormat, "gpx"));
    ASSERT_EQ(box->Messages().size(), 1);
    EXPECT_TRUE(box->Messages()[0].text.contains(c.expected)) << box->Messages()[0].text.toStdString();
    EXPECT_TRUE(box->Messages()[0].text.startsWith("Error converting file " + input + " to gpx format"));
  }
  EXPECT_TRUE(GpsBabelHasFormat("ozi"));
  EXPECT_FALSE(GpsBabelHasFormat("mapsource"));
}

TEST(GpsBabel, CommandLinesOfTheDeviceCalls) {
  EXPECT_EQ(GpsBabelTrackFilterArguments("/t/a b.gpx", 2500, 600).join(' '),
            QString("-i gpx -f /t/a b.gpx -x track,pack,sdistance=2.50k,split=600s -o gpx -F /t/a b.gpx"));
  EXPECT_EQ(GpsBabelTrackFilterArguments("f.gpx", 0, 0).join(' '),
            QString("-i gpx -f f.gpx -x track,pack -o gpx -F f.gpx"));
  EXPECT_EQ(GpsBabelDeviceReadArguments("Garmin", 9600, "usb:", "/t/o.gpx", false).join(' '),
            QString("-t -D5 -i garmin -f usb: -o gpx -F /t/o.gpx"));
  // Waypoints are read with -w, tracks with -t.
  EXPECT_EQ(GpsBabelDeviceReadArguments("Magellan", 4800, "/dev/ttyS2", "o.gpx", true).join(' '),
            QString("-w -D5 -i magellan,baud=4800 -f /dev/ttyS2 -o gpx -F o.gpx"));
  EXPECT_EQ(GpsBabelDeviceWriteArguments("w.gpx", 9600, "/dev/ttyUSB1").join(' '),
            QString("-i gpx -f w.gpx -o magellan,baud=9600 -F /dev/ttyUSB1"));
}

TEST(GpsBabel, IgcCleaning) {
  struct Case {
    const char* name;
    QByteArray in, out;
  };
  const Case cases[] = {
      {"an A record is added, only A H(date) B I G stay, commas cut",
       "HFDTE150308,extra\r\nLXXX comment\r\nB1000004600000N00700000EA0100001000\r\nG123\r\n",
       "AXXX This file does not contain A record\r\nHFDTE150308\r\nB1000004600000N00700000EA0100001000\r\nG123\r\n"},
      {"empty and repeated lines go, other H records go",
       "AXYZ\n\nHFPLTPILOT:Me\nHFDTEDATE:150308,01\nB100000a\nB100000a\nB100001b,\n",
       "AXYZ\r\nHFDTEDATE:150308\r\nB100000a\r\nB100001b\r\n"},
      {"a fix out of order replaces the spike before it",
       "AX\nB100000a\nB100500b\nB100010c\n", "AX\r\nB100000a\r\nB100010c\r\n"},
      {"a fix a little earlier than both before it is dropped",
       "AX\nB100000a\nB100100b\nB095930c\n", "AX\r\nB100000a\r\nB100100b\r\n"},
      {"a fix much earlier is kept", "AX\nB100000a\nB101000b\nB095000c\n",
       "AX\r\nB100000a\r\nB101000b\r\nB095000c\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareIgcText(c.in), c.out) << c.name;
}

// A GPSBabel that lists its formats and then hangs: the run is ended by the user's Cancel or by
// the time-out, and the message says which.
TEST(GpsBabel, AHangingRunIsEndedByCancelOrTimeOutAndSaysWhich) {
  QTemporaryDir dir;
  const QString fake = dir.filePath("gpsbabel");
  Write(fake,
        "#!/bin/sh\n"
        "if [ \"$1\" = \"-^2\" ]; then\n"
        "  printf 'file\\trw----\\tgpx\\tGPX\\nfile\\trw----\\tigc\\tIGC\\nfile\\trw----\\tozi\\tOzi\\n'\n"
        "  exit 0\n"
        "fi\n"
        "exec sleep 60\n");
  QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray previous = qgetenv("ODYSSA_GPSBABEL");
  qputenv("ODYSSA_GPSBABEL", fake.toLocal8Bit());
  const QString input = dir.filePath("in.gpx");
  Write(input, kGpx);

  class TCancelling : public IProgress {
   public:
    void Start(const QString&, int) override {}
    void Position(int) override {}
    void Finish() override {}
    bool AllowCancel(bool allow) override {
      offered = offered || allow;
      return true;
    }
    bool Cancelled() override { return offered; }
    bool offered = false;
  } cancelling;
  struct Case {
    IProgress* progress;
    int timeoutMs;
    const char* says;
  };
  for (Case c : {Case{&cancelling, 0, "GPSBabel was cancelled."},
                 Case{&NoProgress(), 300, "GPSBabel did not finish within 0.3 seconds and was "
                                          "stopped."}}) {
    SCOPED_TRACE(c.says);
    SetGpsBabelTimeout(c.timeoutMs);
    platform::ScopedMessageBox box;
    const QString output = dir.filePath("out.gpx");
    EXPECT_FALSE(ConvertWithGPSBabel(input, output, "gpx", "gpx", *c.progress));
    ASSERT_EQ(box->Messages().size(), 1);
    EXPECT_EQ(box->Messages()[0].text,
              "Error converting file " + input + " to gpx format\n" + c.says);
    EXPECT_FALSE(QFile::exists(output));
  }
  EXPECT_TRUE(cancelling.offered);
  SetGpsBabelTimeout(0);
  qputenv("ODYSSA_GPSBABEL", previous);
}
