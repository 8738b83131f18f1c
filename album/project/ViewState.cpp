#include "album/project/ViewState.h"

#include "platform/SettingsStore.h"

#include <algorithm>

namespace project {

namespace {

constexpr int kMinColumnWidth = 10;  // [px]

QString SettingsGroup(const QString& projectName) {
  return QStringLiteral("Projects/") + projectName + QStringLiteral("/Settings");
}

TColumnWidths LoadWidths(const QString& group) {
  platform::SettingsStore store(QStringLiteral("Odyssa"), group);
  TColumnWidths widths;
  for (const QString& key : store.Keys()) {
    const qint64 width = store.Int(key, -1);
    if (width > 0) widths.insert(key, int(std::max<qint64>(width, kMinColumnWidth)));
  }
  return widths;
}

void SaveWidths(const QString& group, const TColumnWidths& widths) {
  platform::SettingsStore store(QStringLiteral("Odyssa"), group);
  for (auto it = widths.begin(); it != widths.end(); ++it)
    if (!it.key().isEmpty())
      store.SetInt(ColumnWidthKey(it.key()), std::max(it.value(), kMinColumnWidth));
}

}  // namespace

QString ColumnWidthKey(const QString& caption) {
  QString key = caption;
  key.replace(u'/', u'_').replace(u'\\', u'_');
  return key;
}

TProjectViewState LoadProjectViewState(const QString& projectName) {
  TProjectViewState s;
  const QString group = SettingsGroup(projectName);
  {
    platform::SettingsStore store(QStringLiteral("Odyssa"), group);
    s.activeTab = int(store.Int(QStringLiteral("ActiveTab"), s.activeTab));
    s.trackListActive = int(store.Int(QStringLiteral("TrackListActive"), s.trackListActive));
    s.selectedTrack = store.String(QStringLiteral("SelectedTrack"));
    s.selectedWaypoint = store.String(QStringLiteral("SelectedWaypoint"));
    s.selectedRecord = store.String(QStringLiteral("SelectedRecord"));
    s.colorBy = int(store.Int(QStringLiteral("ColorBy"), s.colorBy));
    s.trackGroupping = int(store.Int(QStringLiteral("TrackGroupping"), s.trackGroupping));
  }
  s.recordsHeader = LoadWidths(group + QStringLiteral("/RecordsHeader"));
  s.trackListHeader = LoadWidths(group + QStringLiteral("/TrackListHeader"));
  s.trackPropsHeader = LoadWidths(group + QStringLiteral("/TrackPropsHeader"));
  return s;
}

void SaveProjectViewState(const QString& projectName, const TProjectViewState& s) {
  const QString group = SettingsGroup(projectName);
  {
    platform::SettingsStore store(QStringLiteral("Odyssa"), group);
    store.SetInt(QStringLiteral("ActiveTab"), s.activeTab);
    if (s.activeTab == 1) store.SetInt(QStringLiteral("TrackListActive"), s.trackListActive);
    if (s.selectedTrack.isEmpty())
      store.Remove(QStringLiteral("SelectedTrack"));
    else
      store.SetString(QStringLiteral("SelectedTrack"), s.selectedTrack);
    if (s.selectedWaypoint.isEmpty())
      store.Remove(QStringLiteral("SelectedWaypoint"));
    else
      store.SetString(QStringLiteral("SelectedWaypoint"), s.selectedWaypoint);
    if (s.activeTab == 0) store.SetString(QStringLiteral("SelectedRecord"), s.selectedRecord);
    store.SetInt(QStringLiteral("ColorBy"), s.colorBy);
    store.SetInt(QStringLiteral("TrackGroupping"), s.trackGroupping);
  }
  SaveWidths(group + QStringLiteral("/RecordsHeader"), s.recordsHeader);
  SaveWidths(group + QStringLiteral("/TrackListHeader"), s.trackListHeader);
  SaveWidths(group + QStringLiteral("/TrackPropsHeader"), s.trackPropsHeader);
}

TWindowSettings LoadWindowSettings() {
  platform::SettingsStore store(QStringLiteral("Odyssa"), QStringLiteral("FormSettings/Main"));
  auto number = [&](const char* key) {
    bool ok = false;
    const int value = store.String(QLatin1String(key)).toInt(&ok);
    return ok ? value : 0;
  };
  TWindowSettings w;
  w.trackPropsHeight = number("TrackPropsHeight");
  w.elevationChartHeight = number("ElevationChartHeight");
  w.trackListWidth = number("TrackListWidth");
  w.detailsPanelBigWidth = number("DetailsPanelBigWidth");
  w.maximized = store.String(QStringLiteral("WindowState")) == QLatin1String("max");
  w.height = number("WindowHeight");
  w.width = number("WindowWidth");
  w.top = number("WindowTop");
  w.left = number("WindowLeft");
  return w;
}

void SaveWindowSettings(const TWindowSettings& w) {
  platform::SettingsStore store(QStringLiteral("Odyssa"), QStringLiteral("FormSettings/Main"));
  auto set = [&](const char* key, int value) {
    store.SetString(QLatin1String(key), QString::number(value));
  };
  set("TrackPropsHeight", w.trackPropsHeight);
  set("ElevationChartHeight", w.elevationChartHeight);
  set("TrackListWidth", w.trackListWidth);
  set("DetailsPanelBigWidth", w.detailsPanelBigWidth);
  store.SetString(QStringLiteral("WindowState"),
                  w.maximized ? QStringLiteral("max") : QStringLiteral("normal"));
  if (!w.maximized) {
    set("WindowHeight", w.height);
    set("WindowWidth", w.width);
    set("WindowTop", w.top);
    set("WindowLeft", w.left);
  }
}

}  // namespace project
