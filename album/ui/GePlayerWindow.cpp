/*
 * Runs a tool window with three tabs for sending tracks to an external KML viewer. View writes the
 * tracks to a temporary KML file and opens it with the desktop. Animate replays them through a
 * local server that the viewer polls. Setup edits each track's label and model. fPlayer holds the
 * replay state: StartReplay feeds it the tracks once, starts the server and opens a link file,
 * then the timer drives Tick and the time display. Settings are loaded at construction and saved
 * at the first close, and closing waits, hidden, until the player allows it.
 */
#include "album/ui/GePlayerWindow.h"

#include "album/common/DateTime.h"
#include "album/earth/KmlTrackConvertor.h"
#include "album/earth/ReplayServer.h"
#include "album/earth/SmoothTrack.h"
#include "album/locale/Localization.h"
#include "album/logbook/TrackFiles.h"
#include "album/track/GpsTrackList.h"
#include "album/ui/TrackSetupDialog.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Texts come from module "SetupGEDrawing"; the English default is read as UTF-8.
QString S(const char* item, const char* text) {
  return Tr(QStringLiteral("SetupGEDrawing"), QLatin1String(item), QString::fromUtf8(text));
}

// Each call opens the same named store, so every method takes its own.
platform::SettingsStore Store() {
  return platform::SettingsStore(QStringLiteral("Odyssa"), QStringLiteral("LastUsedValues"));
}

void ShowError(const QString& text) {
  platform::AppMessageBox().ShowMessage(text, platform::MsgIcon::Error, platform::mbOK);
}

}  // namespace

TGePlayerWindow::TGePlayerWindow(const TGpsTrackList& tracks, TTrackFiles* trackFiles,
                                 const QString& defaultModel, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      fViewTracks(tracks),
      fDefaultModel(defaultModel),
      fTabs(new QTabWidget(this)),
      fTimer(new QTimer(this)) {
  setWindowTitle(QStringLiteral("Google Earth"));
  setObjectName(QStringLiteral("GESetupDlg"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fTabs);
  // The tabs must exist before LoadSettings sets their widgets. BuildSetupTab fills fEntries,
  // which FillSetupTree then shows.
  BuildViewTab();
  BuildAnimateTab();
  BuildSetupTab(trackFiles);
  // This is the Models folder beside the executable; the trailing '/' lets file names be appended.
  fPlayer.ModelsPath =
      QDir(QCoreApplication::applicationDirPath() + "/Models").absolutePath() + '/';
  connect(fTimer, &QTimer::timeout, this, &TGePlayerWindow::TimerTick);
  LoadSettings();
  FillSetupTree();
}

TGePlayerWindow::~TGePlayerWindow() = default;

void TGePlayerWindow::BuildViewTab() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  fColorBy = new QComboBox;
  // The row order matters: PrepareTracksKMLFile casts the index to TLegendType.
  fColorBy->addItems({Tr(QStringLiteral("Main"), QStringLiteral("TrackMap.ColorBy.TrackNumber"),
                         QStringLiteral("Track Number")),
                      Tr(QStringLiteral("Main"), QStringLiteral("TrackMap.ColorBy.GPSAltitude"),
                         QStringLiteral("GPS Altitude")),
                      Tr(QStringLiteral("Main"), QStringLiteral("TrackMap.ColorBy.Vario"),
                         QStringLiteral("Vario")),
                      Tr(QStringLiteral("Main"), QStringLiteral("TrackMap.ColorBy.TrackSpeed"),
                         QStringLiteral("Track Speed"))});
  form->addRow(S("ColorTrackBy", "Color track by:"), fColorBy);
  fCommonScale = new QCheckBox(S("CommonScale", "Common scale"));
  fCommonScale->setChecked(true);
  form->addRow(fCommonScale);
  fLineWidth = new QSpinBox;
  fLineWidth->setRange(1, 1000);
  fLineWidth->setValue(2);
  form->addRow(S("LineWidth", "Line width"), fLineWidth);
  fAltitudeZero = new QCheckBox(S("altitudeZero", "Clap track to ground"));
  fExtrude = new QCheckBox(S("extrude", "Connect track to ground"));
  fIncludeTime = new QCheckBox(S("IncludeTime", "Include time information"));
  form->addRow(fAltitudeZero);
  form->addRow(fExtrude);
  form->addRow(fIncludeTime);
  auto* show = new QPushButton(S("Show", "Show"));
  connect(show, &QPushButton::clicked, this, [this] {
    // An empty name means the error has already been shown.
    const QString file = PrepareTracksKMLFile();
    if (!file.isEmpty()) OpenWithDesktop(file);
  });
  form->addRow(show);
  fTabs->addTab(page, S("View", "View"));
}

void TGePlayerWindow::BuildAnimateTab() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* buttons = new QHBoxLayout;
  fPlay = new QPushButton(S("PlayPause", "Play/Pause"));
  auto* stop = new QPushButton(S("StopReplaying", "Stop replaying"));
  auto* prev = new QPushButton(S("PreviousPoint", "Previous point"));
  auto* next = new QPushButton(S("NextPoint", "Next point"));
  for (QPushButton* b : {fPlay, stop, prev, next})
    buttons->addWidget(b);
  v->addLayout(buttons);
  fProgress = new QProgressBar;
  fProgress->setRange(0, 100);
  fProgress->setValue(0);
  v->addWidget(fProgress);
  fTimeLabel = new QLabel(QStringLiteral("-"));
  v->addWidget(fTimeLabel);
  auto* form = new QFormLayout;
  fSpeed = new QComboBox;
  for (int i = 0; i < 8; ++i)
    fSpeed->addItem(QStringLiteral("x %1").arg(1000.0 / ReplaySpeedInterval(i), 0, 'g', 3));
  fSpeed->setCurrentIndex(0);
  form->addRow(S("Speed", "Speed"), fSpeed);
  fModelSize = new QComboBox;
  for (int i = 0; i < 8; ++i)
    fModelSize->addItem(QString::number(ReplayModelScale(i)));
  form->addRow(S("ModelSize", "Model size"), fModelSize);
  fSmooth = new QCheckBox(S("SmoothTracks", "Smooth Tracks"));
  fSmooth->setChecked(true);
  form->addRow(fSmooth);
  v->addLayout(form);
  v->addStretch();
  connect(fPlay, &QPushButton::clicked, this, &TGePlayerWindow::PlayPause);
  // Stop leaves an uninitialised player uninitialised, so the next Play still goes through
  // StartReplay.
  connect(stop, &QPushButton::clicked, this, [this] {
    fTimer->stop();
    if (fPlayer.PlayState != gestNotInited) fPlayer.PlayState = gestPaused;
    fPlayer.Seek(0);
    ShowTime();
  });
  connect(prev, &QPushButton::clicked, this, [this] {
    fPlayer.StepPoint(-1);
    ShowTime();
  });
  connect(next, &QPushButton::clicked, this, [this] {
    fPlayer.StepPoint(1);
    ShowTime();
  });
  connect(fSpeed, &QComboBox::currentIndexChanged, this,
          [this](int i) { fTimer->setInterval(ReplaySpeedInterval(i)); });
  connect(fModelSize, &QComboBox::currentIndexChanged, this,
          [this](int i) { fPlayer.ModelScale = ReplayModelScale(i); });
  fTabs->addTab(page, S("Animate", "Animate"));
}

void TGePlayerWindow::BuildSetupTab(const TTrackFiles* trackFiles) {
  // There is one entry per view track in the same order, so entry i is track i; generated tracks
  // are appended after them.
  for (int i = 0; i < fViewTracks.Count(); ++i) {
    const TGpsTrack& t = fViewTracks[i];
    // Without a registry match, both the file name and the label are the track name, with no
    // registered file and no own model.
    TSetupEntry entry{t.Name, t.Name, QString(), QString()};
    // The registry is searched by the track name plus ".gpx"; with no registry the result is -1.
    const int e = trackFiles ? trackFiles->FindTrack(t.Name + QStringLiteral(".gpx")) : -1;
    if (e >= 0) {
      const TTrackFilesData& r = (*trackFiles)[e];
      // registered keeps the full registry name as the key for TrackLookChanged; the tree shows
      // only base names.
      entry.registered = r.FileName;
      entry.fileName = QFileInfo(r.FileName).completeBaseName();
      entry.label = r.TrackLabel;
      entry.model = QFileInfo(r.TrackModel).completeBaseName();
    }
    fEntries.push_back(entry);
  }
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* tools = new QToolBar;
  fSetupTrackAction = new QAction(S("SetupTrack", "Setup Track"), this);
  fGenerateAction = new QAction(S("GenerateTracks", "Generate Tracks"), this);
  // Both need a track to work on.
  fSetupTrackAction->setEnabled(!fViewTracks.IsEmpty());
  fGenerateAction->setEnabled(!fViewTracks.IsEmpty());
  connect(fSetupTrackAction, &QAction::triggered, this, &TGePlayerWindow::SetupTrack);
  connect(fGenerateAction, &QAction::triggered, this, &TGePlayerWindow::GenerateTracksCommand);
  tools->addAction(fSetupTrackAction);
  tools->addAction(fGenerateAction);
  v->addWidget(tools);
  fTree = new QTreeWidget;
  fTree->setHeaderLabels({QStringLiteral("#"), S("HeaderFile", "File"), S("HeaderLabel", "Label"),
                          S("HeaderModel", "Model")});
  fTree->setRootIsDecorated(false);
  // A right click on the tree offers the same two actions as the toolbar.
  fTree->setContextMenuPolicy(Qt::ActionsContextMenu);
  fTree->addActions({fSetupTrackAction, fGenerateAction});
  connect(fTree, &QTreeWidget::itemDoubleClicked, this, [this] {
    // A double click obeys the same enabled state as the action.
    if (fSetupTrackAction->isEnabled()) SetupTrack();
  });
  v->addWidget(fTree);
  fTabs->addTab(page, S("Setup", "Setup"));
}

void TGePlayerWindow::GenerateTracksCommand() {
  const std::optional<QString> text = platform::AppMessageBox().Prompt(
      S("EnterValue", "Enter value"), S("HowMany", "How many tracks to generate?"),
      QStringLiteral("10"));
  // A cancelled prompt yields no value and adds nothing; GeneratedTrackCount turns the text into a
  // count.
  if (text) AddGeneratedTracks(GeneratedTrackCount(*text));
}

QString TGePlayerWindow::EffectiveModel(int row) const {
  const QString& own = fEntries[std::size_t(row)].model;
  // Example: with no own model and a default of "Models/plane.dae", the result is "plane".
  return own.isEmpty() ? QFileInfo(fDefaultModel).completeBaseName() : own;
}

void TGePlayerWindow::FillSetupTree() {
  // The current row is remembered across the rebuild and clamped if fewer rows remain.
  const int current = fTree->currentItem() ? fTree->indexOfTopLevelItem(fTree->currentItem()) : 0;
  fTree->clear();
  for (int i = 0; i < int(fEntries.size()); ++i) {
    const TSetupEntry& e = fEntries[std::size_t(i)];
    // Column 0 shows the row, which is also the index into fEntries and the player's track index.
    new QTreeWidgetItem(fTree, {QString::number(i), e.fileName, e.label, EffectiveModel(i)});
  }
  const int rows = fTree->topLevelItemCount();
  if (rows > 0) fTree->setCurrentItem(fTree->topLevelItem(std::clamp(current, 0, rows - 1)));
  for (int c = 0; c < 4; ++c)
    fTree->resizeColumnToContents(c);
}

void TGePlayerWindow::SetupTrack() {
  QTreeWidgetItem* item = fTree->currentItem();
  if (!item) return;
  const int row = fTree->indexOfTopLevelItem(item);
  TSetupEntry& e = fEntries[std::size_t(row)];
  TTrackSetupDlg dialog(e.fileName, e.label, e.model, ReplayModelChoices(fPlayer.ModelsPath), this);
  // The dialog must not hide behind the window.
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  show();
  const bool ok = dialog.exec() == QDialog::Accepted;
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  show();
  if (!ok) return;
  e.label = dialog.Label();
  e.model = dialog.Model();
  // The player gets the effective model, while the registry gets e.model, which stays empty when
  // the default applies.
  fPlayer.SetLook(row, e.label, EffectiveModel(row));
  // Only tracks found in the registry are reported; generated and unregistered tracks keep their
  // look in this window only.
  if (!e.registered.isEmpty() && TrackLookChanged) TrackLookChanged(e.registered, e.label, e.model);
  FillSetupTree();
}

QString TGePlayerWindow::PrepareTracksKMLFile() {
  TKmlTrackConvertor c;
  c.tracks = &fViewTracks;
  // The index is used directly as the legend type, matching the row order built in BuildViewTab.
  c.LegendType = static_cast<TLegendType>(fColorBy->currentIndex());
  c.CommonScale = fCommonScale->isChecked();
  c.LineWidth = fLineWidth->value();
  c.AltitudeZero = fAltitudeZero->isChecked();
  c.Extrude = fExtrude->isChecked();
  c.IncludeTime = fIncludeTime->isChecked();
  // The name is fixed, so each Show overwrites the previous file.
  const QString file = QDir::temp().filePath(QStringLiteral("temp.kml"));
  QString error;
  if (!c.ConvertToKML(file, &error)) {
    ShowError(error);
    return {};
  }
  return file;
}

void TGePlayerWindow::OpenWithDesktop(const QString& file) {
  const QUrl url = QUrl::fromLocalFile(file);
  // When the OpenUrl hook is set it replaces the desktop call, and its result decides the message
  // the same way.
  if (!(OpenUrl ? OpenUrl(url) : QDesktopServices::openUrl(url)))
    ShowError(S("NoKmlViewer", "No program could open the KML file:") + u' ' + file);
}

bool TGePlayerWindow::StartReplay(quint16 port) {
  // The server is created once and kept for later replays. On a listen failure it is dropped so
  // that the next Play tries again.
  if (!fServer) {
    fServer = std::make_unique<TReplayServer>(fPlayer);
    QString error;
    if (!fServer->Listen(port, &error)) {
      fServer.reset();
      ShowError(error);
      return false;
    }
    // The port is taken from the server after listening, not from the requested value.
    fPlayer.Port = fServer->Port();
  }
  // fViewTracksAdded makes the view tracks go to the player only once, even when a later step
  // fails and Play is pressed again.
  for (int i = 0; !fViewTracksAdded && i < fViewTracks.Count(); ++i) {
    const TGpsTrack& t = fViewTracks[i];
    fTimeLabel->setText(S("PreparingTracks", "Preparing Tracks") + " : " +
                        QString::number(100 * i / fViewTracks.Count()) + '%');
    std::unique_ptr<TGpsTrack> copy;
    // Either way the player receives a new track and the view tracks stay as they are.
    if (fSmooth->isChecked()) {
      copy = GenerateSmoothTrack(t);
    } else {
      copy = std::make_unique<TGpsTrack>();
      copy->addTrack(t);
    }
    // i is both the view track and the entry row.
    fPlayer.AddTrack(std::move(copy), fEntries[std::size_t(i)].label, EffectiveModel(i), i);
  }
  fViewTracksAdded = true;
  // Initialise failing leaves the tracks added, so a retry does not add them twice.
  if (!fPlayer.Initialise()) {
    ShowError(S("NothingToReplay", "None of the tracks has points with times to replay."));
    return false;
  }
  // Scale and interval are set here from the combos, since their change handlers run only when a
  // choice changes.
  fPlayer.ModelScale = ReplayModelScale(fModelSize->currentIndex());
  fTimer->setInterval(ReplaySpeedInterval(fSpeed->currentIndex()));
  // The link document goes to a second temporary file; opening it lets the viewer start polling
  // the server.
  const QString link = QDir::temp().filePath(QStringLiteral("tempanim.kml"));
  QString error;
  if (!WriteKmlFile(link, fPlayer.LinkDocument(), &error)) {
    ShowError(error);
    return false;
  }
  fTimeLabel->setText(Tr(QStringLiteral("Msg"), QStringLiteral("WaitingGE"),
                         QStringLiteral("Waiting for Google Earth to start...")));
  OpenWithDesktop(link);
  return true;
}

void TGePlayerWindow::AddGeneratedTracks(int count) {
  if (fViewTracks.IsEmpty()) return;
  QRandomGenerator* random = QRandomGenerator::global();
  for (int i = 0; i < count; ++i) {
    // The source is drawn only from the original view tracks; bounded(n) gives 0..n-1.
    const TGpsTrack& source = fViewTracks[random->bounded(fViewTracks.Count())];
    // Numbered from 1 among the generated tracks.
    const QString number = QString::number(int(fEntries.size()) - fViewTracks.Count() + 1);
    fEntries.push_back({"gen" + number, "g" + number, QString(), QString()});
    const int row = int(fEntries.size()) - 1;
    fPlayer.AddTrack(GenerateSyntheticTrack(source, *random), fEntries.back().label,
                     EffectiveModel(row), row);
  }
  FillSetupTree();
}

void TGePlayerWindow::PlayPause() {
  if (fPlayer.PlayState == gestNotInited) {
    // The port comes from the stored settings, or DefaultReplayPort. This first press only
    // prepares and opens the replay and does not start the timer.
    if (!StartReplay(quint16(Store().Int(QStringLiteral("GESetup_Port"), DefaultReplayPort))))
      return;
    ShowTime();
    return;
  }
  if (fPlayer.PlayState == gestPlaying) {
    fPlayer.PlayState = gestPaused;
    fTimer->stop();
  } else {
    fPlayer.PlayState = gestPlaying;
    fTimer->start();
  }
}

void TGePlayerWindow::TimerTick() {
  // The timer stops when Tick returns false or the window has been closed; the display is still
  // updated for that last tick.
  if (!fPlayer.Tick() || fPlayer.WinState == gewsClosed) fTimer->stop();
  ShowTime();
}

void TGePlayerWindow::ShowTime() {
  fTimeLabel->setText(
      QDateTime::fromSecsSinceEpoch(fPlayer.CurrentTime, Qt::UTC).toString(Qt::ISODate));
  fProgress->setValue(fPlayer.ProgressPosition());
}

void TGePlayerWindow::LoadSettings() {
  platform::SettingsStore s = Store();
  fSpeed->setCurrentIndex(int(s.Int(QStringLiteral("GESetup_Speed"), 0)));
  fModelSize->setCurrentIndex(int(s.Int(QStringLiteral("GESetup_ModelScale"), 0)));
  fColorBy->setCurrentIndex(int(s.Int(QStringLiteral("GESetup_ColorBy"), ltGpsAlt)));
  fLineWidth->setValue(int(s.Int(QStringLiteral("GESetup_LineWidth"), 2)));
  fAltitudeZero->setChecked(s.Bool(QStringLiteral("GESetup_AltZero"), false));
  fExtrude->setChecked(s.Bool(QStringLiteral("GESetup_ConnectToGround"), false));
  fIncludeTime->setChecked(s.Bool(QStringLiteral("GESetup_IncludeTime"), false));
  fCommonScale->setChecked(s.Bool(QStringLiteral("GESetup_CommonScale"), true));
  fTabs->setCurrentIndex(int(s.Int(QStringLiteral("GESetup_PageIndex"), 0)));
  const QString p = QStringLiteral("GESetup_Position_");
  // Geometry is restored only once a width has been saved, so a first run keeps Qt's placement.
  if (s.Contains(p + "_Width"))
    setGeometry(int(s.Int(p + "_Left", 100)), int(s.Int(p + "_Top", 100)),
                int(s.Int(p + "_Width", 400)), int(s.Int(p + "_Height", 300)));
}

void TGePlayerWindow::SaveSettings() {
  platform::SettingsStore s = Store();
  s.SetInt(QStringLiteral("GESetup_Speed"), fSpeed->currentIndex());
  s.SetInt(QStringLiteral("GESetup_ModelScale"), fModelSize->currentIndex());
  s.SetInt(QStringLiteral("GESetup_ColorBy"), fColorBy->currentIndex());
  s.SetInt(QStringLiteral("GESetup_LineWidth"), fLineWidth->value());
  s.SetBool(QStringLiteral("GESetup_AltZero"), fAltitudeZero->isChecked());
  s.SetBool(QStringLiteral("GESetup_ConnectToGround"), fExtrude->isChecked());
  s.SetBool(QStringLiteral("GESetup_IncludeTime"), fIncludeTime->isChecked());
  s.SetBool(QStringLiteral("GESetup_CommonScale"), fCommonScale->isChecked());
  s.SetInt(QStringLiteral("GESetup_PageIndex"), fTabs->currentIndex());
  const QString p = QStringLiteral("GESetup_Position_");
  s.SetInt(p + "_Width", width());
  s.SetInt(p + "_Height", height());
  s.SetInt(p + "_Top", y());
  s.SetInt(p + "_Left", x());
  // Sync writes the values out at once instead of waiting.
  s.Sync();
}

void TGePlayerWindow::closeEvent(QCloseEvent* event) {
  // Settings are saved only at the first close. When the watchdog closes again, WinState is
  // already closed and the save is skipped.
  if (fPlayer.WinState != gewsClosed) SaveSettings();
  // Marking the window closed also makes any later TimerTick stop the timer.
  fPlayer.WinState = gewsClosed;
  fTimer->stop();
  // Google Earth keeps polling until it receives the final answer (or a second passes without
  // a request): the window hides and stays until then.
  if (fServer && !fPlayer.MayClose()) {
    // The event is ignored so the window and its server stay alive while the viewer is still being
    // answered.
    event->ignore();
    hide();
    // The watchdog belongs to the window and checks every 100 ms. Once MayClose holds, close()
    // comes back here and, with the server finished, reaches QDialog's normal close.
    auto* watchdog = new QTimer(this);
    connect(watchdog, &QTimer::timeout, this, [this, watchdog] {
      if (!fPlayer.MayClose()) return;
      watchdog->stop();
      close();
    });
    watchdog->start(100);
    return;
  }
  QDialog::closeEvent(event);
}
