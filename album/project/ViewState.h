#pragma once
// What the user was looking at in a project, stored per project in the settings store of
// "Odyssa" under Projects/<project name>/Settings, and the main window's own sizes under
// FormSettings/Main. Restored when the project (or the album) opens again.

#include <QList>
#include <QMap>
#include <QString>

namespace project {

// Column widths by ColumnWidthKey of the column's caption (columns without one are not kept).
using TColumnWidths = QMap<QString, int>;
// A caption as a key of the store: "/" and "\" (group separators there) become "_".
QString ColumnWidthKey(const QString& caption);

struct TProjectViewState {
  int activeTab = 0;         // page of the main page control
  int trackListActive = 0;   // page of the tracks/waypoints/routes page control
  QString selectedTrack;     // caption of the focused track item; empty: none
  QString selectedWaypoint;  // caption of the focused waypoint item; empty: none
  QString selectedRecord;    // row signature of the selected record
  int colorBy = 1;           // item of the map's colour choice
  int trackGroupping = 0;    // TTrackGroupping
  TColumnWidths recordsHeader, trackListHeader, trackPropsHeader;
};

// Reads the state stored for a project (by its name, the folder's last component); what is
// not stored keeps the defaults above.
TProjectViewState LoadProjectViewState(const QString& projectName);
// Stores it: TrackListActive only when the tracks page (1) is active, SelectedRecord only
// when the records page (0) is; SelectedTrack and SelectedWaypoint are removed when empty;
// each column width is stored as at least 10.
void SaveProjectViewState(const QString& projectName, const TProjectViewState& state);

struct TWindowSettings {
  int trackPropsHeight = 0, elevationChartHeight = 0, trackListWidth = 0,
      detailsPanelBigWidth = 0;  // [px]; 0: not stored
  bool maximized = false;
  // Only kept for a normal window; 0 size: not stored.
  int height = 0, width = 0, top = 0, left = 0;
};
TWindowSettings LoadWindowSettings();
// Sizes as strings; WindowState "max" or "normal", and the window's place only when normal.
void SaveWindowSettings(const TWindowSettings& settings);

}  // namespace project
