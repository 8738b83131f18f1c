#include "album/ui/StatisticsPage.h"

#include "album/logbook/LogBookDef.h"
#include "album/stats/StatisticsGrid.h"
#include "album/ui/PageHost.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/StatisticsChart.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const TTableDef* RecordTable(IPageHost& host) {
  TLogBookDef* book = host.LogBook();
  return book && book->tables.Count() > 0 ? &book->tables[0] : nullptr;
}

}  // namespace

TStatisticsPage::TStatisticsPage(IPageHost& host, QMenu* menu, QObject* parent)
    : QObject(parent), fHost(host) {
  TProjectPages& pages = host.ProjectPages();
  Page = new QSplitter(Qt::Vertical, &pages);
  Page->setObjectName(QStringLiteral("StatisticsPage"));
  auto* top = new QWidget(Page);
  auto* layout = new QVBoxLayout(top);
  layout->setContentsMargins(0, 0, 0, 0);
  StatTypes = new QComboBox(top);
  StatTypes->setObjectName(QStringLiteral("StatTypes"));
  StatGrid = new QTreeWidget(top);
  StatGrid->setObjectName(QStringLiteral("StatGrid"));
  StatGrid->setRootIsDecorated(false);
  StatGrid->setUniformRowHeights(true);
  StatGrid->setAlternatingRowColors(true);
  StatGrid->setSortingEnabled(false);
  StatGrid->header()->setStretchLastSection(false);
  layout->addWidget(StatTypes);
  layout->addWidget(StatGrid);
  StatChart = new QChartView(Page);
  StatChart->setObjectName(QStringLiteral("StatChart"));
  StatChart->setRenderHint(QPainter::Antialiasing);  // shows the chart it made itself until computed
  Page->addWidget(top);
  Page->addWidget(StatChart);
  Page->setStretchFactor(0, 2);
  Page->setStretchFactor(1, 3);
  pages.addTab(Page, QString());

  RefreshStatisticsAction = NewMainAction(parent, "RefreshStatisticsAction", "Refresh Statistics");
  connect(RefreshStatisticsAction, &QAction::triggered, this, &TStatisticsPage::Refresh);
  if (menu) menu->addAction(RefreshStatisticsAction);
  // Records change on other pages: the statistics are computed again when the page is shown.
  connect(&pages, &QTabWidget::currentChanged, this, [this](int index) {
    if (fHost.ProjectPages().widget(index) == Page) Compute();
  });
  connect(StatTypes, &QComboBox::currentIndexChanged, this, [this] {
    if (!fFilling) Compute();
  });
  // The captions come with the window's translation (Retranslate).
}

void TStatisticsPage::Retranslate() {
  TProjectPages& pages = fHost.ProjectPages();
  pages.setTabText(pages.indexOf(Page), MainText("PagesMain.Statistics", "Statistics"));
  RefreshStatisticsAction->setText(MainText("RefreshStatistics", "Refresh Statistics"));
  Refresh();  // the definitions' captions follow the logbook's translation
}

void TStatisticsPage::Clear() {
  fResult = TStatistics{};
  StatGrid->clear();
  StatGrid->setColumnCount(1);
  StatGrid->setHeaderLabels({QString()});
  QChart* old = StatChart->chart();
  StatChart->setChart(new QChart);
  delete old;
  StatChart->setVisible(false);
}

void TStatisticsPage::Refresh() {
  const TTableDef* table = RecordTable(fHost);
  const QString chosen = StatTypes->currentData().toString();
  fFilling = true;
  StatTypes->clear();
  if (table)
    for (const TTableStatisticItem& item : table->Statistics)
      StatTypes->addItem(item.Caption.isEmpty() ? item.Name : item.Caption, item.Name);
  const int index = StatTypes->findData(chosen);
  StatTypes->setCurrentIndex(index >= 0 ? index : (StatTypes->count() > 0 ? 0 : -1));
  fFilling = false;
  Compute();
}

void TStatisticsPage::Compute() {
  Clear();
  TLogBookDef* book = fHost.LogBook();
  const int index = StatTypes->currentIndex();
  if (!book || book->tables.Count() == 0 || index < 0 ||
      index >= book->tables[0].Statistics.Count())
    return;
  TTableDef& table = book->tables[0];
  TTableStatisticItem& item = table.Statistics[index];
  TWaitCursor wait;
  fResult = ComputeStatistics(table, item);

  const TStatGrid grid =
      item.ShowRecords ? BuildStatRecordsGrid(table, fResult) : BuildStatGrid(table, fResult);
  StatGrid->setColumnCount(int(grid.headers.size()));
  StatGrid->setHeaderLabels(grid.headers);
  for (int c = 0; c < grid.headers.size(); ++c) StatGrid->setColumnHidden(c, !grid.visible[std::size_t(c)]);
  const int keyColumns = item.ShowRecords ? 1 : item.GroupByFields.Count();
  for (const TStatGridLine& line : grid.lines) {
    auto* row = new QTreeWidgetItem(StatGrid, line.texts);
    for (int c = keyColumns; c < line.texts.size(); ++c)
      row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    if (line.group < 0 && !item.ShowRecords) {
      QFont font = row->font(0);
      font.setBold(true);
      for (int c = 0; c < line.texts.size(); ++c) row->setFont(c, font);
    }
  }
  StatGrid->header()->resizeSections(QHeaderView::ResizeToContents);

  const TStatChartData chart = BuildStatChart(table, fResult);
  if (!chart.series.empty()) {
    QChart* old = StatChart->chart();
    StatChart->setChart(NewStatisticsChart(chart, item.Caption));
    delete old;
    StatChart->setVisible(true);
  }
}
