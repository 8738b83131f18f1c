#pragma once
// The state of the animated replay in Google Earth: the animated tracks with their labels and
// models, the common replay time, and the four KML texts Google Earth receives (the network
// link it opens, the full document, the updates and the empty update).

#include "album/track/GpsTrack.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum TGEPlayerWinState { gewsNotInited, gewsNormal, gewsClosed };
enum TGEPlayState { gestNotInited, gestPlaying, gestPaused };

// The default port of the replay server (the setting "GESetup_Port" may choose another).
constexpr quint16 DefaultReplayPort = 7777;
// Milliseconds of timer per second of track time, by index of the speed list (other: 100).
int ReplaySpeedInterval(int index);
// Scale of the models by index of the size list (other: 1).
int ReplayModelScale(int index);
// The models a track may be given: an empty entry (the project's default model) followed by
// the names without extension of the "*.dae" files in folder, sorted.
QStringList ReplayModelChoices(const QString& folder);

class TReplayPlayer {
 public:
  struct TTrack {
    std::unique_ptr<TGpsTrack> track;
    QString label;
    QString model;  // file name without ".dae"
    int current = 0;
    int key = -1;  // the caller's own number of the track
  };

  void AddTrack(std::unique_ptr<TGpsTrack> track, const QString& label, const QString& model,
                int key = -1);
  // Gives the track added with key a new label and model (for the next full document).
  void SetLook(int key, const QString& label, const QString& model);
  int Count() const { return static_cast<int>(fTracks.size()); }
  const TTrack& Track(int i) const { return fTracks[std::size_t(i)]; }

  // Drops tracks without points or without times, sets the time range and starts paused at
  // its beginning. False when no track is left to animate.
  bool Initialise();

  // One second of track time on; false once the end is reached.
  bool Tick();
  // 0..100 along the replay.
  int ProgressPosition() const;
  void Seek(int position);
  // To the next (direction > 0) or previous point time of any track.
  void StepPoint(int direction);

  // The document Google Earth opens: a network link polling the server.
  QString LinkDocument() const;
  // The answer when a request arrives while another is being answered.
  QString EmptyUpdate() const;
  // The answer to a request: the full document the first time, then the changes; records
  // the request time and, once the window is closed, that the final answer went out.
  QString Answer();
  // Whether the player may close: the window is closed and Google Earth has stopped asking
  // (a second since the last request, the final answer sent, or no request at all).
  bool MayClose() const;

  QString ModelsPath;  // folder of the .dae files, with its trailing separator
  quint16 Port = DefaultReplayPort;
  int ModelScale = 1;
  quint32 MinTime = 0, MaxTime = 0, CurrentTime = 0, ProgressStep = 1;
  TGEPlayState PlayState = gestNotInited;
  TGEPlayerWinState WinState = gewsNotInited;
  bool SendFirstKml = true;
  bool Working = false;
  bool ForeverExpiresSent = false;

 private:
  QString Href() const;
  void MoveToCurrentTime();

  std::vector<TTrack> fTracks;
  QElapsedTimer fLastRequest;  // invalid before the first request
};
