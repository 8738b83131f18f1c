#pragma once
// A temporary home for a benchmark run of the album's windows: HOME and the user's config, data
// and cache folders point into it and the settings store writes there, so the user's settings,
// projects and tile cache stay untouched; no map server is selected (a benchmark selects its
// local one). Made in main() before the application object, with the offscreen platform unless
// another is set.

#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

struct TBenchHome {
  QTemporaryDir home;

  TBenchHome() {
    for (const char* sub : {"config", "data", "cache", "Documents"})
      QDir(home.path()).mkpath(sub);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto put = [this](const char* name, const char* sub) {
      setenv(name, QFile::encodeName(home.path() + QLatin1String(sub)).constData(), 1);
    };
    put("HOME", "");
    put("XDG_CONFIG_HOME", "/config");
    put("XDG_DATA_HOME", "/data");
    put("XDG_CACHE_HOME", "/cache");
    platform::SettingsStore::SetFolder(home.path() + "/config");
    platform::SettingsStore(QStringLiteral("Odyssa"), QStringLiteral("Preferences"))
        .SetInt(QStringLiteral("selectedMap"), -1);
  }
};
