/*
 * Tests the small album frames: the measure-units lists and how Apply writes them back, coordinate
 * validation and change tracking in the coordinates frame, and the progress window used through
 * IProgress. A scripted message box counts validation messages instead of showing them.
 */
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/track/WayPoints.h"
#include "album/ui/CoordsFrame.h"
#include "album/ui/MeasureUnitsFrame.h"
#include "album/ui/ProgressWindow.h"
#include "platform/ScriptedMessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSpinBox>
#include <gtest/gtest.h>

TEST(MeasureUnitsFrame, ShowsTheUnitsAndAppliesTheChoice) {
  TLocalizationItems translations;
  translations.Add("MeasureUnits", "Speed", "Geschwindigkeit:");
  translations.Add("MeasureUnits", "knots", "kn");
  TOptions options(translations);
  options.SpeedUnits = suKT;
  options.AltitudeUnits = auFT;

  // The frame's captions come from the process-wide table.
  LocalizationItems().Clear();
  LocalizationItems().Add("MeasureUnits", "Speed", "Geschwindigkeit:");
  TmeasureUnitsSetup frame;
  frame.Init(options);
  LocalizationItems().Clear();

  const QList<QComboBox*> lists = frame.findChildren<QComboBox*>();
  // The four lists are, in order, distance, speed, altitude and vario, holding 4, 4, 3 and 4
  // units. The speed item kn comes from the options' own translations.
  ASSERT_EQ(lists.size(), 4);
  EXPECT_EQ(lists[0]->count(), 4);
  EXPECT_EQ(lists[1]->count(), 4);
  EXPECT_EQ(lists[2]->count(), 3);
  EXPECT_EQ(lists[3]->count(), 4);
  EXPECT_EQ(lists[1]->itemText(3), QString("kn"));
  EXPECT_EQ(lists[2]->itemText(1), QString("m"));
  EXPECT_EQ(frame.SUnits(), suKT);
  EXPECT_EQ(frame.AUnits(), auFT);
  EXPECT_EQ(frame.title(), QString("Measure Units:"));
  QStringList labels;
  for (QLabel* l : frame.findChildren<QLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains("Geschwindigkeit:"));
  EXPECT_TRUE(labels.contains("Vario Units:"));

  // The index is set from the enum value, so each list's order must match its enum.
  lists[0]->setCurrentIndex(duFT);
  lists[3]->setCurrentIndex(vuMpM);
  // Apply copies every list, and speed stays knots because it was left untouched.
  frame.Apply(options);
  EXPECT_EQ(options.DistanceUnits, duFT);
  EXPECT_EQ(options.SpeedUnits, suKT);
  EXPECT_EQ(options.VarioUnits, vuMpM);
}

TEST(CoordsFrame, ChecksValuesLongitudeFirst) {
  struct Case {
    const char* lat;
    const char* lon;
    bool allowEmpty;
    bool ok;
    int messages;
  };
  // Longitude is checked first, and each failing check shows one message. In the last case the
  // latitude is bad, but the empty longitude is allowed, so the latitude is never read and the
  // check passes.
  const Case cases[] = {
      {"45.5", "7.25", false, true, 0},
      {"45.5", "x", false, false, 1},     // latitude not read after a bad longitude
      {"x", "7.25", false, false, 1},
      {"", "", true, true, 0},
      {"45.5", "", true, true, 0},        // empty longitude allowed: latitude not read
      {"", "7.25", true, true, 0},
      {"", "", false, false, 1},
      {"x", "", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << " / " << c.lon << " empty " << c.allowEmpty);
    platform::ScopedMessageBox box;
    TfrmCoords frame;
    frame.AllowEmpty = c.allowEmpty;
    frame.LatitudeEdit()->setText(c.lat);
    frame.LongitudeEdit()->setText(c.lon);
    EXPECT_EQ(frame.CheckValues(), c.ok);
    EXPECT_EQ(box->Messages().size(), c.messages);
  }
}

TEST(CoordsFrame, SettingAPositionIsNoChangeButTypingIs) {
  TfrmCoords frame;
  int calls = 0;
  frame.OnChange = [&] { ++calls; };
  // SetPosition writes six decimals and counts as no change, so OnChange is not called.
  frame.SetPosition(-33.5, 151.25, 58);
  EXPECT_EQ(frame.LatitudeEdit()->text(), QString("-33.500000"));
  EXPECT_EQ(frame.LongitudeEdit()->text(), QString("151.250000"));
  EXPECT_EQ(frame.GetAlt(), 58);
  EXPECT_FALSE(frame.Changed());
  EXPECT_EQ(calls, 0);
  EXPECT_DOUBLE_EQ(frame.GetLat(), -33.5);

  TGpsWayPoint wp;
  frame.FillWP(wp);
  EXPECT_DOUBLE_EQ(wp.latitude, -33.5);
  EXPECT_DOUBLE_EQ(wp.longitude, 151.25);
  EXPECT_EQ(wp.altitude, 58.0f);
  // An altitude of 99.6 is rounded to 100 when shown.
  wp.altitude = 99.6f;
  frame.SetWP(wp);
  EXPECT_EQ(frame.GetAlt(), 100);
  EXPECT_FALSE(frame.Changed());

  // Each edit made through the controls calls OnChange, giving two calls. The text 33 30 S means
  // 33 degrees 30 minutes south and reads back as -33.5.
  frame.ElevationEdit()->setValue(120);
  frame.LatitudeEdit()->setText("33 30 S");
  EXPECT_TRUE(frame.Changed());
  EXPECT_EQ(calls, 2);
  EXPECT_DOUBLE_EQ(frame.GetLat(), -33.5);
  EXPECT_EQ(frame.ElevationEdit()->maximum(), 100000);
}

TEST(ProgressWindow, FollowsTheReportedProgress) {
  TProgressWindow progress;
  // The window is driven through the interface, the same way loading code reports to it.
  IProgress& report = progress;
  report.Start("Loading track...", 1000);
  EXPECT_EQ(progress.Dialog()->labelText(), QString("Loading track..."));
  EXPECT_EQ(progress.Dialog()->maximum(), 1000);
  report.Position(201);
  EXPECT_EQ(progress.Dialog()->value(), 201);
  report.Finish();
  EXPECT_FALSE(progress.Dialog()->isVisible());
}
