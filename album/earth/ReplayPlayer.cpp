/*
 * Replays several tracks in Google Earth in time order through a network link. LinkDocument is
 * loaded once and makes Google Earth fetch Href at a 0.1 interval. Each fetch is answered by
 * Answer, whose first reply creates a model and a label placemark per track with ids mPM<i> and
 * lPM<i>; later replies only move them through Change updates. Initialise must run first: it drops
 * tracks without usable times and sets the time range. Tick, Seek and StepPoint move CurrentTime,
 * and MoveToCurrentTime advances each track's current index to follow it, resetting to 0 whenever
 * time may have moved back.
 */
#include "album/earth/ReplayPlayer.h"

#include "album/earth/KmlWriter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using kml::Add;

// Indices 0..7 pick from the table; any other index gives 100.
int ReplaySpeedInterval(int index) {
  static constexpr int intervals[] = {1000, 500, 200, 100, 50, 33, 20, 1};
  return index >= 0 && index < 8 ? intervals[index] : 100;
}

// Indices 0..7 pick from the table; any other index gives 1.
int ReplayModelScale(int index) {
  static constexpr int scales[] = {1, 2, 3, 4, 5, 10, 20, 30};
  return index >= 0 && index < 8 ? scales[index] : 1;
}

QStringList ReplayModelChoices(const QString& folder) {
  // The first choice is empty, meaning no model. The others are the base names of the folder's
  // .dae files, sorted by name ignoring case, so "glider.v2.dae" appears as "glider.v2".
  QStringList out{QString()};
  const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.dae")}, QDir::Files,
                                                         QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& f : files)
    out << f.completeBaseName();
  return out;
}

void TReplayPlayer::AddTrack(std::unique_ptr<TGpsTrack> track, const QString& label,
                             const QString& model, int key) {
  // The player takes ownership of the track. Its cursor starts at 0, and key groups tracks for
  // SetLook.
  fTracks.push_back({std::move(track), label, model, 0, key});
}

// Every track added with this key takes the new label and model.
void TReplayPlayer::SetLook(int key, const QString& label, const QString& model) {
  for (TTrack& t : fTracks)
    if (t.key == key) {
      t.label = label;
      t.model = model;
    }
}

bool TReplayPlayer::Initialise() {
  // Tracks without points, or whose first time is 0, cannot be placed in time, so they are removed
  // before the range is computed.
  std::erase_if(fTracks, [](const TTrack& t) {
    return t.track->Points.IsEmpty() || t.track->Points[0].time == 0;
  });
  if (fTracks.empty()) return false;
  MinTime = std::numeric_limits<quint32>::max();
  MaxTime = 0;
  for (TTrack& t : fTracks) {
    MinTime = std::min(MinTime, t.track->Points[0].time);
    // MinTime becomes the earliest first time and MaxTime the latest last time over the remaining
    // tracks.
    MaxTime = std::max(MaxTime, t.track->Points.Last().time);
    t.current = 0;
  }
  CurrentTime = MinTime;
  // A replay shorter than 100 s still moves the bar a step per second.
  ProgressStep = std::max<quint32>(1, (MaxTime - MinTime) / 100);
  // Playback starts paused at the earliest time, and SendFirstKml makes the next Answer send the
  // full document.
  PlayState = gestPaused;
  WinState = gewsNormal;
  SendFirstKml = true;
  return true;
}

bool TReplayPlayer::Tick() {
  // Advances one time unit and returns false once MaxTime is reached, so the caller knows playing
  // has ended.
  if (CurrentTime >= MaxTime) return false;
  ++CurrentTime;
  return CurrentTime < MaxTime;
}

int TReplayPlayer::ProgressPosition() const {
  // Gives the offset in ProgressStep units, capped at 100: with MinTime 1000 and ProgressStep 36,
  // time 2800 gives 50.
  return static_cast<int>(std::min<quint32>(100, (CurrentTime - MinTime) / ProgressStep));
}

void TReplayPlayer::Seek(int position) {
  // Reverses ProgressPosition: position 50 with step 36 and MinTime 1000 gives 2800, clamped to
  // the range; a negative position counts as 0. Cursors restart at 0 because the new time may lie
  // before them and MoveToCurrentTime only moves forward.
  CurrentTime = std::clamp<quint32>(quint32(std::max(position, 0)) * ProgressStep + MinTime,
                                    MinTime, MaxTime);
  for (TTrack& t : fTracks)
    t.current = 0;
}

// Jumps to the nearest point time of any track strictly after CurrentTime when direction is
// positive, otherwise strictly before it; nothing changes when no such point exists.
void TReplayPlayer::StepPoint(int direction) {
  quint32 best = CurrentTime;
  bool found = false;
  for (const TTrack& t : fTracks)
    for (const TGpsPoint& p : t.track->Points) {
      const bool candidate = direction > 0 ? p.time > CurrentTime : p.time < CurrentTime;
      if (!candidate) continue;
      if (!found || (direction > 0 ? p.time < best : p.time > best)) best = p.time;
      found = true;
    }
  if (!found) return;
  // Cursors are reset only when stepping back, since MoveToCurrentTime can catch them up going
  // forward.
  if (best < CurrentTime)
    for (TTrack& t : fTracks)
      t.current = 0;
  CurrentTime = best;
}

// The address the server listens on: "localhost" may name ::1 first, where nothing answers.
QString TReplayPlayer::Href() const {
  return QStringLiteral("http://127.0.0.1:") + QString::number(Port) + QStringLiteral("/kml.php");
}

// Builds the document opened once in Google Earth: a view of the first track's first point at
// range 1000 and tilt 45, and a network link that refetches Href every 0.1 and flies to the
// returned view.
QString TReplayPlayer::LinkDocument() const {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("kml");
  root.append_attribute("xmlns") = kml::Kml21Namespace;
  pugi::xml_node d = root.append_child("Document");
  Add(d, "visibility", "1");
  Add(d, "name", "Odyssa Animation");
  Add(d, "open", "1");
  if (!fTracks.empty() && !fTracks[0].track->Points.IsEmpty()) {
    const TGpsPoint& p = fTracks[0].track->Points[0];
    pugi::xml_node look = d.append_child("LookAt");
    Add(look, "longitude", kml::Number(p.longitude));
    Add(look, "latitude", kml::Number(p.latitude));
    Add(look, "altitude", kml::Number(p.altitude));
    Add(look, "range", "1000");
    Add(look, "tilt", "45");
    Add(look, "heading", "0");
    Add(look, "altitudeMode", "absolute");
  }
  pugi::xml_node link = d.append_child("NetworkLink");
  Add(link, "name", "Tracks replay");
  Add(link, "flyToView", "1");
  Add(link, "refreshVisibility", "1");
  pugi::xml_node l = link.append_child("Link");
  Add(l, "href", Href());
  Add(l, "refreshMode", "onInterval");
  Add(l, "refreshInterval", "0.1");
  return kml::DocumentText(doc);
}

// Builds an update that names Href and changes nothing.
QString TReplayPlayer::EmptyUpdate() const {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("kml");
  root.append_attribute("xmlns") = kml::Kml21Namespace;
  Add(root.append_child("NetworkLinkControl").append_child("Update"), "targetHref", Href());
  return kml::DocumentText(doc);
}

void TReplayPlayer::MoveToCurrentTime() {
  for (TTrack& t : fTracks) {
    const TGpsPointList& pts = t.track->Points;
    // The clamp makes the cursor a valid index (0 for an empty list) before it advances to the
    // first point whose time is not before CurrentTime, or to the last point. Times 10, 20, 30
    // with CurrentTime 15 give index 1.
    t.current = std::clamp(t.current, 0, std::max(pts.Count() - 1, 0));
    while (t.current < pts.Count() - 1 && pts[t.current].time < CurrentTime)
      ++t.current;
  }
}

namespace {

QString Degrees(double radians) {
  // Converts radians to degrees, so pi/2 becomes 90.
  return kml::Number(radians * 180 / std::numbers::pi);
}

// Places a model at the point, turned by its heading, tilt and bank and scaled equally on all
// three axes; the Link to a model file is written only when href is not empty.
void FillModel(pugi::xml_node model, const TGpsPoint& p, int scale, const QString& href) {
  Add(model, "altitudeMode", "absolute");
  pugi::xml_node loc = model.append_child("Location");
  Add(loc, "longitude", kml::Number(p.longitude));
  Add(loc, "latitude", kml::Number(p.latitude));
  Add(loc, "altitude", kml::Number(p.altitude));
  pugi::xml_node o = model.append_child("Orientation");
  Add(o, "heading", Degrees(p.heading));
  Add(o, "tilt", Degrees(p.tilt));
  Add(o, "roll", Degrees(p.gliderBank));
  pugi::xml_node s = model.append_child("Scale");
  for (const char* axis : {"x", "y", "z"})
    Add(s, axis, QString::number(scale));
  if (!href.isEmpty()) Add(model.append_child("Link"), "href", href);
}

void FillPoint(pugi::xml_node point, const TGpsPoint& p) {
  Add(point, "altitudeMode", "absolute");
  Add(point, "coordinates", kml::Coordinates(p.longitude, p.latitude, p.altitude));
}

}  // namespace

QString TReplayPlayer::Answer() {
  // Each request restarts the timer that MayClose reads, and the cursors catch up with CurrentTime
  // before positions are read.
  fLastRequest.start();
  MoveToCurrentTime();
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("kml");
  root.append_attribute("xmlns") = kml::Kml21Namespace;
  if (SendFirstKml) {
    pugi::xml_node d = root.append_child("Document");
    pugi::xml_node style = d.append_child("Style");
    // Style TA1 shrinks the label placemarks' icon to 0.01, so their label text is what shows.
    style.append_attribute("id") = "TA1";
    Add(style.append_child("IconStyle"), "scale", "0.01");
    Add(style.append_child("LabelStyle"), "scale", "1");
    pugi::xml_node models = d.append_child("Folder");
    Add(models, "name", "Models");
    Add(models, "open", "0");
    for (int i = 0; i < Count(); ++i) {
      const TTrack& t = fTracks[std::size_t(i)];
      pugi::xml_node pm = models.append_child("Placemark");
      pm.append_attribute("id") = ("mPM" + QString::number(i)).toUtf8().constData();
      Add(pm, "name", t.label);
      FillModel(pm.append_child("Model"), t.track->Points[t.current], ModelScale,
                t.model.isEmpty() ? QString() : ModelsPath + t.model + QStringLiteral(".dae"));
    }
    pugi::xml_node labels = d.append_child("Folder");
    Add(labels, "name", "Labels");
    Add(labels, "open", "0");
    for (int i = 0; i < Count(); ++i) {
      const TTrack& t = fTracks[std::size_t(i)];
      pugi::xml_node pm = labels.append_child("Placemark");
      pm.append_attribute("id") = ("lPM" + QString::number(i)).toUtf8().constData();
      Add(pm, "name", t.label);
      Add(pm, "styleUrl", "#TA1");
      FillPoint(pm.append_child("Point"), t.track->Points[t.current]);
    }
  } else {
    pugi::xml_node control = root.append_child("NetworkLinkControl");
    // A long refresh period makes Google Earth stop asking.
    if (WinState == gewsClosed || PlayState == gestNotInited)
      Add(control, "minRefreshPeriod", "36000");
    pugi::xml_node update = control.append_child("Update");
    Add(update, "targetHref", Href());
    // Later answers change both placemarks by id and pass an empty href, so the model file is
    // named only in the first answer.
    for (int i = 0; i < Count(); ++i) {
      const TTrack& t = fTracks[std::size_t(i)];
      const TGpsPoint& p = t.track->Points[t.current];
      pugi::xml_node model = update.append_child("Change").append_child("Placemark");
      model.append_attribute("targetId") = ("mPM" + QString::number(i)).toUtf8().constData();
      FillModel(model.append_child("Model"), p, ModelScale, {});
      pugi::xml_node label = update.append_child("Change").append_child("Placemark");
      label.append_attribute("targetId") = ("lPM" + QString::number(i)).toUtf8().constData();
      FillPoint(label.append_child("Point"), p);
    }
  }
  // After the first answer only updates follow, until Initialise sets the flag again.
  SendFirstKml = false;
  // Once an answer has gone out while the window is closed, MayClose allows closing.
  if (WinState == gewsClosed) ForeverExpiresSent = true;
  return kml::DocumentText(doc);
}

// Closing is allowed only when the window is closed, and then only if no request was ever timed,
// the closing answer has gone out, or more than 1000 have passed since the last request.
bool TReplayPlayer::MayClose() const {
  if (WinState != gewsClosed) return false;
  return !fLastRequest.isValid() || ForeverExpiresSent || fLastRequest.elapsed() > 1000;
}
