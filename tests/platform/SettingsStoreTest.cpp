#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::SettingsStore;

TEST(SettingsStore, TestsNeverTouchTheUsersSettings) {
  SettingsStore store("Odyssa");
  EXPECT_TRUE(store.Location().startsWith(SettingsStore::Folder())) << store.Location().toStdString();
  EXPECT_FALSE(SettingsStore::Folder().isEmpty());
}

TEST(SettingsStore, ValuesSurviveReopeningAndGroupsAreSeparate) {
  {
    SettingsStore prefs("Odyssa", "Preferences");
    prefs.SetString("FieldName1", "Höhe & Zeit");
    prefs.SetBool("ShowButtonIcons", false);
    prefs.SetInt("CameraTimeZone", -1800);
    ASSERT_TRUE(prefs.Sync());
  }
  SettingsStore prefs("Odyssa", "Preferences");
  EXPECT_EQ(prefs.String("FieldName1"), QString("Höhe & Zeit"));
  EXPECT_FALSE(prefs.Bool("ShowButtonIcons", true));
  EXPECT_EQ(prefs.Int("CameraTimeZone", 0), -1800);
  EXPECT_EQ(prefs.String("ShowButtonIcons"), QString("False"));  // stored as text

  SettingsStore other("Odyssa", "LastUsedValues");
  EXPECT_FALSE(other.Contains("FieldName1"));
  SettingsStore navdrop("Navdrop");
  EXPECT_NE(navdrop.Location(), prefs.Location());
}

TEST(SettingsStore, UnreadableValuesGiveTheDefault) {
  SettingsStore store("Odyssa", "Broken");
  store.SetString("Flag", "maybe");
  store.SetString("Number", "12abc");
  EXPECT_TRUE(store.Bool("Flag", true));
  EXPECT_FALSE(store.Bool("Flag", false));
  EXPECT_EQ(store.Int("Number", 7), 7);
  EXPECT_EQ(store.Int("Missing", 3), 3);
  EXPECT_EQ(store.String("Missing", "x"), QString("x"));
  store.Remove("Flag");
  EXPECT_FALSE(store.Contains("Flag"));
}

TEST(SettingsStore, SetFolderRedirectsNewStores) {
  QTemporaryDir dir;
  const QString previous = SettingsStore::Folder();
  SettingsStore::SetFolder(dir.path());
  {
    SettingsStore store("Navdrop");
    store.SetInt("Port", 3);
    store.Sync();
  }
  SettingsStore::SetFolder(previous);
  EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Navdrop.ini"));
}
