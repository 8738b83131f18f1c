// The values of the record editor: times and durations as held in rows, what a record takes
// over from its track, picture lists, and the fields linked to "ground_handling".

#include "album/common/DateTime.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/project/RecordValues.h"
#include "album/track/GpsTrack.h"
#include "tests/album/track/TrackTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// A track of the given duration [s]: a climb of 300 m from 1000 m, then down to 1100 m,
// 5 km to the north.
std::unique_ptr<TGpsTrack> TrackOf(quint32 seconds) {
  auto track = std::make_unique<TGpsTrack>();
  const quint32 start = 1717236000;
  tracktest::AddFix(*track, 46.0, 7.0, 1000, start);
  tracktest::AddFix(*track, 46.02, 7.0, 1300, start + seconds / 2);
  tracktest::AddFix(*track, 46.045, 7.0, 1100, start + seconds);
  track->CalculateValues();
  track->CalculateProperties();
  return track;
}

std::map<QString, TCellValue> TakeOver(const TGpsTrack& track, bool air, const TOptions& o) {
  std::map<QString, TCellValue> out;
  for (const auto& [name, value] : TrackTakeOverValues(track, air, o))
    out[name] = value;
  return out;
}

}  // namespace

TEST(RecordValues, DurationsRoundTheirMinutesAndKeepHoursPastADay) {
  const struct {
    quint32 seconds;
    int value;
  } cases[] = {
      {1 * 3600 + 29 * 60 + 31, 130},  // more than 30 s rounds up
      {1 * 3600 + 29 * 60 + 30, 129},
      {59 * 60 + 45, 100},         // 59:45 rounds up to a whole hour
      {25 * 3600 + 5 * 60, 2505},  // a day and more keeps its hours
      {49 * 3600, 4900},
      {0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(TrackDurationValue(*TrackOf(c.seconds)), c.value);
  }
}

TEST(RecordValues, HeldTimesSplitAndJoin) {
  EXPECT_EQ(ShortTimeValue(9, 5), 905);
  EXPECT_EQ(LongTimeValue(2, 3, 4), 20304);
  const TDurationParts s = SplitShortTime(2505);
  EXPECT_EQ(s.hours, 25);
  EXPECT_EQ(s.minutes, 5);
  const TDurationParts l = SplitLongTime(20304);
  EXPECT_EQ(l.days, 2);
  EXPECT_EQ(l.hours, 3);
  EXPECT_EQ(l.minutes, 4);
  EXPECT_EQ(SplitLongTime(-5).days, 0);
}

TEST(RecordValues, TakeOverGivesLengthsAndAltitudesInTheProjectsUnits) {
  TLocalizationItems translations;
  TOptions options(translations);
  auto track = TrackOf(3600 + 29 * 60 + 31);

  // Air project without a route: length 0; metres and kilometres.
  options.DistanceUnits = duKM;
  options.AltitudeUnits = auM;
  auto v = TakeOver(*track, true, options);
  EXPECT_EQ(std::get<double>(v["length"]), 0.0);
  EXPECT_EQ(std::get<int>(v["duration"]), 130);
  EXPECT_EQ(std::get<int>(v["best_duration"]), 130);
  EXPECT_EQ(std::get<int>(v["total_duration"]), 130);
  EXPECT_DOUBLE_EQ(std::get<double>(v["altitude_max"]),
                   std::round((track->MaxHeight - track->MinHeight) * 100) / 100);
  EXPECT_DOUBLE_EQ(std::get<double>(v["altitude_above_start"]),
                   std::round(track->AboveStart * 100) / 100);
  EXPECT_DOUBLE_EQ(std::get<double>(v["altitude_absolute_max"]),
                   std::round(track->MaxHeight * 100) / 100);
  EXPECT_GT(track->MaxHeight, 1250);
  EXPECT_EQ(std::get<TDateValue>(v["date"]).Date, track->Points[0].datetime);

  // Ground project: the distance along the track, in miles and feet, two decimals.
  options.DistanceUnits = duMI;
  options.AltitudeUnits = auFT;
  v = TakeOver(*track, false, options);
  const double miles = options.FromBase(utDistance, track->ProjectedDistance);
  EXPECT_DOUBLE_EQ(std::get<double>(v["length"]), std::round(miles * 100) / 100);
  EXPECT_DOUBLE_EQ(std::get<double>(v["altitude_absolute_max"]),
                   std::round(options.FromBase(utAltitude, track->MaxHeight) * 100) / 100);

  // A measured route gives its distance, air or ground.
  track->Route = std::make_unique<TGpsTrack>();
  track->Route->RouteInfo = {rtOD, 12345.678};
  options.DistanceUnits = duKM;
  EXPECT_DOUBLE_EQ(std::get<double>(TakeOver(*track, true, options)["length"]), 12.35);
}

TEST(RecordValues, PictureListsNameTheProjectsOwnPicturesByFileName) {
  QTemporaryDir project;
  QDir(project.path()).mkpath("Pictures");
  EXPECT_EQ(PictureListEntries("  a.jpg;;b c.jpg; ; /x/d.jpg;  "),
            QStringList({"a.jpg", "b c.jpg", "/x/d.jpg"}));
  const QString own = project.filePath("Pictures/a.jpg");
  EXPECT_TRUE(IsProjectPicture(own, project.path()));
  EXPECT_FALSE(IsProjectPicture(project.filePath("a.jpg"), project.path()));
  EXPECT_FALSE(IsProjectPicture("/elsewhere/a.jpg", project.path()));
  EXPECT_EQ(PictureListValue({own, "/elsewhere/b.jpg"}, project.path()), "a.jpg;/elsewhere/b.jpg;");
  EXPECT_EQ(PictureListValue({}, project.path()), "");
}

TEST(RecordValues, GroundHandlingSwitchesSixFieldsAndFillsTwo) {
  EXPECT_EQ(GroundHandlingDependents(), QStringList({"type", "mountains", "best_duration",
                                                     "launch_method", "trackname", "length"}));
  EXPECT_EQ(GroundHandlingFilled(), QStringList({"launch_method", "type"}));
}
