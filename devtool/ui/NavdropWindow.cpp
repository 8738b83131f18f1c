#include "devtool/ui/NavdropWindow.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/DebugTrace.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/access/HandOver.h"
#include "devtool/airspace/AirspaceCommands.h"
#include "devtool/airspace/AirspaceExport.h"
#include "devtool/analysis/OlcStatistics.h"
#include "devtool/commands/ClipboardText.h"
#include "devtool/commands/FileCommands.h"
#include "devtool/commands/TrackLogSteps.h"
#include "devtool/commands/WaypointEdit.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/KmlAnimationFile.h"
#include "devtool/protocols/DeviceDetection.h"
#include "devtool/protocols/ascent/AscentRoutines.h"
#include "devtool/protocols/brauniger/AllTracksKml.h"
#include "devtool/protocols/brauniger/BraunigerRoutines.h"
#include "devtool/protocols/digifly/DigiflyRoutines.h"
#include "devtool/protocols/dsx/DsxRoutines.h"
#include "devtool/protocols/flymaster/TrackList.h"
#include "devtool/protocols/garmin/GarminOptions.h"
#include "devtool/tracklog/IgcSteps.h"
#include "devtool/tracklog/ProgramVersion.h"
#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/ui/CoordinateDialogs.h"
#include "devtool/ui/EditAirspaceDialog.h"
#include "devtool/ui/EditWaypointDialog.h"
#include "devtool/ui/FlightStatisticsDialog.h"
#include "devtool/ui/GraphWindow.h"
#include "devtool/ui/ListModel.h"
#include "devtool/ui/OlcStatisticsDialog.h"
#include "devtool/ui/RotateTrackDialog.h"
#include "devtool/ui/ServiceDialogs.h"
#include "devtool/ui/SettingDialogs.h"
#include "devtool/ui/TrackToolDialogs.h"
#include "devtool/ui/UiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>

namespace {

// A sink for the status and product lines; callable from the worker thread.
StatusLines::LineSink LineSink(QLabel* label) {
  QPointer<QLabel> target(label);
  return [target](std::string_view text) {
    const QString shown = T(text);
    if (!target) return;
    QMetaObject::invokeMethod(
        target.data(),
        [target, shown] {
          if (target) target->setText(shown);
        },
        Qt::QueuedConnection);
  };
}

}  // namespace

struct NavdropWindow::ChooserWait {
  std::mutex mutex;
  std::condition_variable changed;
  bool closing = false;
};

NavdropWindow::NavdropWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Navdrop");
  InstallTrackChooser();
  SetCompetitionDialogs(&fCompetitionDialogs);
  setCentralWidget(BuildCentral());
  fLines = std::make_unique<StatusLines>(LineSink(fStatus), LineSink(fProduct));
  BuildMenus();
  UpdateTitle();
  Refill();
  resize(1280, 800);
}

NavdropWindow::~NavdropWindow() {
  EndTransfer();
  SetCompetitionDialogs(nullptr);
  brauniger::SetTrackChooser({});
  brauniger::SetKmlFileChooser({});
  flymaster::SetTrackChooser({});
  ascent::SetTrackChooser({});
  digifly::SetTrackChooser({});
  dsx::SetTrackChooser({});
  delete fGraph.data();
  delete fTrackView.data();
}

void NavdropWindow::SetDialogs(IDriverDialogs* dialogs) {
  fDialogs = dialogs ? dialogs : &fQtDialogs;
}

void NavdropWindow::SetSplitChooser(ISplitLogChooser* chooser) {
  fSplit = chooser ? chooser : &fQtSplit;
}

QAction* NavdropWindow::Action(const char* name) const {
  return findChild<QAction*>(QString::fromLatin1(name));
}

QString NavdropWindow::StatusLine() const {
  return fStatus->text();
}
QString NavdropWindow::ProductLine() const {
  return fProduct->text();
}

std::vector<int> NavdropWindow::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : fList->selectionModel()->selectedRows())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void NavdropWindow::SelectRows(int first, int last) {
  fList->clearSelection();
  const QItemSelection range(fModel->index(first, 0),
                             fModel->index(last, fModel->columnCount() - 1));
  fList->selectionModel()->select(range, QItemSelectionModel::Select);
}

void NavdropWindow::Refill() {
  fModel->Refill();
  fList->resizeColumnsToContents();
  fUtm->setChecked(fSession.utm);
}

void NavdropWindow::SetStatus(const QString& text) {
  fStatus->setText(text);
}

void NavdropWindow::UpdateTitle() {
  const int version = NavdropVersionNumber();
  QString title = QString::asprintf("Navdrop %d.%02d", version / 100, version % 100);
  title += ", " + Shown(SettingText(Setting::PortName));
  if (SettingNumber(Setting::CompMode) != 0)
    title += SettingNumber(Setting::CompSpecial) != 0 ? ", Comp. mode" : ", Competition mode";
  setWindowTitle(title);
}

QWidget* NavdropWindow::BuildCentral() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  fProduct = new QLabel(T("Product"), central);
  fProduct->setObjectName("productLine");
  fStatus = new QLabel(T("Status"), central);
  fStatus->setObjectName("statusLine");
  for (QLabel* line : {fProduct, fStatus}) {
    line->setFrameShape(QFrame::StyledPanel);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(line);
  }
  auto* selectLabel = new QLabel(T("&Select item(s)"), central);
  layout->addWidget(selectLabel);
  fModel = new ListModel(fSession, this);
  fList = new QTableView(central);
  selectLabel->setBuddy(fList);
  fList->setObjectName("list");
  fList->setModel(fModel);
  fList->setSelectionBehavior(QAbstractItemView::SelectRows);
  fList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fList->verticalHeader()->setDefaultSectionSize(fList->fontMetrics().height() + 4);
  fList->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(fList, 1);

  auto* buttons = new QGridLayout;
  const std::span<const int> commands = DeviceButtonCommands();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    int id = commands[i];
    QString caption;
    if (i == 0) {
      id = static_cast<int>(SettingNumber(Setting::GpsButtonType));
      if (!FindDeviceCommand(id)) id = kDefaultButtonCommand;
      caption = Shown(SettingText(Setting::GpsButtonName));
    }
    const DeviceCommand* command = FindDeviceCommand(id);
    if (caption.isEmpty()) caption = T(command->buttonCaption);
    // The sixth button reads the MLR types; the fourth the Flytec 5020/5030.
    if (i == 3) caption = T("Flytec 5020/5030");
    if (i == 5) caption = T("MLR types");
    auto* button = new QPushButton(caption, central);
    button->setObjectName(QString("button%1").arg(i));
    connect(button, &QPushButton::clicked, this,
            [this, command] { ReadTrackLog(command->type, command->parameter); });
    buttons->addWidget(button, 0, static_cast<int>(i));
    if (i == 0) fFirstButton = button;
  }
  auto* saveData = new QPushButton(T("Save log\n(Flight &Data)"), central);
  saveData->setObjectName("saveFlightData");
  connect(saveData, &QPushButton::clicked, this, [this] { FlightStatistics(); });
  buttons->addWidget(saveData, 0, static_cast<int>(commands.size()));
  layout->addLayout(buttons);

  auto* bottom = new QHBoxLayout;
  fUtm = new QCheckBox(T("&UTM"), central);
  fUtm->setObjectName("utm");
  connect(fUtm, &QCheckBox::toggled, this, [this](bool on) {
    if (fSession.utm == on) return;
    fSession.utm = on;
    Refill();
  });
  auto* abort = new QPushButton(T("&Abort transfer"), central);
  abort->setObjectName("abort");
  connect(abort, &QPushButton::clicked, this, [this] { Abort(); });
  auto* exitButton = new QPushButton(T("E&xit"), central);
  connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
  bottom->addWidget(fUtm);
  bottom->addStretch(1);
  bottom->addWidget(abort);
  bottom->addWidget(exitButton);
  layout->addLayout(bottom);
  return central;
}

QAction* NavdropWindow::AddAction(QMenu* menu, const char* name, const char* text, auto handler,
                                  const QKeySequence& shortcut) {
  QAction* action = menu->addAction(T(text));
  action->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  connect(action, &QAction::triggered, this, handler);
  return action;
}

void NavdropWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(T("&File"));
  AddAction(
      file, "openLog", "&Open log", [this] { OpenLog(); }, QKeySequence("Ctrl+O"));
  AddAction(file, "saveLogAs", "Save log &As...", [this] { SaveLogAs(); });
  AddAction(
      file, "saveIgc", "Save log in &IGC format", [this] { SaveIgc(); }, QKeySequence("Ctrl+I"));
  AddAction(
      file, "verifyIgc", "&Verify IGC log from Navdrop", [this] { VerifyIgc(); },
      QKeySequence("Ctrl+V"));
  AddAction(
      file, "saveKml", "&Save log (Aviarchive/.kml)", [this] { FlightStatistics(); },
      QKeySequence("Ctrl+S"));
  AddAction(
      file, "validateIgc", "Open IGC log (online validation)", [this] { ValidateOnline(); },
      QKeySequence("Ctrl+Alt+O"));
  AddAction(file, "sendFtp", "Send track with &FTP", [this] { SendTrackWithFtp(this); });
  AddAction(file, "savePilotList", "Save pilot list as .csv", [this] { SavePilotListAs(this); });
  AddAction(file, "competitionMode", "Competition &Mode", [this] { CompetitionMode(); });
  AddAction(file, "saveAnimation", "Save log for animation in GE", [this] { SaveAnimation(); });
  AddAction(file, "convertKmlToIgc", "&Convert .kml files to .igc",
            [this] { ConvertMany(ConvertDirection::KmlToIgc); });
  AddAction(file, "convertIgcToKml", "Convert .igc files to .kml",
            [this] { ConvertMany(ConvertDirection::IgcToKml); });
  file->addSeparator();
  AddAction(
      file, "openWaypoints", "Open wpts.", [this] { OpenWaypoints(); }, QKeySequence("Ctrl+W"));
  AddAction(file, "saveWaypoints", "Save &wpts. As...", [this] { SaveWaypoints(); });
  file->addSeparator();
  AddAction(file, "dumpDebug", "&Dump Debug Data", [this] { DumpDebugData(); });
  AddAction(file, "clearDebug", "&Clear Debug Data", [] { ClearDebugTrace(); });
  file->addSeparator();
  AddAction(file, "exit", "E&xit", [this] { close(); });

  QMenu* logs = menuBar()->addMenu(T("&Logs"));
  for (const DeviceCommand& command : DeviceCommands()) {
    const DeviceCommand* c = &command;
    AddAction(logs, ("read" + std::to_string(c->id)).c_str(), c->menuText,
              [this, c] { ReadTrackLog(c->type, c->parameter); });
  }
  logs->addSeparator();
  AddAction(logs, "readAllIq", "Read all &IQ Tracks",
            [this] { ReadTrackLog(protocol_type::kBraunigerAllTracks, 0); });
  AddAction(logs, "readAllFlytec", "Read all &Flytec Tracks",
            [this] { ReadTrackLog(protocol_type::kBraunigerAllTracks, 0); });
  AddAction(logs, "readGraviter", "Read Graviter (all tracks)",
            [this] { ReadTrackLog(protocol_type::kGraviter, 0); });
  logs->addSeparator();
  AddAction(logs, "abortTransfer", "&Abort transfer", [this] { Abort(); });

  QMenu* wpts = menuBar()->addMenu(T("&Wpts"));
  QMenu* read = wpts->addMenu(T("&Read Wpts"));
  int n = 0;
  for (const WaypointCommand& command : WaypointReadCommands()) {
    const WaypointCommand* c = &command;
    AddAction(read, ("readWpts" + std::to_string(n++)).c_str(), c->menuText,
              [this, c] { ReadWaypoints(*c); });
  }
  QMenu* write = wpts->addMenu(T("&Write Wpts"));
  n = 0;
  for (const WaypointCommand& command : WaypointWriteCommands()) {
    const WaypointCommand* c = &command;
    AddAction(write, ("writeWpts" + std::to_string(n++)).c_str(), c->menuText,
              [this, c] { WriteWaypoints(*c); });
  }
  const std::pair<const char*, int> asTrack[] = {{"Send wpts. as Garmin log (COM)", 0},
                                                 {"Send wpts. as Garmin log (USB)", 8}};
  for (const auto& [text, type] : asTrack) {
    const int t = type;
    AddAction(wpts, t == 0 ? "sendWptsAsLogCom" : "sendWptsAsLogUsb", text, [this, t] {
      const CompletionCallback done = HandOverTo(this, [this](TransferResult& result) {
        const int rc = FinishTransfer(fSession, result);
        if (rc >= 0) SetStatus(T(FormatPercent("% positions written", rc)));
      });
      StartWaypointsAsTrack(fSession, fLines.get(), t, SelectedRows(), done);
    });
  }
  wpts->addSeparator();
  AddAction(wpts, "newWaypoint", "&New waypoint", [this] { EditWaypoint(true); });
  AddAction(wpts, "editWaypoint", "&Edit waypoint", [this] { EditWaypoint(false); });
  AddAction(wpts, "deleteWaypoints", "&Delete waypoint(s)", [this] { DeleteWaypoints(); });
  AddAction(wpts, "sortIds", "Sort waypoint IDs", [this] { SortList(0); });
  AddAction(wpts, "sortNames", "Sort waypoint names", [this] { SortList(1); });
  AddAction(wpts, "sortHeights", "Sort waypoint heights", [this] { SortList(2); });

  QMenu* edit = menuBar()->addMenu(T("&Edit"));
  AddAction(edit, "selectAll", "Select &all", [this] {
    if (CheckNotBusy(fSession, "Select all")) fList->selectAll();
  });
  AddAction(
      edit, "copy", "&Copy positions", [this] { CopyTrack(false); }, QKeySequence("Ctrl+C"));
  AddAction(
      edit, "copyFirst", "Copy &first position", [this] { CopyTrack(true); },
      QKeySequence("Ctrl+Alt+F"));
  AddAction(edit, "rotateTrack", "Rotate Track", [this] { RotateTrackCommand(); });
  AddAction(
      edit, "trimTrack", "Trim track", [this] { TrimTrackCommand(); },
      QKeySequence("Ctrl+Shift+T"));
  AddAction(
      edit, "undoTrim", "Undo trim track", [this] { UndoTrimCommand(); },
      QKeySequence("Ctrl+Shift+U"));
  AddAction(
      edit, "setupTrim", "Setup track trim", [this] { SetupTrim(); }, QKeySequence("Ctrl+Shift+S"));
  edit->addSeparator();
  AddAction(edit, "convertPosition", "Convert &Position",
            [this] { ShowCoordinateConversion(this); });
  AddAction(edit, "calculateDistance", "&Calculate distance", [this] {
    TrackPoints points;
    if (fSession.view == ViewMode::TrackLog)
      points = SelectedPoints(CurrentTrackLog().points, SelectedRows());
    ShowCalculateDistance(this, fSession.waypoints, points);
  });

  QMenu* view = menuBar()->addMenu(T("&View"));
  AddAction(
      view, "viewTrackLog", "&Tracklog", [this] { ChangeView(ViewMode::TrackLog); },
      QKeySequence("Ctrl+1"));
  AddAction(
      view, "viewWaypoints", "&Waypoints", [this] { ChangeView(ViewMode::Waypoints); },
      QKeySequence("Ctrl+2"));
  AddAction(
      view, "viewPilots", "&Pilot List", [this] { ChangeView(ViewMode::Pilots); },
      QKeySequence("Ctrl+3"));
  AddAction(
      view, "viewAirspaces", "&CTR", [this] { ChangeView(ViewMode::Airspaces); },
      QKeySequence("Ctrl+4"));
  view->addSeparator();
  AddAction(view, "showTrack", "Show &Track", [this] { ShowTrack(); });
  AddAction(view, "showVario", "Show &Vario", [this] { ShowGraph(GraphKind::Vario); });
  AddAction(view, "showGlide", "Show &Glide", [this] { ShowGraph(GraphKind::Glide); });
  AddAction(view, "showPolar", "Show &Polar", [this] { ShowGraph(GraphKind::Polar); });
  AddAction(view, "setIntervals", "Set intervals", [this] { SetIntervals(); });
  view->addSeparator();
  AddAction(
      view, "smallList", "Set small list size", [this] { SetListHeight(200); },
      QKeySequence("Ctrl+Alt+0"));
  AddAction(
      view, "defaultList", "Set default list size", [this] { SetListHeight(310); },
      QKeySequence("Ctrl+Alt+1"));
  AddAction(
      view, "largeList", "Set large list size", [this] { SetListHeight(0); },
      QKeySequence("Ctrl+Alt+2"));
  AddAction(view, "font", "&Font", [this] {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, fList->font(), this);
    if (ok) fList->setFont(font);
  });
  AddAction(view, "customizeButton", "Customize GPS &button", [this] { CustomizeButton(); });

  QMenu* misc = menuBar()->addMenu(T("&Misc"));
  AddAction(misc, "setComPort", "Set &COM port", [this] { SetComPort(); });
  AddAction(
      misc, "productScan", "&Product data scan",
      [this] {
        if (CheckNotBusy(fSession, "Product data scan")) StartDetection(fLines.get());
      },
      QKeySequence(Qt::CTRL | Qt::Key_P));
  misc->addSeparator();
  AddAction(misc, "olcSelected", "OLC statistics (use selected pos.)",
            [this] { OlcStatistics(0); });
  AddAction(misc, "olcIgc", "&OLC statistics (use IGC buffer)", [this] { OlcStatistics(1); });
  AddAction(misc, "loopGap", "Set loop flight gap", [this] { SetLoopGap(); });
  AddAction(misc, "csvParameters", "Set .csv parameters", [this] { CsvParameters(); });
  misc->addSeparator();
  const std::pair<Setting, const char*> toggles[] = {
      {Setting::LogFilter, "Track log filter (&speed analysis)"},
      {Setting::TimestampFilter, "Timestamp filter (&time analysis)"},
      {Setting::DownloadFilter, "Use filter(s) during download"}};
  for (const auto& [setting, text] : toggles) {
    const Setting s = setting;
    QAction* action = misc->addAction(T(text));
    action->setCheckable(true);
    action->setChecked(SettingNumber(s) != 0);
    connect(action, &QAction::toggled, this, [s](bool on) { SetSettingNumber(s, on ? 1 : 0); });
  }
  // The Garmin unit's menu choices, handed to each transfer when it starts.
  const std::pair<const char*, const char*> garminChoices[] = {
      {"garminPowerOff", "Pwr off after wpts wr && log read "},
      {"garminCheckWaypoints", "USB && comp. mode: Check wpts"}};
  for (const auto& [name, text] : garminChoices) {
    QAction* action = misc->addAction(T(text));
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    const bool powerOff = std::string_view(name) == "garminPowerOff";
    const garmin::GarminOptions options = garmin::CurrentGarminOptions();
    action->setChecked(powerOff ? options.powerOffMenu : options.usbCheckWaypoints);
    connect(action, &QAction::toggled, this, [powerOff](bool on) {
      garmin::GarminOptions changed = garmin::CurrentGarminOptions();
      (powerOff ? changed.powerOffMenu : changed.usbCheckWaypoints) = on;
      garmin::SetGarminOptions(changed);
    });
  }
  AddAction(misc, "varioFilter", "Set vario filter (&height analysis)", [this] {
    SetNumberSetting(int(Setting::VarioFilter), "Set vario filter",
                     "Climb rate limit (m/s, 0 = off)", 1);
  });
  AddAction(misc, "trackGap", "Set track &gap filter time", [this] {
    SetNumberSetting(int(Setting::TrackGapTime), "Set Track Gap Time", "Gap time (minutes)", 60);
  });

  BuildAirspaceMenu();

  QMenu* help = menuBar()->addMenu(T("&Help"));
  AddAction(help, "about", "&About Navdrop", [this] {
    const int version = NavdropVersionNumber();
    ShowInformationBox(
        "About Navdrop",
        QString::asprintf("Navdrop %d.%02d", version / 100, version % 100).toStdString());
  });
  AddAction(help, "test", "&Test", [] {});
}

void NavdropWindow::EndTransfer() {
  {
    std::lock_guard lock(fChooserWait->mutex);
    fChooserWait->closing = true;
  }
  fChooserWait->changed.notify_all();
  AbortTransfer(fSession);
  WaitForAccessEnd();
  std::lock_guard lock(fChooserWait->mutex);
  fChooserWait->closing = false;
}

namespace {

// Runs ask on the window's thread while the transfer's thread waits; its answer, or nothing when
// the window is closing.
template <typename T>
std::optional<T> AskOnWindowThread(const std::shared_ptr<NavdropWindow::ChooserWait>& wait,
                                   const QPointer<NavdropWindow>& self,
                                   std::function<std::optional<T>(NavdropWindow*)> ask) {
  struct Answer {
    bool done = false;
    std::optional<T> value;
  };
  const auto answer = std::make_shared<Answer>();
  std::unique_lock lock(wait->mutex);
  if (wait->closing || !self) return std::nullopt;
  QMetaObject::invokeMethod(
      self.data(),
      [self, wait, answer, ask] {
        std::optional<T> value = self ? ask(self.data()) : std::nullopt;
        {
          std::lock_guard guard(wait->mutex);
          answer->value = std::move(value);
          answer->done = true;
        }
        wait->changed.notify_all();
      },
      Qt::QueuedConnection);
  wait->changed.wait(lock, [&] { return answer->done || wait->closing; });
  return answer->done ? answer->value : std::nullopt;
}

// Shows "Track List" with lines; the rows chosen, or nothing when the user cancelled or the
// window is closing.
std::optional<std::vector<int>> AskTrackRows(
    const std::shared_ptr<NavdropWindow::ChooserWait>& wait, const QPointer<NavdropWindow>& self,
    const std::vector<std::string>& lines) {
  return AskOnWindowThread<std::vector<int>>(wait, self, [lines](NavdropWindow* window) {
    return ChooseInstrumentTracks(window, T("Track List"), lines);
  });
}

}  // namespace

void NavdropWindow::InstallTrackChooser() {
  fChooserWait = std::make_shared<ChooserWait>();
  const std::shared_ptr<ChooserWait> wait = fChooserWait;
  const QPointer<NavdropWindow> self(this);
  brauniger::SetTrackChooser([wait, self](const std::vector<brauniger::ListedTrack>& tracks) {
    std::vector<std::string> lines;
    for (const brauniger::ListedTrack& t : tracks) {
      const CalendarTime c = GpsTimeToCalendar(t.start);
      char line[80];
      std::snprintf(line, sizeof line, "%3d   %04d-%02d-%02d  %02d:%02d:%02d   %u:%02u:%02u",
                    t.index, c.year, c.month, c.day, c.hour, c.minute, c.second, t.duration / 3600,
                    t.duration / 60 % 60, t.duration % 60);
      lines.push_back(line);
    }
    std::vector<int> chosen;
    for (int row : AskTrackRows(wait, self, lines).value_or(std::vector<int>{}))
      if (row >= 0 && row < static_cast<int>(tracks.size()))
        chosen.push_back(tracks[static_cast<std::size_t>(row)].index);
    return chosen;
  });
  // Flymaster, Ascent, Digifly and DSX give their lines ready; a cancel chooses nothing.
  const auto rowsChooser = [wait, self](
                               const std::vector<std::string>& lines,
                               const std::vector<int>& indices) -> std::optional<std::vector<int>> {
    const std::optional<std::vector<int>> rows = AskTrackRows(wait, self, lines);
    if (!rows) return std::nullopt;
    std::vector<int> chosen;
    for (int row : *rows)
      if (row >= 0 && row < static_cast<int>(indices.size()))
        chosen.push_back(indices[static_cast<std::size_t>(row)]);
    return chosen;
  };
  flymaster::SetTrackChooser(rowsChooser);
  ascent::SetTrackChooser(rowsChooser);
  digifly::SetTrackChooser(rowsChooser);
  dsx::SetTrackChooser(rowsChooser);
  brauniger::SetKmlFileChooser(
      [wait, self](const std::string& proposedName) -> std::optional<std::string> {
        return AskOnWindowThread<std::string>(
            wait, self, [proposedName](NavdropWindow* window) -> std::optional<std::string> {
              std::optional<std::string> path =
                  window->Dialogs().AskSaveFile("Save track logs", "GoogleEarth files (*.kml)",
                                                SettingText(Setting::GoogleDir), proposedName);
              if (path && path->find('.', path->find_last_of('/') + 1) == std::string::npos)
                *path += ".kml";
              return path;
            });
      });
}

void NavdropWindow::closeEvent(QCloseEvent* event) {
  EndTransfer();
  if (fGraph) fGraph->close();
  if (fTrackView) fTrackView->close();
  event->accept();
}

// --- Device commands -----------------------------------------------------------------------

void NavdropWindow::ReadTrackLog(int type, int parameter) {
  const CompletionCallback done = HandOverTo(this, [this](TransferResult& result) {
    const int count = FinishTrackLogRead(fSession, result, fLines.get());
    if (count > 0) SetStatus(T(FormatPercent("% positions read", count)));
    Refill();
    // In competition mode the log goes on to its pilot and the competition folder; a unit
    // that held no ID waypoint is offered the pilot's IDs.
    if (count > 0 && SettingNumber(Setting::CompMode) != 0) {
      const TrackLog& log = CurrentTrackLog();
      const bool unitHadIds = log.competitionId >= 0 || log.civlId >= 0;
      if (SaveCompetitionLogInteractively({}, *fSplit, fLines.get()) != kPilotCancelled &&
          !unitHadIds)
        OfferPilotIdUpload(fSession, fLines.get(), WaypointsWritten());
    }
  });
  StartTrackLogRead(fSession, fLines.get(), type, parameter, done);
  Refill();
}

void NavdropWindow::ReadWaypoints(const WaypointCommand& command) {
  const CompletionCallback done = HandOverTo(this, [this](TransferResult& result) {
    const int count = FinishWaypointRead(fSession, result);
    if (count >= 0) SetStatus(T(FormatPercent("% waypoints read", count)));
    Refill();
  });
  StartWaypointRead(fSession, fLines.get(), command.type, command.parameter, done);
}

CompletionCallback NavdropWindow::WaypointsWritten() {
  return HandOverTo(this, [this](TransferResult& result) {
    const int rc = FinishTransfer(fSession, result);
    if (rc < 0) return;
    SetStatus(T(FormatPercent("% waypoints written", rc)));
    // The pilot list notes which unit holds the pilot's IDs.
    if (SettingNumber(Setting::CompMode) != 0) NotePilotDevice(result.description.displayName);
  });
}

void NavdropWindow::WriteWaypoints(const WaypointCommand& command) {
  StartWaypointWrite(fSession, fLines.get(), command, SelectedRows(), WaypointsWritten(),
                     [] { return CompetitionUploadIds(); });
}

void NavdropWindow::Abort() {
  AbortTransfer(fSession);
}

// --- File commands -------------------------------------------------------------------------

void NavdropWindow::OpenLog() {
  fTrackList.SetTitleParts(SettingText(Setting::PortName), {});
  if (OpenTrackLogFile(fSession, *fDialogs, &fTrackList, fLines.get()) > 0) Refill();
}

void NavdropWindow::SaveLogAs() {
  SaveTrackLogAs(fSession, *fDialogs, SelectedRows(), *fSplit, fLines.get());
}

void NavdropWindow::SaveIgc() {
  if (!RequireViewMode(fSession, "Write IGC track log file", ViewMode::TrackLog)) return;
  const TrackLog& log = CurrentTrackLog();
  if (log.points.empty()) {
    ShowErrorBox("Write IGC track log file", "No track log");
    return;
  }
  IgcSaveSettings settings = CurrentIgcSaveSettings();
  std::vector<int> rows = SelectedRows();
  if (rows.size() == log.points.size()) rows.clear();
  if (SaveIgcInteractively(log, rows, settings, *fDialogs, fLines.get()) > 0) {
    StoreIgcSaveSettings(settings);
    CurrentTrackLog().saved = true;
  }
}

void NavdropWindow::VerifyIgc() {
  VerifyIgcFile(*fDialogs, SettingText(Setting::IgcDir));
}

void NavdropWindow::ValidateOnline() {
  if (!CheckNotBusy(fSession, "Validate IGC log")) return;
  const TrackLog& log = CurrentTrackLog();
  if (!log.points.empty() && !log.saved &&
      ShowQuestionBox("Unsaved track log", "Continue without saving current track log ?") !=
          platform::mbOK)
    return;
  std::string status;
  if (!ValidateIgcOnline(this, status)) return;
  fLines->SetProduct(status);
  ChangeView(ViewMode::TrackLog);
}

void NavdropWindow::CompetitionMode() {
  const int pilots = RunCompetitionModeDialog(this);
  UpdateTitle();
  if (pilots >= 0) {
    ChangeView(ViewMode::Pilots);
    SetStatus(T("%d pilots registered").replace("%d", QString::number(pilots)));
  }
}

void NavdropWindow::FlightStatistics() {
  if (SettingNumber(Setting::CompMode) != 0) {
    // Competition mode: the selected points saved as the pilot's competition log.
    if (CurrentTrackLog().points.empty()) return;
    SaveCompetitionLogInteractively(SelectedRows(), *fSplit, fLines.get());
    return;
  }
  if (!RequireViewMode(fSession, "Get flight statistics", ViewMode::TrackLog)) return;
  if (CurrentTrackLog().points.empty()) return;
  ShowFlightStatistics(this, CurrentTrackLog(), *fDialogs);
}

void NavdropWindow::OpenWaypoints() {
  if (OpenWaypointFile(fSession, *fDialogs, fLines.get()) > 0) Refill();
}

void NavdropWindow::SaveWaypoints() {
  SaveWaypointFileAs(fSession, *fDialogs, fLines.get());
}

void NavdropWindow::DumpDebugData() {
  constexpr const char* kCaption = "Dump Debug Data";
  const std::string data = DebugTraceContents();
  if (data.empty()) {
    ShowInformationBox(kCaption, "Buffer is empty");
    return;
  }
  const auto path = fDialogs->AskSaveFile("Save debug buffer", std::string("Log files (*.log)"),
                                          SettingText(Setting::TraceDir), std::string());
  if (!path) return;
  std::string file = *path;
  if (file.find('.', file.find_last_of('/') + 1) == std::string::npos) file += ".log";
  if (WriteFileOrReport(file, data, FileCreation::Replace, kCaption) != 0) return;
  ShowInformationBox(kCaption, "File written");
}

// --- Airspaces ----------------------------------------------------------------------------

void NavdropWindow::BuildAirspaceMenu() {
  namespace pt = protocol_type;
  QMenu* ctr = menuBar()->addMenu(T("&CTR"));
  AddAction(ctr, "readCtr", "&Read CTR(s) from file", [this] { ReadAirspaces(); });
  AddAction(ctr, "writeCtr", "&Write CTR(s) to OpenAir file", [this] { WriteAirspaces(true); });
  AddAction(ctr, "writeCtrNoArcs", "Write CTR(s) to OpenAir file (no arcs)",
            [this] { WriteAirspaces(false); });
  ctr->addSeparator();
  AddAction(ctr, "editCtr", "&Edit CTR", [this] { EditAirspace(false); });
  AddAction(ctr, "newCtr", "&New CTR", [this] { EditAirspace(true); });
  AddAction(ctr, "deleteCtr", "&Delete CTR(s)", [this] { DeleteAirspaces(); });
  AddAction(ctr, "ctrAccuracy", "Set accuracy for segments",
            [this] { SetAirspaceAccuracyCommand(); });
  AddAction(ctr, "showCtr", "&Show CTR as waypoints", [this] { ShowAirspacesAsWaypoints(); });
  AddAction(ctr, "writeCtrGpx", "Write CTR(s) to .gp&x file", [this] { ExportAirspaces(true); });
  AddAction(ctr, "writeCtrGoogle", "Write CTR(s) to Google API file",
            [this] { ExportAirspaces(false); });
  ctr->addSeparator();
  AddAction(ctr, "sendCtrCompeo", "Send to &Compeo/Competino",
            [this] { UploadAirspaces(pt::kBrauniger); });
  AddAction(ctr, "sendCtrFlytec", "Send to &Flytec 50xx/60xx",
            [this] { UploadAirspaces(pt::kBrauniger); });
  AddAction(ctr, "sendCtrGarmin", "Send to &Garmin as a log",
            [this] { UploadAirspaces(pt::kGarminSerial); });
  AddAction(ctr, "sendCtrGarminUsb", "Send to Garmin &USB as a log",
            [this] { UploadAirspaces(pt::kGarminUsb); });
  ctr->addSeparator();
  AddAction(ctr, "readCtrCompeo", "Read from &Compeo/Competino",
            [this] { ReadAirspaceList(pt::kBrauniger); });
  AddAction(ctr, "readCtrFlytec", "Read from &Flytec 50xx/60xx",
            [this] { ReadAirspaceList(pt::kBrauniger); });
}

void NavdropWindow::TakeAirspaceSelection() {
  if (fSession.view == ViewMode::Airspaces) SelectAirspaceRows(fSession.airspaces, SelectedRows());
}

void NavdropWindow::ReadAirspaces() {
  static constexpr char kCaption[] = "Read CTR";
  if (!CheckNotBusy(fSession, kCaption)) return;
  const auto path =
      fDialogs->AskOpenFile(kCaption, "OpenAir files (*.txt)", SettingText(Setting::CtrDir));
  if (!path) return;
  bool notify = true;
  const OpenAirNotice notice = [&notify](int line) {
    if (notify)
      notify =
          ShowYesNoBox(kCaption, DyNoticeText(line) + "\r\n\r\nShow further notifications ?") ==
          platform::mbYes;
    return notify;
  };
  const int count = ReadAirspaceFile(*path, fSession.airspaces, fLines.get(), notice);
  if (count < 0) return;
  const std::size_t slash = path->find_last_of('/');
  if (slash != std::string::npos) SetSettingText(Setting::CtrDir, path->substr(0, slash));
  fSession.view = ViewMode::Airspaces;
  Refill();
}

void NavdropWindow::WriteAirspaces(bool arcs) {
  static constexpr char kCaption[] = "Write CTR";
  TakeAirspaceSelection();
  if (!RequireSelectedAirspaces(fSession.airspaces, kCaption)) return;
  const auto path = fDialogs->AskSaveFile("Save CTR(s)", "CTR files (*.txt)",
                                          SettingText(Setting::CtrDir), std::string());
  if (!path) return;
  std::string file = *path;
  if (file.find('.', file.find_last_of('/') + 1) == std::string::npos) file += ".txt";
  const int count = WriteAirspaceFile(file, fSession.airspaces, arcs);
  if (count >= 0) SetStatus(T(FormatPercent("% CTR(s) written", count)));
}

void NavdropWindow::EditAirspace(bool create) {
  static constexpr char kCaption[] = "Edit CTR";
  if (!CheckNotBusy(fSession, kCaption)) return;
  int index = -1;
  if (!create) {
    TakeAirspaceSelection();
    if (!RequireSelectedAirspaces(fSession.airspaces, kCaption, true)) return;
    for (std::size_t i = 0; i < fSession.airspaces.size(); ++i)
      if (fSession.airspaces[i].selected) {
        index = static_cast<int>(i);
        break;
      }
  }
  if (!RunEditAirspaceDialog(this, fSession.airspaces, index)) return;
  fSession.view = ViewMode::Airspaces;
  Refill();
}

void NavdropWindow::DeleteAirspaces() {
  static constexpr char kCaption[] = "Delete CTR";
  if (!CheckNotBusy(fSession, kCaption)) return;
  TakeAirspaceSelection();
  if (!RequireSelectedAirspaces(fSession.airspaces, kCaption)) return;
  DeleteSelectedAirspaces(fSession.airspaces);
  Refill();
}

void NavdropWindow::SetAirspaceAccuracyCommand() {
  bool ok = false;
  const QString typed =
      QInputDialog::getText(this, T("Set segment error"), T("Set max. segment error"),
                            QLineEdit::Normal, QString::number(AirspaceAccuracy()), &ok);
  if (ok) SetAirspaceAccuracy(Typed(typed));
}

void NavdropWindow::ShowAirspacesAsWaypoints() {
  static constexpr char kCaption[] = "Show CTR as waypoints";
  if (!CheckNotBusy(fSession, kCaption)) return;
  TakeAirspaceSelection();
  if (!RequireSelectedAirspaces(fSession.airspaces, kCaption)) return;
  TrackLog log;
  const int count =
      AirspacesAsWaypoints(fSession.airspaces, GpsTimeNow(), fSession.waypoints, log.points);
  // The outline replaces the track log here, on the window's thread, so it can be viewed.
  log.downloadTime = CalendarNowUtc();
  ReplaceCurrentTrackLog(std::move(log));
  fSession.view = ViewMode::Waypoints;
  SetStatus(T(FormatPercent("% waypoints added", count)));
  Refill();
}

void NavdropWindow::ExportAirspaces(bool gpx) {
  const char* caption = gpx ? "Save CTR(s) in .gpx file" : "Save CTR(s) in Google API file";
  TakeAirspaceSelection();
  if (!RequireSelectedAirspaces(fSession.airspaces, caption)) return;
  const auto path =
      fDialogs->AskSaveFile(caption, gpx ? "GPX files (*.gpx)" : "Script files (*.js)",
                            SettingText(Setting::CtrDir), std::string());
  if (!path) return;
  std::string file = *path;
  if (file.find('.', file.find_last_of('/') + 1) == std::string::npos) file += gpx ? ".gpx" : ".js";
  const std::string text =
      gpx ? AirspacesGpxText(fSession.airspaces, AirspaceAccuracy(), CalendarNowUtc())
          : AirspacesWebMapText(fSession.airspaces, AirspaceAccuracy());
  if (WriteFileOrReport(file, text, FileCreation::Replace, caption) == 0)
    SetStatus(T("File written"));
}

void NavdropWindow::UploadAirspaces(int type) {
  TakeAirspaceSelection();
  const CompletionCallback done = HandOverTo(this, [this](TransferResult& result) {
    const int rc = FinishTransfer(fSession, result);
    if (rc >= 0) SetStatus(T(FormatPercent("% CTR(s) sent", rc)));
    Refill();
  });
  if (StartAirspaceUpload(fSession, fLines.get(), type, done) == 0) Refill();
}

void NavdropWindow::ReadAirspaceList(int type) {
  const CompletionCallback done = HandOverTo(this, [this](TransferResult& result) {
    const int count = FinishAirspaceListRead(fSession, result);
    if (count >= 0) SetStatus(T(FormatPercent("% CTR(s) received", count)));
    Refill();
  });
  StartAirspaceListRead(fSession, fLines.get(), type, done);
}

// --- View and tools ------------------------------------------------------------------------

void NavdropWindow::ChangeView(ViewMode view) {
  if (!CheckNotBusy(fSession, "Change view mode")) return;
  fSession.view = view;
  Refill();
}

bool NavdropWindow::Selection(const char* caption, TrackPoints& points) {
  if (!RequireViewMode(fSession, caption, ViewMode::TrackLog)) return false;
  const TrackLog& log = CurrentTrackLog();
  if (log.points.empty()) return false;
  points = SelectedPoints(log.points, SelectedRows());
  if (points.empty()) {
    ShowErrorBox(caption, "No positions selected");
    return false;
  }
  if (SplitTrackLogForRun(points, CurrentTrackLogSettings(), SettingText(Setting::PortName),
                          log.description.makerName, *fSplit, fLines.get()) <= 0)
    return false;
  if (points.size() < 2) {
    ShowErrorBox(caption, "Less than 2 positions selected");
    return false;
  }
  return true;
}

void NavdropWindow::ShowGraph(GraphKind kind) {
  if (fGraph) return;
  const char* caption = kind == GraphKind::Vario   ? "Show vario"
                        : kind == GraphKind::Glide ? "Show glide"
                                                   : "Show polar";
  TrackPoints points;
  if (!Selection(caption, points)) return;
  QWidget* window = OpenGraphWindow(kind, points, fIntervals, caption);
  if (!window) return;
  fGraph = window;
}

void NavdropWindow::ShowTrack() {
  if (fTrackView) fTrackView->close();
  TrackPoints points;
  if (!Selection("Show track", points)) return;
  fTrackView = OpenTrackViewWindow(points);
}

void NavdropWindow::SetIntervals() {
  AskGraphIntervals(this, fIntervals);
}

void NavdropWindow::OlcStatistics(int source) {
  if (!CheckNotBusy(fSession, "OLC statistics")) return;
  TrackPoints points;
  std::vector<int> rows = source == 0 ? SelectedRows() : std::vector<int>();
  if (source == 0 && fSession.view != ViewMode::TrackLog) rows.clear();
  if (GatherOlcPoints(CurrentTrackLog(), source, rows, points) < 0) return;
  ShowOlcStatistics(this, std::move(points), CurrentTrackLog(), *fDialogs);
}

void NavdropWindow::EditWaypoint(bool create) {
  const char* caption = "Edit waypoint";
  if (!RequireViewMode(fSession, caption, ViewMode::Waypoints)) return;
  int index = -1;
  WaypointFields fields;
  if (create) {
    fields = NewWaypointFields(GpsTimeNow(), fSession.utm);
  } else {
    if (fSession.waypoints.empty()) {
      ShowErrorBox(caption, "No waypoints in list");
      return;
    }
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
      ShowErrorBox(caption, "No waypoint selected");
      return;
    }
    index = rows.front();
    fields = FieldsOfWaypoint(fSession.waypoints[static_cast<std::size_t>(index)], fSession.utm);
  }
  WaypointRecord waypoint;
  if (!RunEditWaypointDialog(this, fields, waypoint)) return;
  const int at = StoreWaypoint(fSession.waypoints, waypoint, index);
  Refill();
  SelectRows(at, at);
}

void NavdropWindow::DeleteWaypoints() {
  if (!RequireViewMode(fSession, "Delete waypoints", ViewMode::Waypoints)) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) {
    ShowErrorBox("Delete waypoints", "No waypoint selected");
    return;
  }
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    fSession.waypoints.erase(fSession.waypoints.begin() + *row);
  Refill();
}

void NavdropWindow::SortList(int by) {
  if (!RequireViewMode(fSession, "Sort waypoints", ViewMode::Waypoints)) return;
  if (SortWaypoints(fSession.waypoints, static_cast<WaypointSort>(by)) == 0) Refill();
}

void NavdropWindow::CopyTrack(bool firstOnly) {
  constexpr const char* kCaption = "Copy track to clip board";
  if (!RequireViewMode(fSession, kCaption, ViewMode::TrackLog)) return;
  const std::vector<int> rows = SelectedRows();
  const TrackPoints& points = CurrentTrackLog().points;
  if (rows.empty() || points.empty()) {
    ShowErrorBox(kCaption, "No position(s) selected");
    return;
  }
  const std::string text = firstOnly
                               ? PositionClipboardText(points[static_cast<std::size_t>(rows[0])])
                               : TrackClipboardText(points, rows);
  QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard) {
    ShowErrorBox(kCaption, "Failed to open clipboard");
    return;
  }
  clipboard->setText(Shown(text));
}

void NavdropWindow::SetComPort() {
  if (!CheckNotBusy(fSession, "Set COM port")) return;
  if (const auto port = ChooseComPort(this, SettingText(Setting::PortName))) {
    SetSettingText(Setting::PortName, *port);
    UpdateTitle();
  }
}

void NavdropWindow::SetLoopGap() {
  AskLoopFlightGap(this);
}

void NavdropWindow::SetNumberSetting(int setting, const char* caption, const char* label,
                                     int scale) {
  AskNumberSetting(this, static_cast<Setting>(setting), caption, label, scale);
}

void NavdropWindow::CustomizeButton() {
  if (const auto choice = AskCustomButton(this)) {
    SetSettingNumber(Setting::GpsButtonType, static_cast<std::uint32_t>(choice->first));
    SetSettingText(Setting::GpsButtonName, choice->second);
  }
}

void NavdropWindow::RotateTrackCommand() {
  constexpr const char* kCaption = "Rotate track";
  if (!RequireViewMode(fSession, kCaption, ViewMode::TrackLog)) return;
  const TrackPoints selected = SelectedPoints(CurrentTrackLog().points, SelectedRows());
  if (selected.empty()) {
    ShowErrorBox(kCaption, "No position(s) selected");
    return;
  }
  TrackPoints rotated;
  if (!AskRotateTrack(this, selected, rotated)) return;
  TrackLog log;
  log.points = std::move(rotated);
  log.description = CurrentTrackLog().description;
  log.description.origin = kOriginFile;
  log.downloadTime = CalendarNowUtc();
  log.saved = false;
  ReplaceCurrentTrackLog(std::move(log));
  Refill();
}

void NavdropWindow::SaveAnimation() {
  constexpr const char* kCaption = "Save track animation file";
  if (!RequireViewMode(fSession, kCaption, ViewMode::TrackLog)) return;
  const TrackLog& log = CurrentTrackLog();
  if (log.points.empty()) {
    ShowErrorBox(kCaption, "No track log");
    return;
  }
  const TrackPoints selected = SelectedPoints(log.points, SelectedRows());
  std::string folder = SettingText(Setting::TrackLogDir);
  if (SaveKmlAnimation(selected, log.description.utc, *fDialogs, folder, fLines.get()) == 0)
    SetSettingText(Setting::TrackLogDir, folder);
}

void NavdropWindow::ConvertMany(ConvertDirection direction) {
  ConvertOptions options;
  options.optimise.gapDistance = static_cast<std::int32_t>(SettingNumber(Setting::LoopFlightGap));
  // Waits that keep the product line painting, without taking the user's input meanwhile.
  options.pause = [](std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  };
  QtConvertFilesDialog dialog(this);
  ConvertChosenFiles(direction, dialog, SettingText(Setting::TrackLogDir), options, fLines.get());
}

void NavdropWindow::TrimTrackCommand() {
  if (TrimTrack(CurrentTrackLog(), fTrimUndo, TrimParametersFromSettings(), fLines.get()) > 0) {
    CurrentTrackLog().saved = false;
    Refill();
  }
}

void NavdropWindow::UndoTrimCommand() {
  if (UndoTrimTrack(CurrentTrackLog(), fTrimUndo, fLines.get()) == 0) Refill();
}

void NavdropWindow::SetupTrim() {
  QtTrimSetupDialog dialog(this);
  EditTrimParameters(dialog);
}

void NavdropWindow::CsvParameters() {
  QtCsvParametersDialog dialog(this);
  EditCsvParameters(dialog);
}

void NavdropWindow::SetListHeight(int dialogUnits) {
  const int listHeight = fList->height();
  int target = 0;
  if (dialogUnits > 0) {
    target = dialogUnits * fontMetrics().height() / 8;
    resize(width(), height() - listHeight + target);
  } else if (const QScreen* screen = this->screen()) {
    resize(width(), screen->availableGeometry().height());
  }
}
