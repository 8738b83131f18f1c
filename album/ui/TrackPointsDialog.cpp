#include "album/ui/TrackPointsDialog.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/TrackPointEdits.h"
#include "album/track/GpsTrack.h"
#include "album/ui/PageHost.h"
#include "platform/MessageBox.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHeaderView>
#include <QItemSelection>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString TP(const char* item, const char* text) {
  return Tr(QStringLiteral("TrackPoints"), QLatin1String(item), QString::fromUtf8(text));
}

}  // namespace

// The rows of the table: one per point of the track, read when shown.
class TTrackPointsModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetTrack(const TGpsTrack* track) {
    beginResetModel();
    fTrack = track;
    endResetModel();
  }
  // Points or phases changed.
  void Reread() { SetTrack(fTrack); }
  void Recolour() {
    if (rowCount() > 0)
      Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
  }
  void Retranslate() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || !fTrack ? 0 : fTrack->Points.Count();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : trackpoints::ColumnCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!fTrack || !index.isValid() || index.row() >= fTrack->Points.Count()) return {};
    const TGpsPoint& p = fTrack->Points[index.row()];
    switch (role) {
      case Qt::DisplayRole:
        return trackpoints::PointCells(p, index.row(), Options(), QLocale())[index.column()];
      case Qt::TextAlignmentRole:
        return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                   : int(Qt::AlignRight | Qt::AlignVCenter);
      case Qt::BackgroundRole:
        if (const auto c = trackpoints::PhaseColor(p.ptType))
          return QColor((*c)[0], (*c)[1], (*c)[2]);
        return {};
      case Qt::ForegroundRole:
        if (trackpoints::PhaseColor(p.ptType)) return QColor(Qt::black);
        return {};
      default:
        return {};
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= trackpoints::ColumnCount)
      return QAbstractTableModel::headerData(section, orientation, role);
    const trackpoints::TPointColumn& c = trackpoints::PointColumns()[std::size_t(section)];
    return TP(c.item, c.text);
  }

 private:
  const TGpsTrack* fTrack = nullptr;
};

TTrackPoints::TTrackPoints(IPageHost& host, QWidget* parent)
    : QDialog(parent, Qt::Tool), fHost(host) {
  setObjectName(QStringLiteral("TrackPoints"));
  setModal(false);
  resize(820, 520);
  auto newAction = [this](const char* name, const char* caption) {
    auto* a = new QAction(QLatin1String(caption), this);
    a->setObjectName(QLatin1String(name));
    return a;
  };
  DetectPointsAction = newAction("DetectPointsAction", "Detect Points");
  SetStartPointAction = newAction("SetStartPointAction", "Set as Start Point");
  ShowStopPointsAction = newAction("ShowStopPointsAction", "Select stop points");
  ShowStopPointsAction->setToolTip(QStringLiteral("Find points where you have no movement"));
  SplitAction = newAction("SplitAction", "Split track");
  DeleteAction = newAction("DeleteAction", "Delete Point");
  connect(DetectPointsAction, &QAction::triggered, this, &TTrackPoints::DetectPointsCommand);
  connect(SetStartPointAction, &QAction::triggered, this, &TTrackPoints::SetStartPointCommand);
  connect(ShowStopPointsAction, &QAction::triggered, this, &TTrackPoints::ShowStopPointsCommand);
  connect(SplitAction, &QAction::triggered, this, &TTrackPoints::SplitCommand);
  connect(DeleteAction, &QAction::triggered, this, &TTrackPoints::DeleteCommand);
  const QList<QAction*> actions{DetectPointsAction, SetStartPointAction, ShowStopPointsAction,
                                SplitAction, DeleteAction};

  auto* bar = new QMenuBar(this);
  ActionsMenu = bar->addMenu(QStringLiteral("Actions"));
  ActionsMenu->menuAction()->setObjectName(QStringLiteral("ActionsMenuAction"));
  ActionsMenu->addActions(actions);

  fModel = new TTrackPointsModel(this);
  Points = new QTableView(this);
  Points->setObjectName(QStringLiteral("Waypoints"));
  Points->setModel(fModel);
  Points->setSelectionBehavior(QAbstractItemView::SelectRows);
  Points->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Points->verticalHeader()->hide();
  Points->verticalHeader()->setDefaultSectionSize(Points->fontMetrics().height() + 4);
  Points->horizontalHeader()->setStretchLastSection(true);
  Points->setWordWrap(false);
  Points->setContextMenuPolicy(Qt::ActionsContextMenu);
  Points->addActions(actions);
  connect(Points->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TTrackPoints::SelectionChanged);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setMenuBar(bar);
  layout->addWidget(Points);
  Translate();
  UpdateActions();
}

TTrackPoints::~TTrackPoints() {
  // The table and its model go with the children, after this dialog: no call back.
  Points->selectionModel()->disconnect(this);
}

void TTrackPoints::Translate() {
  const QString mainCaption =
      Tr(QStringLiteral("Main"), QStringLiteral("MainCaption"), QStringLiteral("Odyssa"));
  setWindowTitle(Tr(QStringLiteral("TrackPoints"), QStringLiteral("Caption"), mainCaption) +
                 QLatin1Char(' ') + fTrackName);
  LocalizationItems().TranslateActionsW(
      QStringLiteral("TrackPoints"),
      {DetectPointsAction, SetStartPointAction, SplitAction, DeleteAction});
  ShowStopPointsAction->setText(TP("ShowStopPoints", "&Show stop points"));
  ActionsMenu->setTitle(TP("Actions", "Actions"));
  fModel->Retranslate();
}

void TTrackPoints::SetTrack(TGpsTrack* track, const QString& trackName) {
  fTrack = track;
  fTrackName = trackName;
  fModel->SetTrack(track);
  Points->resizeColumnsToContents();
  Translate();
  UpdateActions();
}

void TTrackPoints::DropTrack() {
  fTrack = nullptr;
  fModel->SetTrack(nullptr);
  hide();
}

void TTrackPoints::UpdateActions() {
  const bool selected = fTrack && Points->selectionModel()->hasSelection();
  DetectPointsAction->setEnabled(fTrack);
  ShowStopPointsAction->setEnabled(fTrack);
  SetStartPointAction->setEnabled(selected);
  SplitAction->setEnabled(selected);
  DeleteAction->setEnabled(selected);
}

std::vector<int> TTrackPoints::SelectedPoints() const {
  std::vector<int> points;
  for (const QItemSelectionRange& r : Points->selectionModel()->selection())
    for (int row = r.top(); row <= r.bottom(); ++row)
      points.push_back(row);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

void TTrackPoints::SelectPoints(const std::vector<int>& points) {
  // Runs of neighbours become one range: a track may have tens of thousands of stop points.
  QItemSelection selection;
  const int last = fModel->columnCount() - 1;
  for (std::size_t i = 0; i < points.size();) {
    std::size_t j = i;
    while (j + 1 < points.size() && points[j + 1] == points[j] + 1)
      ++j;
    selection.select(fModel->index(points[i], 0), fModel->index(points[j], last));
    i = j + 1;
  }
  Points->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (!points.empty()) {
    Points->selectionModel()->setCurrentIndex(fModel->index(points.front(), 0),
                                              QItemSelectionModel::NoUpdate);
    Points->scrollTo(fModel->index(points.front(), 0));
  }
}

void TTrackPoints::SelectionChanged() {
  UpdateActions();
  if (!fTrack) return;
  const std::vector<int> points = SelectedPoints();
  Q_EMIT PointSelected(fTrack, points.empty() ? -1 : points.front());
}

void TTrackPoints::DetectPointsCommand() {
  TLogBookDef* book = fHost.LogBook();
  if (!fTrack || !book) return;
  trackpoints::DetectPoints(*book, *fTrack, fHost.AirProject());
  fModel->Recolour();
  Q_EMIT PhasesChanged(fTrack);
}

void TTrackPoints::SetStartPointCommand() {
  TLogBookDef* book = fHost.LogBook();
  const std::vector<int> points = SelectedPoints();
  if (!fTrack || !book || points.empty()) return;
  trackpoints::SetStartPoint(*book, *fTrack, points.front(), fHost.AirProject());
  fModel->Recolour();
  Q_EMIT PhasesChanged(fTrack);
}

void TTrackPoints::ShowStopPointsCommand() {
  if (!fTrack) return;
  const std::vector<int> stops = trackpoints::StopPoints(*fTrack);
  SelectPoints(stops);
  if (stops.empty())
    platform::AppMessageBox().ShowMessage(TP("NoStopPointsFound", "No stop points found."),
                                          platform::MsgIcon::Information, platform::mbOK);
}

void TTrackPoints::SplitCommand() {
  TLogBookDef* book = fHost.LogBook();
  const std::vector<int> points = SelectedPoints();
  if (!fTrack || !book || points.empty()) return;
  platform::IMessageBox& box = platform::AppMessageBox();
  const int k = points.front();
  if (k == 0) {
    // All points would move and the track being split would be saved without any.
    box.ShowMessage(TP("SplitAtFirstPoint",
                       "A track cannot be split at its first point: the track would be left "
                       "without points."),
                    platform::MsgIcon::Warning, platform::mbOK);
    return;
  }
  const QString folder = fHost.TrackFolder();
  const std::optional<QString> name =
      box.Prompt(MainText("NewTrack", "New Track"), MainText("NewTrackName", "New track name:"),
                 trackpoints::ProposeSplitName(*book, folder, fTrack->Name));
  if (!name) return;
  switch (trackpoints::CheckSplit(*fTrack, k, *name)) {
    case trackpoints::TSplitCheck::Ok:
      break;
    case trackpoints::TSplitCheck::InvalidName:
      box.ShowMessage(MainText("InvalidTrackName",
                               "A track name must not be empty, \".\" or \"..\", nor contain "
                               "\"/\" or \"\\\"."),
                      platform::MsgIcon::Error, platform::mbOK);
      return;
    case trackpoints::TSplitCheck::SameTrack:
      // Its moved points would be written over by what is left of it.
      box.ShowMessage(
          TP("SplitSameName", "The new track must have another name than the track being split."),
          platform::MsgIcon::Error, platform::mbOK);
      return;
    case trackpoints::TSplitCheck::NoPoint:
    case trackpoints::TSplitCheck::FirstPoint:
      return;
  }
  if (trackpoints::SplitTargetExists(*book, folder, *name) &&
      box.ShowMessage(FillIn(MainText("TrackIsAlreadyExists",
                                      "Track \"%s\" is already exists. Whould you like to "
                                      "override it ?"),
                             {*name}),
                      platform::MsgIcon::Warning,
                      platform::mbYes | platform::mbNo) != platform::mbYes)
    return;
  QString error;
  const std::optional<QString> made =
      trackpoints::SplitTrack(*book, folder, *fTrack, k, *name, &error);
  if (!made) {
    box.ShowMessage(error, platform::MsgIcon::Error, platform::mbOK);
    return;
  }
  fModel->Reread();
  fHost.SaveLogBook();
  UpdateActions();
  Q_EMIT TrackSplit(fTrack, *made);
}

void TTrackPoints::DeleteCommand() {
  TLogBookDef* book = fHost.LogBook();
  const std::vector<int> points = SelectedPoints();
  if (!fTrack || !book || points.empty() || fModel->rowCount() <= 1) return;
  platform::IMessageBox& box = platform::AppMessageBox();
  if (box.ShowMessage(TP("DeletePointsConfirm",
                         "Are you sure you want to delete selected point(s) ? This operation is "
                         "not undoable."),
                      platform::MsgIcon::Confirmation,
                      platform::mbYes | platform::mbNo) != platform::mbYes)
    return;
  QString error;
  const bool saved = trackpoints::DeletePoints(*book, fHost.TrackFolder(), *fTrack, points, &error);
  fModel->Reread();
  if (!saved) {
    box.ShowMessage(error, platform::MsgIcon::Error, platform::mbOK);
    return;
  }
  fHost.SaveLogBook();
  UpdateActions();
  Q_EMIT PointsDeleted(fTrack);
}
