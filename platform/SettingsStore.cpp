/*
 * Wraps one QSettings per store, opened in the constructor either in the platform's native place
 * or, once a redirect folder is set, in an ini file under it. The folder is a function-local
 * static shared by every store and read only at construction, so SetFolder affects stores opened
 * afterwards. Booleans and whole numbers pass through the string accessors as text.
 */
#include "platform/SettingsStore.h"

#include <QSettings>

namespace platform {

namespace {
QString& RedirectFolder() {
  static QString folder;
  return folder;
}
}  // namespace

SettingsStore::SettingsStore(const QString& program, const QString& group, Scope scope) {
  const QString& folder = RedirectFolder();
  const bool system = scope == Scope::System;
  if (folder.isEmpty())
    fSettings = std::make_unique<QSettings>(
        QSettings::NativeFormat, system ? QSettings::SystemScope : QSettings::UserScope, program);
  else
    fSettings = std::make_unique<QSettings>(
        folder + (system ? "/system/" : "/") + program + ".ini", QSettings::IniFormat);
  // Only this scope's own values: a user value that is missing must read as missing.
  fSettings->setFallbacksEnabled(false);
  // Every key is then read and written relative to group.
  if (!group.isEmpty()) fSettings->beginGroup(group);
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::Contains(const QString& key) const { return fSettings->contains(key); }
QStringList SettingsStore::Keys() const { return fSettings->childKeys(); }
void SettingsStore::Remove(const QString& key) { fSettings->remove(key); }

QString SettingsStore::String(const QString& key, const QString& defaultValue) const {
  QVariant v = fSettings->value(key);
  // Only an absent key gives an invalid variant; a stored empty text is returned as empty, not as
  // the default.
  return v.isValid() ? v.toString() : defaultValue;
}

void SettingsStore::SetString(const QString& key, const QString& value) {
  fSettings->setValue(key, value);
}

bool SettingsStore::Bool(const QString& key, bool defaultValue) const {
  QString text = String(key);
  // A missing key reads as empty text and so falls through to the default; "true" or "FALSE" count
  // as well.
  if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  return defaultValue;
}

void SettingsStore::SetBool(const QString& key, bool value) {
  SetString(key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

qint64 SettingsStore::Int(const QString& key, qint64 defaultValue) const {
  bool ok = false;
  // Blanks around the number are trimmed: " 42 " reads as 42, "4.2" as the default.
  qint64 v = String(key).trimmed().toLongLong(&ok);
  return ok ? v : defaultValue;
}

void SettingsStore::SetInt(const QString& key, qint64 value) {
  SetString(key, QString::number(value));
}

QVariant SettingsStore::Value(const QString& key, const QVariant& defaultValue) const {
  return fSettings->value(key, defaultValue);
}

void SettingsStore::SetValue(const QString& key, const QVariant& value) {
  fSettings->setValue(key, value);
}

bool SettingsStore::Sync() {
  fSettings->sync();
  // sync() reports nothing itself; the status after it tells whether writing failed.
  return fSettings->status() == QSettings::NoError;
}

bool SettingsStore::Readable() const { return fSettings->status() == QSettings::NoError; }

QString SettingsStore::Location() const { return fSettings->fileName(); }

void SettingsStore::SetFolder(const QString& folder) { RedirectFolder() = folder; }
QString SettingsStore::Folder() { return RedirectFolder(); }

}  // namespace platform
