#include "devtool/ui/ListModel.h"

#include "devtool/airspace/AirspaceCommands.h"
#include "devtool/commands/ListRows.h"
#include "devtool/services/PilotList.h"
#include "devtool/ui/UiText.h"

void ListModel::Refill() {
  beginResetModel();
  fView = fSession.view;
  fUtm = fSession.utm;
  const TrackLog& log = CurrentTrackLog();
  fPressure = log.description.pressureAltitude;
  switch (fView) {
    case ViewMode::TrackLog:
      fRows = static_cast<int>(log.points.size());
      break;
    case ViewMode::Waypoints:
      fRows = static_cast<int>(fSession.waypoints.size());
      break;
    case ViewMode::Airspaces:
      fRows = static_cast<int>(fSession.airspaces.size());
      break;
    case ViewMode::Pilots:
      fRows = static_cast<int>(CurrentPilotList().size());
      break;
    default:
      fRows = 0;
      break;
  }
  fCachedRow = -1;
  endResetModel();
}

int ListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : fRows;
}

int ListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(ListColumns(fView, fUtm).size());
}

const std::vector<std::string>& ListModel::Row(int row) const {
  if (row != fCachedRow) {
    fCachedRow = row;
    if (fView == ViewMode::TrackLog)
      fCached = TrackLogRow(CurrentTrackLog().points, row, fPressure, fUtm);
    else if (fView == ViewMode::Airspaces)
      fCached = AirspaceRow(fSession.airspaces[static_cast<std::size_t>(row)]);
    else if (fView == ViewMode::Pilots)
      fCached = PilotRow(CurrentPilotList()[static_cast<std::size_t>(row)]);
    else
      fCached = WaypointRow(fSession.waypoints[static_cast<std::size_t>(row)], fUtm);
  }
  return fCached;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= fRows) return {};
  if (fView == ViewMode::TrackLog &&
      index.row() >= static_cast<int>(CurrentTrackLog().points.size()))
    return {};
  if (fView == ViewMode::Waypoints && index.row() >= static_cast<int>(fSession.waypoints.size()))
    return {};
  if (fView == ViewMode::Airspaces && index.row() >= static_cast<int>(fSession.airspaces.size()))
    return {};
  if (fView == ViewMode::Pilots && index.row() >= static_cast<int>(CurrentPilotList().size()))
    return {};
  const std::vector<std::string>& row = Row(index.row());
  return index.column() < static_cast<int>(row.size()) ? Shown(row[index.column()]) : QVariant();
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  }
  const std::vector<ListColumn> columns = ListColumns(fView, fUtm);
  if (section < 0 || section >= static_cast<int>(columns.size())) return {};
  if (role == Qt::DisplayRole) return T(columns[section].header);
  return {};
}
