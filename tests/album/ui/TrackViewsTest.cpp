// Looking into a track as a user does: the demo project's longest flight in the elevation chart,
// the cursor read out and handed to the map, a stretch marked by dragging and its properties,
// zoom, the stretch kept while another track is shown; then the points dialog: its selection
// in the chart, a split refused at the first point, points deleted, the track split, and both
// parts found in the track list and on disk after a restart.
// With ODYSSA_SCREENSHOTS=<folder> the chart in each series and the points dialog are written
// there as PNG.

#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/ElevationChart.h"
#include "album/project/ProjectSettings.h"
#include "album/project/TrackProps.h"
#include "album/track/GpsTrack.h"
#include "album/ui/ElevationChartFrame.h"
#include "album/ui/MainWindow.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/TrackPointsDialog.h"
#include "album/ui/TracksPage.h"
#include "platform/AppFolders.h"
#include "platform/ScriptedMessageBox.h"
#include "tests/album/ui/UiTestSupport.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

void Shot(QWidget& widget, const QString& name) {
  const QByteArray folder = qgetenv("ODYSSA_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QApplication::processEvents();  // the chart lays out its axes for the new values
  QDir().mkpath(QString::fromLocal8Bit(folder));
  widget.grab().save(QString::fromLocal8Bit(folder) + '/' + name, "PNG");
}

void Mouse(TElevationChartFrame& chart, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  QWidget* viewport = chart.View()->viewport();
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

QString PropRow(TMainForm& form, const QString& caption) {
  for (QTreeWidgetItemIterator it(form.Pages->TrackProps); *it; ++it)
    if ((*it)->text(0) == caption) return (*it)->text(1);
  return "<none>";
}

QString Field(TElevationChartFrame& chart, const char* name) {
  return chart.findChild<QLineEdit*>(name)->text();
}

TEST(TrackViews, ChartAndPointsDialogOnTheLongestDemoFlight) {
  DemoWindow demo;
  TMainForm& form = demo.form;
  platform::ScopedMessageBox& box = demo.box;
  const TLanguageFiles& files = demo.files;
  ASSERT_TRUE(form.Project().IsOpen());

  // The longest flight of the demo: the registered track with the greatest length.
  const TTrackFiles& registry = form.Project().LogBook()->Tracks;
  int longest = 0;
  for (int i = 1; i < registry.Count(); ++i)
    if (registry[i].Length > registry[longest].Length) longest = i;
  const QString name = registry[longest].FileName.chopped(4);
  form.Pages->setCurrentIndex(1);
  form.Pages->SelectTrackItem(form.Pages->FindTrackItem(name));
  TGpsTrack* track = form.Tracks().MapTrack();
  ASSERT_TRUE(track);
  const int count = track->Points.Count();
  ASSERT_GT(count, 1000);
  TElevationChartFrame& chart = *form.Tracks().ElevationChart();
  QApplication::processEvents();
  ASSERT_EQ(chart.Track(), track);
  EXPECT_EQ(chart.Code(), ecAltitude);
  EXPECT_LT(chart.SeriesPointCount(), count);  // thinned to the plot's width
  EXPECT_GT(chart.SeriesPointCount(), 200);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(RouteLabels(*track).size(), std::size_t(track->Route->Points.Count()));

  // What the map is told.
  std::vector<std::pair<TGpsTrack*, int>> highlighted;
  std::vector<std::pair<TGpsTrack*, int>> marked;
  QObject::connect(&form.Tracks(), &TTracksPage::PointHighlighted,
                   [&](TGpsTrack* t, int i) { highlighted.emplace_back(t, i); });
  QObject::connect(&form.Tracks(), &TTracksPage::StretchMarked,
                   [&](TGpsTrack* t, int first, int) { marked.emplace_back(t, first); });

  // The cursor over a point reads it out and highlights it on the map.
  const QPointF at = chart.PointPosition(count / 3);
  Mouse(chart, QEvent::MouseMove, at, Qt::NoButton);
  const int under = chart.CursorPoint();
  EXPECT_NEAR(under, count / 3, 3);
  const TCursorReadout readout = CursorReadout(*track, under, Options());
  EXPECT_EQ(Field(chart, "ElevationTime"), readout.time);
  EXPECT_EQ(Field(chart, "ElevationAltitude"), readout.altitude);
  EXPECT_EQ(Field(chart, "ElevationSpeed"), readout.speed);
  ASSERT_FALSE(highlighted.empty());
  EXPECT_EQ(highlighted.back().first, track);
  EXPECT_EQ(highlighted.back().second, under);
  // Right of the last point: no point, the fields empty, the highlight gone.
  const QPointF last = chart.PointPosition(count - 1);
  Mouse(chart, QEvent::MouseMove, last + QPointF(3, 0), Qt::NoButton);
  EXPECT_EQ(chart.CursorPoint(), -1);
  EXPECT_TRUE(Field(chart, "ElevationTime").isEmpty());
  EXPECT_EQ(highlighted.back().second, -1);

  // Drag from right to left over a stretch: the map is told, the property view shows it.
  const int a = count / 4, b = count / 2;
  const QPointF pa = chart.PointPosition(a), pb = chart.PointPosition(b);
  Mouse(chart, QEvent::MouseButtonPress, pb, Qt::LeftButton);
  Mouse(chart, QEvent::MouseMove, (pa + pb) / 2, Qt::LeftButton);
  Mouse(chart, QEvent::MouseMove, pa, Qt::LeftButton);
  Mouse(chart, QEvent::MouseButtonRelease, pa, Qt::NoButton);
  const int lo = std::min(chart.Marking().StartPoint(), chart.Marking().EndPoint());
  const int hi = std::max(chart.Marking().StartPoint(), chart.Marking().EndPoint());
  EXPECT_NEAR(lo, a, 3);
  EXPECT_NEAR(hi, b, 3);
  ASSERT_FALSE(marked.empty());
  EXPECT_EQ(marked.back().first, track);
  EXPECT_TRUE(track->Points[lo + 1].ElevationMarked);
  EXPECT_FALSE(track->Points[lo].ElevationMarked);
  EXPECT_FALSE(track->Points[hi].ElevationMarked);
  const QString duration = Tr("Main", "TrackProps.DateTime.Duration", "Duration");
  EXPECT_EQ(PropRow(form, duration),
            FormatDuration(track->Points[hi].datetime - track->Points[lo].datetime));
  for (const TElevationChoice& c : ElevationChoices()) {
    chart.SetCode(c.code);
    EXPECT_EQ(chart.CursorPoint(), -1);  // a new series starts without a cursor
    chart.SetCursorPoint(2 * count / 3);
    Shot(chart, QStringLiteral("chart-%1.png").arg(int(c.code)));
  }
  chart.SetCode(ecAltitude);

  // Zoom in by eighths and back out to the whole flight.
  const double span = chart.AxisMax() - chart.AxisMin();
  chart.ZoomIn();
  EXPECT_LT(chart.AxisMax() - chart.AxisMin(), span * 0.85);
  EXPECT_GT(chart.AxisMax() - chart.AxisMin(), span * 0.7);
  for (int i = 0; i < 3; ++i)
    chart.ZoomOut();
  EXPECT_NEAR(chart.AxisMax() - chart.AxisMin(), span, span * 1e-6);

  // Another track and back: the stretch is still marked.
  const QString other = registry[longest == 0 ? 1 : 0].FileName.chopped(4);
  form.Pages->SelectTrackItem(form.Pages->FindTrackItem(other));
  EXPECT_NE(chart.Track(), track);
  EXPECT_FALSE(chart.Marking().Marked());
  // There a drag out past the plot's left edge ends at the first point.
  QApplication::processEvents();
  const QPointF middle = chart.PointPosition(chart.Track()->Points.Count() / 2);
  const QPointF outside(1, middle.y());
  Mouse(chart, QEvent::MouseButtonPress, middle, Qt::LeftButton);
  Mouse(chart, QEvent::MouseMove, outside, Qt::LeftButton);
  Mouse(chart, QEvent::MouseButtonRelease, outside, Qt::NoButton);
  EXPECT_EQ(chart.Marking().EndPoint(), 0);
  EXPECT_EQ(chart.CursorPoint(), -1);  // no readout left of the plot
  form.Pages->SelectTrackItem(form.Pages->FindTrackItem(name));
  ASSERT_EQ(chart.Track(), track);
  EXPECT_EQ(std::min(chart.Marking().StartPoint(), chart.Marking().EndPoint()), lo);
  EXPECT_EQ(std::max(chart.Marking().StartPoint(), chart.Marking().EndPoint()), hi);
  Shot(form, "tracks-chart.png");

  // The points dialog: every point, the selection marked in the chart and on the map.
  ASSERT_TRUE(form.Tracks().ShowTrackPointsAction->isEnabled());
  form.Tracks().ShowTrackPointsAction->trigger();
  TTrackPoints* dialog = form.Tracks().TrackPointsDialog();
  ASSERT_TRUE(dialog && dialog->isVisible());
  EXPECT_EQ(dialog->Points->model()->rowCount(), count);
  EXPECT_TRUE(dialog->windowTitle().endsWith(name));
  EXPECT_FALSE(dialog->SplitAction->isEnabled());
  dialog->SelectPoints({0});  // point 0 is a point like any other
  EXPECT_EQ(chart.CursorPoint(), 0);
  EXPECT_EQ(highlighted.back().second, 0);
  EXPECT_TRUE(dialog->SplitAction->isEnabled());
  box->Answer(platform::mbOK);
  dialog->SplitCommand();  // refused at the first point
  ASSERT_EQ(box->Texts().size(), 1);
  EXPECT_EQ(box->Prompts().size(), 0);
  EXPECT_EQ(track->Points.Count(), count);

  dialog->SelectPoints({1, 2, 3});
  EXPECT_EQ(chart.CursorPoint(), 1);
  box->Answer(platform::mbYes);
  dialog->DeleteCommand();
  ASSERT_EQ(track->Points.Count(), count - 3);
  EXPECT_EQ(dialog->Points->model()->rowCount(), count - 3);

  // Split at two thirds under the proposed name.
  const int k = 2 * (count - 3) / 3;
  dialog->SelectPoints({k, k + 5});
  Shot(*dialog, "track-points.png");
  box->AnswerPrompt(std::nullopt);  // cancelled: nothing happens
  dialog->SplitCommand();
  EXPECT_EQ(track->Points.Count(), count - 3);
  const QString proposed = box->Prompts().last().defaultText;
  EXPECT_EQ(proposed, name + "(2)");
  box->AnswerPrompt(proposed);
  dialog->SplitCommand();
  EXPECT_EQ(track->Points.Count(), k);
  EXPECT_EQ(dialog->Points->model()->rowCount(), k);
  EXPECT_TRUE(form.Pages->FindTrackItem(name));
  EXPECT_TRUE(form.Pages->FindTrackItem(proposed));
  EXPECT_EQ(box->Unanswered(), 0);
  const QString trackFolder = form.Project().ProjectName() + "/GPS Tracks/";
  EXPECT_TRUE(QFileInfo::exists(trackFolder + proposed + ".gpx"));
  ASSERT_TRUE(form.close());

  // Restart: both parts are listed and load with their points.
  TMainForm next(files);
  next.InitTexts();
  next.InitOnStart(false);
  ASSERT_TRUE(next.Project().IsOpen());
  next.Pages->setCurrentIndex(1);
  for (const QString& part : {name, proposed}) {
    ASSERT_TRUE(next.Pages->FindTrackItem(part)) << part.toStdString();
    next.Pages->SelectTrackItem(next.Pages->FindTrackItem(part));
    ASSERT_TRUE(next.Tracks().MapTrack());
    EXPECT_EQ(next.Tracks().MapTrack()->Points.Count(), part == name ? k : count - 3 - k);
    EXPECT_EQ(next.Tracks().ElevationChart()->Track(), next.Tracks().MapTrack());
  }
}

}  // namespace
