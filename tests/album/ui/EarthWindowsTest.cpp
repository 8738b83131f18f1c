/*
 * Tests the legend strip and the Google Earth replay window with Google Test. Each test builds
 * synthetic flights with Flight, hands them to the widget, drives it through its actions, tabs,
 * play button and StartReplay, and checks tree rows, saved screenshots, the KML file, the link
 * document and the player state. A scripted message box records prompts and messages instead of
 * showing them. OpenUrl is swapped for a lambda, so nothing outside the process is opened. Any
 * modal dialog needs a WhenModal handler registered before the action that opens it. One test
 * writes the port into the shared settings store and removes it at the end.
 */
#include "album/earth/ReplayServer.h"
#include "album/logbook/TrackFiles.h"
#include "album/track/GpsTrackList.h"
#include "album/ui/GePlayerWindow.h"
#include "album/ui/LegendFrame.h"
#include "album/ui/TrackSetupDialog.h"
#include "platform/ScriptedMessageBox.h"
#include "platform/SettingsStore.h"
#include "tests/album/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <pugixml.hpp>

#include <cmath>
#include <memory>

namespace {

// A flight of seconds fixes: climbing, then gliding down.
std::unique_ptr<TGpsTrack> Flight(const QString& name, quint32 start, int seconds) {
  // Builds seconds + 1 fixes, one per second from start. Latitude steps 1e-4 degrees per fix and
  // longitude wavers by up to 1e-3 degrees. Altitude uses integer halving: for 600 seconds it
  // climbs from 800 to 1697 at fix 299, is 1700 at fix 300, and falls back to 800 at fix 600.
  auto track = std::make_unique<TGpsTrack>();
  track->Name = name;
  for (int i = 0; i <= seconds; ++i) {
    auto p = std::make_unique<TGpsPoint>();
    p->latitude = 46.5 + i * 1e-4;
    p->longitude = 7.5 + 1e-3 * std::sin(i / 20.0);
    p->altitude = float(i < seconds / 2 ? 800 + 3 * i : 800 + 3 * (seconds - i));
    p->time = start + quint32(i);
    p->datetime = UnixToDateTime(p->time);
    track->Points.Add(std::move(p));
  }
  // Both calculations run after the last point is added, so they cover the whole flight.
  track->CalculateValues();
  track->CalculateProperties();
  return track;
}

QRgb PixelAtShare(const QImage& image, double share) {
  // Maps a share of the value range to a column 6 pixels from the left, spread over width minus 13
  // pixels, and samples row 10. For the 360-pixel frame, 0.0 gives column 6, 0.45 gives 162 and
  // 1.0 gives 353.
  const int x = 6 + int(share * (image.width() - 13));
  return image.pixel(x, 10);
}

}  // namespace

TEST(LegendFrame, DrawsTheGradientAndTheBandForEachValue) {
  TGpsTrackList tracks;
  tracks.Add(Flight("a", 1700000000, 600));
  tracks.CalculateProperties();
  const struct {
    TLegendType type;
    const char* name;
  } types[] = {
      {ltGpsAlt, "legend-altitude"}, {ltTrackSpeed, "legend-speed"}, {ltVario, "legend-climb"}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.name);
    TLegendFrame frame;
    frame.resize(360, 44);
    frame.SetLegendType(t.type);
    frame.Refresh(tracks);
    // An empty value range would leave no room between ValueAt(0.4) and ValueAt(0.5), so the
    // colour checks stop here.
    ASSERT_LT(frame.Legend().MinValue, frame.Legend().MaxValue);
    // The band covers 40% to 50% of the range, so the sample at 0.45 must fall inside it and be
    // painted red.
    frame.Legend().BandLow = frame.Legend().ValueAt(0.4);
    frame.Legend().BandHigh = frame.Legend().ValueAt(0.5);
    const QImage image = frame.grab().toImage();
    ASSERT_TRUE(image.save(ScreenshotPath(t.name)));
    EXPECT_EQ(PixelAtShare(image, 0.45), qRgb(255, 0, 0));   // inside the band
    EXPECT_EQ(PixelAtShare(image, 1.0), qRgb(255, 0, 255));  // top value: magenta
    // The bottom colour is checked only for altitude and speed.
    if (t.type != ltVario) {
      EXPECT_EQ(PixelAtShare(image, 0.0), qRgb(0, 3, 255));
    }
  }
}

TEST(GePlayerWindow, TabsShowReplayAndReportWhatCannotBeDone) {
  platform::ScopedMessageBox box;
  TGpsTrackList tracks;
  tracks.Add(Flight("2024_06_01__10_00", 1717236000, 900));
  tracks.Add(Flight("2024_06_01__11_00", 1717239600, 600));
  tracks.CalculateProperties();
  // The third argument is the model shown in column 3 of every row without a registry entry.
  TGePlayerWindow window(tracks, nullptr, QStringLiteral("paraglider"));
  QList<QUrl> opened;
  window.OpenUrl = [&](const QUrl& url) {
    opened << url;
    return true;
  };
  window.resize(460, 360);
  window.show();
  ASSERT_EQ(window.SetupTree()->topLevelItemCount(), 2);
  EXPECT_EQ(window.SetupTree()->topLevelItem(1)->text(1), "2024_06_01__11_00");
  EXPECT_EQ(window.SetupTree()->topLevelItem(1)->text(3), "paraglider");

  // Generated tracks join the list, bounded in number.
  box->AnswerPrompt(QStringLiteral("3"));
  window.GenerateTracksAction()->trigger();
  ASSERT_EQ(box->Prompts().size(), 1);
  EXPECT_EQ(box->Prompts()[0].prompt, "How many tracks to generate?");
  // Two flights plus three generated tracks give five rows; the last one is labelled g3.
  EXPECT_EQ(window.SetupTree()->topLevelItemCount(), 5);
  EXPECT_EQ(window.SetupTree()->topLevelItem(4)->text(2), "g3");
  // Clearing the box lets the later message counts start from zero.
  box->Clear();

  const char* names[] = {"player-view", "player-animate", "player-setup"};
  for (int i = 0; i < 3; ++i) {
    window.Tabs()->setCurrentIndex(i);
    ASSERT_TRUE(window.grab().save(ScreenshotPath(names[i])));
  }

  // View: a well-formed document in the temporary folder.
  const QString file = window.PrepareTracksKMLFile();
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.toUtf8().constData()));
  EXPECT_EQ(doc.select_nodes("/kml/Document/Folder").size(), 2u);

  // A port another program holds: the message names it and nothing starts.
  QTcpServer holder;
  // Port 0 lets the system pick a free port; holder keeps that port bound, so the replay server
  // cannot take it.
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  EXPECT_FALSE(window.StartReplay(holder.serverPort()));
  ASSERT_EQ(box->Messages().size(), 1);
  EXPECT_TRUE(box->Messages()[0].text.contains(QString::number(holder.serverPort())));
  // A failed start must not open the link document.
  EXPECT_TRUE(opened.isEmpty());

  // A free port: the link document is opened, pointing at the server.
  ASSERT_TRUE(window.StartReplay(0));
  ASSERT_EQ(opened.size(), 1);
  QFile link(opened[0].toLocalFile());
  ASSERT_TRUE(link.open(QIODevice::ReadOnly));
  EXPECT_TRUE(link.readAll().contains(
      QStringLiteral("http://127.0.0.1:%1/kml.php").arg(window.Player().Port).toUtf8()));
  // The player counts the generated tracks too, and MinTime is the first fix of the earliest
  // flight.
  EXPECT_EQ(window.Player().Count(), 5);
  EXPECT_EQ(window.Player().MinTime, 1717236000u);

  // Closed before Google Earth asked anything: the window goes at once.
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.Player().WinState, gewsClosed);
}

TEST(GePlayerWindow, NoTrackToAnimateGivesAMessage) {
  platform::ScopedMessageBox box;
  TGpsTrackList tracks;
  // Every time is zeroed, and the second track has no points, so no track can be animated.
  auto untimed = Flight("untimed", 1, 30);
  for (TGpsPoint& p : untimed->Points)
    p.time = 0;
  tracks.Add(std::move(untimed));
  tracks.Add(std::make_unique<TGpsTrack>());
  TGePlayerWindow window(tracks, nullptr, QString());
  bool opened = false;
  window.OpenUrl = [&](const QUrl&) { return opened = true; };
  EXPECT_FALSE(window.StartReplay(0));
  ASSERT_EQ(box->Messages().size(), 1);
  EXPECT_TRUE(box->Messages()[0].text.contains("times"));
  EXPECT_FALSE(opened);
}

TEST(GePlayerWindow, TrackSetupGivesARegisteredTrackItsLabelAndModel) {
  platform::ScopedMessageBox box;
  TGpsTrackList tracks;
  tracks.Add(Flight("2024_06_01__10_00", 1717236000, 300));
  // The registry entry matches the first track's name plus .gpx; walk has no entry.
  tracks.Add(Flight("walk", 1717239600, 300));  // not registered
  TTrackFiles registry;
  registry.AddTrack("2024_06_01__10_00.gpx", 0, "Anna", "Glider", 2024, 6, 7.5, 46.5, rtNone, 0);
  QTemporaryDir models;
  // Only the .dae files should be offered, without their extension; readme.txt must not appear.
  for (const char* f : {"glider.dae", "Balloon.dae", "readme.txt"}) {
    QFile file(models.filePath(f));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  TGePlayerWindow window(tracks, &registry, QStringLiteral("para-default"));
  // The trailing slash is added here because the window appends file names to this path.
  window.Player().ModelsPath = models.path() + '/';
  int changes = 0;
  // Only registered tracks reach this callback. The second dialog below leaves changes at 1.
  window.TrackLookChanged = [&](const QString& file, const QString& label, const QString& model) {
    EXPECT_TRUE(registry.SetLook(file, label, model));
    ++changes;
  };
  window.show();

  // Tool bar and pop-up menu hold both commands.
  EXPECT_TRUE(window.SetupTree()->actions().contains(window.SetupTrackAction()));
  EXPECT_TRUE(window.SetupTree()->actions().contains(window.GenerateTracksAction()));
  EXPECT_TRUE(window.SetupTrackAction()->isEnabled());
  QTreeWidgetItem* first = window.SetupTree()->topLevelItem(0);
  EXPECT_EQ(first->text(2), "Anna");
  EXPECT_EQ(first->text(3), "Glider");

  QStringList offered;
  QString selected;
  bool stayedOnTop = true;
  // The handler is registered before the trigger because the dialog runs modally inside it.
  WhenModal([&](QDialog& d) {
    auto& dialog = static_cast<TTrackSetupDlg&>(d);
    EXPECT_EQ(dialog.windowTitle(), "Track Setup");
    for (int i = 0; i < dialog.ModelList()->count(); ++i)
      offered << dialog.ModelList()->itemText(i);
    selected = dialog.ModelList()->currentText();
    // Reads the window's stay-on-top flag while the dialog is open; it is expected to be cleared
    // then and set again afterwards.
    stayedOnTop = window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    dialog.resize(320, 140);
    EXPECT_TRUE(dialog.grab().save(ScreenshotPath("track-setup")));
    // The padding spaces are trimmed, so the registry stores Bea.
    dialog.LabelEdit()->setText("  Bea  ");
    dialog.ModelList()->setCurrentIndex(int(offered.indexOf("Balloon")));
    dialog.accept();
  });
  window.SetupTrackAction()->trigger();
  EXPECT_EQ(offered, QStringList({"", "Balloon", "glider"}));
  // The registered model Glider preselects the file glider.
  EXPECT_EQ(selected, "glider");  // letter case ignored
  EXPECT_FALSE(stayedOnTop);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(registry[0].TrackLabel, "Bea");
  EXPECT_EQ(registry[0].TrackModel, "Balloon");
  EXPECT_EQ(changes, 1);
  first = window.SetupTree()->topLevelItem(0);
  EXPECT_EQ(first->text(2), "Bea");
  EXPECT_EQ(first->text(3), "Balloon");

  // An unregistered track keeps its new look in the window only; the empty model entry means
  // the project's default.
  window.SetupTree()->setCurrentItem(window.SetupTree()->topLevelItem(1));
  WhenModal([&](QDialog& d) {
    auto& dialog = static_cast<TTrackSetupDlg&>(d);
    dialog.LabelEdit()->setText("Carl");
    // Index 0 is the empty entry, which falls back to the window's default model.
    dialog.ModelList()->setCurrentIndex(0);
    dialog.accept();
  });
  window.SetupTrackAction()->trigger();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(window.SetupTree()->topLevelItem(1)->text(2), "Carl");
  EXPECT_EQ(window.SetupTree()->topLevelItem(1)->text(3), "para-default");

  // The replay uses the looks chosen.
  window.OpenUrl = [](const QUrl&) { return true; };
  // The looks chosen above must reach the player's tracks in list order.
  ASSERT_TRUE(window.StartReplay(0));
  ASSERT_EQ(window.Player().Count(), 2);
  EXPECT_EQ(window.Player().Track(0).label, "Bea");
  EXPECT_EQ(window.Player().Track(0).model, "Balloon");
  EXPECT_EQ(window.Player().Track(1).label, "Carl");
  EXPECT_EQ(window.Player().Track(1).model, "para-default");
  window.close();
}

TEST(GePlayerWindow, SetupCommandsNeedATrackAndPlayUsesThePortSetting) {
  platform::ScopedMessageBox box;
  {
    // With no track loaded, both setup commands start disabled.
    TGpsTrackList none;
    TGePlayerWindow window(none, nullptr, QString());
    EXPECT_FALSE(window.SetupTrackAction()->isEnabled());
    EXPECT_FALSE(window.GenerateTracksAction()->isEnabled());
  }
  TGpsTrackList tracks;
  tracks.Add(Flight("a", 1717236000, 120));
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  {
    // The store is written and synced in its own scope, so the value is saved before the window is
    // built.
    platform::SettingsStore s(QStringLiteral("Odyssa"), QStringLiteral("LastUsedValues"));
    s.SetInt(QStringLiteral("GESetup_Port"), holder.serverPort());
    s.Sync();
  }
  TGePlayerWindow window(tracks, nullptr, QString());
  bool opened = false;
  window.OpenUrl = [&](const QUrl&) { return opened = true; };
  // The play button takes its port from GESetup_Port; the port is held, so a message naming it is
  // expected and the player is not initialised.
  window.PlayButton()->click();
  ASSERT_EQ(box->Messages().size(), 1);
  EXPECT_TRUE(box->Messages()[0].text.contains(QString::number(holder.serverPort())))
      << box->Messages()[0].text.toStdString();
  EXPECT_FALSE(opened);
  EXPECT_EQ(window.Player().PlayState, gestNotInited);
  // The setting is removed so later runs do not inherit the held port.
  platform::SettingsStore(QStringLiteral("Odyssa"), QStringLiteral("LastUsedValues"))
      .Remove(QStringLiteral("GESetup_Port"));
}
