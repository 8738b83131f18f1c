#include "devtool/analysis/FixDistances.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/core/Semicircles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// A wandering flight of count fixes about 46 N 7 E that now and then comes back near where it
// was, so that close pairs lie far apart in the track.
TrackPoints Wandering(int count) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  TrackPoints points;
  double lat = 46, lon = 7;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && i % 97 == 0) {
      const TrackPointRecord& back = points[static_cast<std::size_t>(i / 3)];
      lat = SemicirclesToDegrees(back.latitude) + 0.0005 * unit(random);
      lon = SemicirclesToDegrees(back.longitude) + 0.0005 * unit(random);
    } else {
      lat += 0.002 * unit(random);
      lon += 0.003 * unit(random);
    }
    TrackPointRecord p;
    p.latitude = DegreesToSemicircles(lat);
    p.longitude = DegreesToSemicircles(lon);
    points.push_back(p);
  }
  return points;
}

TEST(ClosingPairs, FindsTheLeastDistanceBelowTheLimitOrSaysThereIsNone) {
  const TrackPoints points = Wandering(700);
  const SphereBounds sphere(points);
  const ClosingPairs closings(sphere);
  PairDistances distances(points);
  const int last = static_cast<int>(points.size()) - 1;
  // Start ranges and finish ranges across runs of 16 and of 256, and single fixes.
  const int ranges[][4] = {{0, 40, 300, last},  {0, 0, last, last},   {250, 270, 271, 520},
                           {17, 255, 256, 257}, {100, 400, 401, 699}, {0, 350, 351, last}};
  for (const auto& r : ranges) {
    double least = std::numeric_limits<double>::infinity();
    for (int s = r[0]; s <= r[1]; ++s)
      for (int f = r[2]; f <= r[3]; ++f)
        least = std::min(least, EllipsoidDistance(points[s], points[f]));
    // Above the least, at it (nothing lies below), and a limit that rules everything out.
    for (double limit : {std::numeric_limits<double>::infinity(), least + 1, least, least / 2}) {
      SCOPED_TRACE(testing::Message()
                   << r[0] << ".." << r[1] << " to " << r[2] << ".." << r[3] << " below " << limit);
      double found = limit;
      int start = -1, finish = -1;
      const bool any = closings.Least(distances, r[0], r[1], r[2], r[3], found, start, finish);
      ASSERT_EQ(any, least < limit);
      if (!any) {
        EXPECT_EQ(found, limit);
        continue;
      }
      EXPECT_EQ(found, least);
      EXPECT_GE(start, r[0]);
      EXPECT_LE(start, r[1]);
      EXPECT_GE(finish, r[2]);
      EXPECT_LE(finish, r[3]);
      EXPECT_EQ(EllipsoidDistance(points[start], points[finish]), least);
    }
  }
}

}  // namespace
