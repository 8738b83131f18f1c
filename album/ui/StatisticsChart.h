#pragma once
// The chart of a statistics result: bars (with a gradient and their values), pies (one per
// calculation, side by side, with their values) or lines, one series per visible calculation
// named by its caption, over the groups in grid order.

#include "album/stats/StatisticsGrid.h"

class QChart;

// A new chart (owned by the caller); without series when the result draws none.
QChart* NewStatisticsChart(const TStatChartData& data, const QString& title);
