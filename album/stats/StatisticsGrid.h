#pragma once
// What the statistics page shows of a result: the grid (one column per grouping level and per
// calculation, one line per group sorted by the first column, the total line last), the lines
// of the records view, and the series of the chart.

#include "album/stats/Statistics.h"

#include <QStringList>

#include <vector>

// A calculation's cell as the grid shows it: short and long times as hours and minutes
// "hh:mm" (minutes rounded), averages their running average, other numbers with up to two
// decimals.
QString StatCellText(const TTableDef& table, const TTableStatisticCalculation& c,
                     const TStatCell& cell);
// A group key as text (years as numbers, months "yyyy-mm", values as the record list shows
// their text).
QString StatKeyText(const TStatKey& key);

struct TStatGridLine {
  QStringList texts;  // one per column
  int group = -1;     // index into SValues; -1 for the total line
};

struct TStatGrid {
  QStringList headers;        // level captions, then calculation captions
  std::vector<bool> visible;  // per column: calculations with Visible false are hidden
  std::vector<TStatGridLine> lines;
};

// The grid of a result; the total line (with ShowTotal) is captioned with the translation of
// "Stat.TOTAL" (module "Main", "TOTAL") and ":" and holds the totals of sums and counts only.
TStatGrid BuildStatGrid(const TTableDef& table, const TStatistics& stats);

// The records view (ShowRecords): caption, value, and the date and location of the record,
// headed by those fields' captions.
TStatGrid BuildStatRecordsGrid(const TTableDef& table, const TStatistics& stats);

struct TStatSeries {
  QString caption;
  std::vector<double> values;  // one per category; times in hours [h]
};

struct TStatChartData {
  TChartType type = ctChart;
  QStringList categories;  // the groups' key texts, in grid order
  std::vector<TStatSeries> series;  // one per visible calculation
};

// The chart of a result with DrawChart (and without ShowRecords); no series otherwise.
TStatChartData BuildStatChart(const TTableDef& table, const TStatistics& stats);
