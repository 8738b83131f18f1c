// main() of every test executable. Before Qt starts, the user's folders (home, config, data,
// cache) are pointed at a temporary folder, so no test ever reads or writes the real user's
// settings or files; the settings store is sent there as well. GUI test executables get a
// QApplication on the offscreen platform, the others a QCoreApplication.

#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef ODYSSA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <cstdlib>

int main(int argc, char** argv) {
  QTemporaryDir home(QDir::tempPath() + "/odyssa-test-XXXXXX");
  if (!home.isValid()) return 2;
  const QByteArray root = home.path().toLocal8Bit();
  for (const char* sub : {"config", "data", "cache", "runtime", "Documents"})
    QDir(home.path()).mkpath(sub);
  // Qt accepts a runtime folder only when the user alone may enter it.
  QFile::setPermissions(home.path() + "/runtime",
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  auto put = [&root](const char* name, const char* sub) {
    setenv(name, QByteArray(root + sub).constData(), 1);
  };
  put("HOME", "");
  put("XDG_CONFIG_HOME", "/config");
  put("XDG_DATA_HOME", "/data");
  put("XDG_CACHE_HOME", "/cache");
  put("XDG_RUNTIME_DIR", "/runtime");
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::SettingsStore::SetFolder(home.path() + "/config");
  // No map server is selected: tests reach no tile server but the local one a test starts.
  platform::SettingsStore(QStringLiteral("Odyssa"), QStringLiteral("Preferences"))
      .SetInt(QStringLiteral("selectedMap"), -1);

  TestApplication app(argc, argv);
  TestApplication::setOrganizationName(QStringLiteral("OdyssaTests"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
