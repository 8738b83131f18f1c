#pragma once
// The Google Earth window: the selected tracks as a coloured KML document (tab View), as an
// animated replay fed through the local replay server (tab Animate), and the labels and models
// of the replayed tracks (tab Setup). A tool window that stays on top.

#include "album/earth/ReplayPlayer.h"

#include <QDialog>
#include <QUrl>

#include <functional>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;
class TGpsTrackList;
class TReplayServer;
class TTrackFiles;

class TGePlayerWindow : public QDialog {
  Q_OBJECT
 public:
  // tracks: the tracks chosen in the main window (not owned); trackFiles: the registry giving
  // their labels and models (may be null; read here only); defaultModel: the project's model.
  TGePlayerWindow(const TGpsTrackList& tracks, TTrackFiles* trackFiles, const QString& defaultModel,
                  QWidget* parent = nullptr);
  ~TGePlayerWindow() override;

  QTabWidget* Tabs() const { return fTabs; }
  // Writes the static document to the temporary folder's "temp.kml"; empty after a message.
  QString PrepareTracksKMLFile();
  // Starts the replay (server, tracks, link document); false after a message.
  bool StartReplay(quint16 port);
  void AddGeneratedTracks(int count);
  // "Setup Track" for the selected row: the label and model dialog; OK stores them in the
  // row and the replay, and hands those of a registered track to TrackLookChanged.
  void SetupTrack();
  TReplayPlayer& Player() { return fPlayer; }
  QTreeWidget* SetupTree() const { return fTree; }
  QPushButton* PlayButton() const { return fPlay; }
  QAction* SetupTrackAction() const { return fSetupTrackAction; }
  QAction* GenerateTracksAction() const { return fGenerateAction; }

  // Opens a KML file with the desktop's handler; tests replace it.
  std::function<bool(const QUrl&)> OpenUrl;
  // A registered track got a new label or model (file name with ".gpx"): the owner stores
  // them in the open project's registry. The window outlives projects, so it keeps no registry.
  std::function<void(const QString& fileName, const QString& label, const QString& model)>
      TrackLookChanged;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildViewTab();
  void BuildAnimateTab();
  void BuildSetupTab(const TTrackFiles* trackFiles);
  void FillSetupTree();
  void GenerateTracksCommand();
  // The model a row is replayed with: its own, else the project's default.
  QString EffectiveModel(int row) const;
  void PlayPause();
  void TimerTick();
  void ShowTime();
  void LoadSettings();
  void SaveSettings();
  void OpenWithDesktop(const QString& file);

  // One row of the Setup tab: a viewed track (first, in list order) or a generated one.
  struct TSetupEntry {
    QString fileName;  // without extension
    QString label;
    QString model;       // empty: the project's default model
    QString registered;  // the file name in the track registry; empty when not registered
  };

  const TGpsTrackList& fViewTracks;
  std::vector<TSetupEntry> fEntries;
  QString fDefaultModel;
  TReplayPlayer fPlayer;
  std::unique_ptr<TReplayServer> fServer;
  QTabWidget* fTabs;
  QComboBox* fColorBy;
  QCheckBox* fCommonScale;
  QSpinBox* fLineWidth;
  QCheckBox* fAltitudeZero;
  QCheckBox* fExtrude;
  QCheckBox* fIncludeTime;
  QPushButton* fPlay;
  QProgressBar* fProgress;
  QLabel* fTimeLabel;
  QComboBox* fSpeed;
  QComboBox* fModelSize;
  QCheckBox* fSmooth;
  QTreeWidget* fTree;
  QAction* fSetupTrackAction;
  QAction* fGenerateAction;
  QTimer* fTimer;
  bool fViewTracksAdded = false;
};
