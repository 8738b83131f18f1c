/*
 * Checks the folders the platform layer resolves: the data folder holds LNG/English.data and still
 * holds LNG when ODYSSA_DATA_DIR names a missing folder, and the user folders lie under HOME and
 * exist.
 */
#include "platform/AppFolders.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace platform;

TEST(AppFolders, DataFolderHoldsTheLanguageFiles) {
  const QString data = DataFolder();
  ASSERT_FALSE(data.isEmpty());
  EXPECT_TRUE(QFileInfo(data + "/LNG/English.data").isFile());
}

TEST(AppFolders, DataFolderFallsBackToTheSourceTreeWhenTheOverrideIsWrong) {
  const QByteArray saved = qgetenv("ODYSSA_DATA_DIR");
  qputenv("ODYSSA_DATA_DIR", "/nonexistent/odyssa-data");
  const QString data = DataFolder();
  // The variable is restored right after the call, before any check.
  qputenv("ODYSSA_DATA_DIR", saved);
  EXPECT_TRUE(QFileInfo(data + "/LNG").isDir()) << data.toStdString();
}

TEST(AppFolders, UserFoldersLieInTheTestHomeAndAreCreated) {
  const QString home = qEnvironmentVariable("HOME");
  const QString userData = UserDataFolder("Odyssa");
  EXPECT_TRUE(userData.startsWith(home)) << userData.toStdString();
  EXPECT_TRUE(QFileInfo(userData).isDir());
  EXPECT_TRUE(DocumentsFolder().startsWith(home));
}
