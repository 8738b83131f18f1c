#pragma once
// The main window's list: the current track log or the waypoint list of a session, in the
// columns of its view mode, rows built when they are shown.

#include "devtool/commands/DriverSession.h"

#include <QAbstractTableModel>

class ListModel final : public QAbstractTableModel {
 public:
  explicit ListModel(const DriverSession& session, QObject* parent = nullptr)
      : QAbstractTableModel(parent), fSession(session) {}

  // Takes the session's view mode, UTM choice and data afresh.
  void Refill();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const std::vector<std::string>& Row(int row) const;

  const DriverSession& fSession;
  ViewMode fView = ViewMode::TrackLog;
  bool fUtm = false;
  bool fPressure = false;
  int fRows = 0;
  mutable int fCachedRow = -1;
  mutable std::vector<std::string> fCached;
};
