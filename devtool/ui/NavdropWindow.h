#pragma once
// Navdrop's main window: the product and status lines, the list in its view modes, the device
// buttons and the menus. The commands' logic lives in devtool/commands; this window shows their
// results, hands device completions to its thread and keeps the busy rule.

#include "devtool/commands/ConvertFiles.h"
#include "devtool/commands/DriverSession.h"
#include "devtool/commands/Graphs.h"
#include "devtool/commands/TrackTrim.h"
#include "devtool/core/TransferContext.h"
#include "devtool/ui/ChooserDialogs.h"
#include "devtool/ui/CompetitionDialogs.h"
#include "devtool/ui/DriverDialogs.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class ListModel;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

class NavdropWindow final : public QMainWindow {
 public:
  // What a transfer's thread waits on while the window asks the user to choose flights.
  struct ChooserWait;
  explicit NavdropWindow(QWidget* parent = nullptr);
  ~NavdropWindow() override;

  // Dialogs used by the file commands and the flight split (tests script them); null restores
  // the window's own.
  void SetDialogs(IDriverDialogs* dialogs);
  void SetSplitChooser(ISplitLogChooser* chooser);
  IDriverDialogs& Dialogs() const { return *fDialogs; }

  DriverSession& Session() { return fSession; }
  // The status and product lines, which also pass a transfer's notifications to the host.
  ITransferContext* Lines() const { return fLines.get(); }
  // The flight split's chooser of the window.
  ISplitLogChooser& SplitChooser() const { return *fSplit; }
  // The action of a command, by object name ("read40029", "openLog", "saveLogAs", ...).
  QAction* Action(const char* name) const;
  QString StatusLine() const;
  QString ProductLine() const;
  QTableView* List() const { return fList; }
  // The selected rows of the list, ascending.
  std::vector<int> SelectedRows() const;
  void SelectRows(int first, int last);
  // Shows the session's view mode and data in the list.
  void Refill();
  // The open graph or track view, if any.
  QWidget* GraphView() const { return fGraph; }
  QWidget* TrackView() const { return fTrackView; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  QWidget* BuildCentral();
  QAction* AddAction(QMenu* menu, const char* name, const char* text, auto handler,
                     const QKeySequence& shortcut = {});
  void UpdateTitle();
  void SetStatus(const QString& text);

  // Device commands.
  void ReadTrackLog(int type, int parameter);
  void ReadWaypoints(const WaypointCommand& command);
  void WriteWaypoints(const WaypointCommand& command);
  // The completion of a waypoint upload: the status line, and in competition mode the unit
  // noted in the selected pilot's record.
  CompletionCallback WaypointsWritten();
  void Abort();

  // File commands.
  void OpenLog();
  void SaveLogAs();
  void SaveIgc();
  void VerifyIgc();
  void FlightStatistics();
  void ValidateOnline();
  void CompetitionMode();
  void OpenWaypoints();
  void SaveWaypoints();
  void DumpDebugData();
  void SaveAnimation();
  void ConvertMany(ConvertDirection direction);

  // Track trim and the CSV columns.
  void TrimTrackCommand();
  void UndoTrimCommand();
  void SetupTrim();
  void CsvParameters();

  // View and tools.
  void ChangeView(ViewMode view);
  bool Selection(const char* caption, TrackPoints& points);
  void ShowGraph(GraphKind kind);
  void ShowTrack();
  void SetIntervals();
  void OlcStatistics(int source);
  void EditWaypoint(bool create);
  void DeleteWaypoints();
  void SortList(int by);
  void CopyTrack(bool firstOnly);
  void SetComPort();
  void SetLoopGap();
  void SetNumberSetting(int setting, const char* caption, const char* label, int scale);
  void CustomizeButton();
  void RotateTrackCommand();
  // The list's height in dialog units; 0: the window takes the screen's height.
  void SetListHeight(int dialogUnits);
  // The CTR menu.
  void BuildAirspaceMenu();
  // The list's selection as the airspaces' selection flags (in the airspace view).
  void TakeAirspaceSelection();
  void ReadAirspaces();
  void WriteAirspaces(bool arcs);
  void EditAirspace(bool create);
  void DeleteAirspaces();
  void SetAirspaceAccuracyCommand();
  void ShowAirspacesAsWaypoints();
  void ExportAirspaces(bool gpx);
  void UploadAirspaces(int type);
  void ReadAirspaceList(int type);
  // Asks a running transfer to stop and waits for its worker.
  void EndTransfer();

  // An instrument's track list chosen on this window's thread while the worker waits; closing
  // releases a waiting worker.
  void InstallTrackChooser();
  std::shared_ptr<ChooserWait> fChooserWait;

  DriverSession fSession;
  std::unique_ptr<StatusLines> fLines;
  QtDriverDialogs fQtDialogs{this};
  IDriverDialogs* fDialogs = &fQtDialogs;
  QtSplitLogChooser fQtSplit{this};
  ISplitLogChooser* fSplit = &fQtSplit;
  QtCompetitionDialogs fCompetitionDialogs{this};
  QtTrackListChooser fTrackList{this};
  GraphIntervals fIntervals;
  TrimUndo fTrimUndo;

  ListModel* fModel = nullptr;
  QTableView* fList = nullptr;
  QLabel* fProduct = nullptr;
  QLabel* fStatus = nullptr;
  QCheckBox* fUtm = nullptr;
  QPushButton* fFirstButton = nullptr;
  QPointer<QWidget> fGraph;
  QPointer<QWidget> fTrackView;
};
