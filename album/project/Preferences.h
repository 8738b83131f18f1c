#pragma once
// The user's preferences that belong to no project: tool-bar icons, tracks on the map, the
// camera's time zone, the four custom record fields and the flight measurement options. Kept
// under "Preferences" in the album's settings store.

#include "album/measure/MeasureOptions.h"

#include <QString>

#include <array>

class TPreferences {
 public:
  bool ShowButtonIcons = true;
  int MaxTracksToShow = 3;
  int CameraTimeZone = 0;  // [s] camera clock minus UTC
  std::array<bool, 4> ShowField{true, false, false, false};
  std::array<QString, 4> FieldName{QStringLiteral("Custom"), QStringLiteral("Field 2"),
                                   QStringLiteral("Field 3"), QStringLiteral("Field 4")};
  TMeasureTrackOptions MeasureOptions;

  // Reads every stored value; absent or unreadable values keep the current ones. A PPM
  // Livingstone minimum below the start radius becomes the radius + 100 m.
  void LoadSettings();
  // Writes every value: distances as decimal text with ".", bonuses in thousandths.
  void SaveSettings() const;
};

// The process-wide preferences.
TPreferences& Preferences();

// The camera time zone [s] from the dialog's sign ("+" or "-") and "hh:mm:ss"; false when the
// time is not of that form.
bool ParseCameraTimeZone(const QString& sign, const QString& time, int& seconds);
// The sign and "hh:mm:ss" of a time zone [s].
void FormatCameraTimeZone(int seconds, QString& sign, QString& time);
