#include "album/ui/StatisticsChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

#include <algorithm>

namespace {

// The background of value marks: a pale yellow.
const QColor kMarkColor(0xFF, 0xEE, 0xAA);

QString ValueText(double v) { return QString::number(v, 'g', 4); }

void AddAxes(QChart* chart, const TStatChartData& data, double maxValue) {
  auto* categories = new QBarCategoryAxis(chart);
  categories->append(data.categories);
  chart->addAxis(categories, Qt::AlignBottom);
  auto* values = new QValueAxis(chart);
  values->setRange(0, maxValue > 0 ? maxValue * 1.1 : 1);
  values->setLabelFormat(QStringLiteral("%.4g"));
  chart->addAxis(values, Qt::AlignLeft);
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(categories);
    s->attachAxis(values);
  }
}

}  // namespace

QChart* NewStatisticsChart(const TStatChartData& data, const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->setAnimationOptions(QChart::NoAnimation);
  if (data.series.empty() || data.categories.isEmpty()) return chart;
  double maxValue = 0;
  for (const TStatSeries& s : data.series)
    for (double v : s.values) maxValue = std::max(maxValue, v);

  switch (data.type) {
    case ctBar: {
      auto* bars = new QBarSeries(chart);
      for (const TStatSeries& s : data.series) {
        auto* set = new QBarSet(s.caption, bars);
        for (double v : s.values) set->append(v);
        bars->append(set);
      }
      chart->addSeries(bars);
      // A gradient over each bar colour, from light to full.
      for (QBarSet* set : bars->barSets()) {
        const QColor colour = set->color();
        QLinearGradient gradient(0, 0, 1, 0);
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, colour.lighter(150));
        gradient.setColorAt(1, colour);
        set->setBrush(gradient);
        set->setLabelColor(Qt::black);
      }
      bars->setLabelsVisible(true);
      bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
      bars->setLabelsFormat(QStringLiteral("@value"));
      bars->setLabelsPrecision(4);
      AddAxes(chart, data, maxValue);
      break;
    }
    case ctPie: {
      const int count = int(data.series.size());
      for (int i = 0; i < count; ++i) {
        const TStatSeries& s = data.series[std::size_t(i)];
        auto* pie = new QPieSeries(chart);
        pie->setName(s.caption);
        for (int c = 0; c < data.categories.size() && std::size_t(c) < s.values.size(); ++c) {
          if (s.values[std::size_t(c)] <= 0) continue;
          const QString value = ValueText(s.values[std::size_t(c)]);
          QPieSlice* slice = pie->append(
              data.categories[c].isEmpty() ? value : data.categories[c] + QStringLiteral(": ") + value,
              s.values[std::size_t(c)]);
          slice->setLabelVisible(true);
          slice->setLabelBrush(QBrush(Qt::black));
        }
        pie->setPieSize(0.8 / count);
        pie->setHorizontalPosition((i + 0.5) / count);
        chart->addSeries(pie);
      }
      // The pies stand left to right in the order of their captions under the title.
      QStringList captions;
      for (const TStatSeries& s : data.series) captions << s.caption;
      chart->setTitle(title + QStringLiteral(":  ") + captions.join(QStringLiteral("   |   ")));
      chart->legend()->setVisible(false);
      break;
    }
    case ctChart: {
      for (const TStatSeries& s : data.series) {
        auto* line = new QLineSeries(chart);
        line->setName(s.caption);
        for (std::size_t c = 0; c < s.values.size(); ++c) line->append(double(c), s.values[c]);
        line->setPointsVisible(true);
        line->setPointLabelsVisible(true);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        line->setPointLabelsColor(Qt::black);
        chart->addSeries(line);
      }
      AddAxes(chart, data, maxValue);
      break;
    }
  }
  chart->setBackgroundBrush(QBrush(Qt::white));
  chart->setPlotAreaBackgroundBrush(QBrush(kMarkColor.lighter(115)));
  chart->setPlotAreaBackgroundVisible(true);
  return chart;
}
