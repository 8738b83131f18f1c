#pragma once
// The statistics page of the main window: the list of the record table's statistics
// definitions (StatTypes), and for the one chosen its grid (StatGrid) with the total line, or
// the records that hold the extremes, and its chart. Choosing a definition, and every refresh
// of the views, computes it again.

#include "album/stats/Statistics.h"

#include <QObject>

class IPageHost;
class QAction;
class QChartView;
class QComboBox;
class QMenu;
class QSplitter;
class QTreeWidget;

class TStatisticsPage : public QObject {
  Q_OBJECT
 public:
  // Adds the page to the host's pages and "Refresh Statistics" to menu.
  TStatisticsPage(IPageHost& host, QMenu* menu, QObject* parent);

  // Lists the definitions of the open logbook (keeping the chosen one by name) and computes.
  void Refresh();
  // Computes the chosen definition and shows it.
  void Compute();
  void Retranslate();

  // The last result; its item is null when nothing was computed.
  const TStatistics& Result() const { return fResult; }

  QSplitter* Page;
  QComboBox* StatTypes;
  QTreeWidget* StatGrid;
  QChartView* StatChart;
  QAction* RefreshStatisticsAction;

 private:
  void Clear();

  IPageHost& fHost;
  TStatistics fResult;
  bool fFilling = false;
};
