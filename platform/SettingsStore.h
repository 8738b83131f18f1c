#pragma once
// The settings of one program, kept where the platform keeps user settings: under
// HKEY_CURRENT_USER\Software\<program> on Windows, in <config folder>/<program>.conf elsewhere.
// Tests (and portable installs) redirect every store to a folder of their own with SetFolder.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

namespace platform {

class SettingsStore {
 public:
  enum class Scope { User, System };
  // program: "Odyssa" or "Navdrop"; group: a subkey such as "Preferences" (may be nested with "/").
  // The system scope holds the defaults an administrator gives every new user (on Linux a file
  // under /etc/xdg, redirected to <folder>/system/ with SetFolder); programs only read it.
  explicit SettingsStore(const QString& program, const QString& group = {},
                         Scope scope = Scope::User);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  bool Contains(const QString& key) const;
  QStringList Keys() const;
  void Remove(const QString& key);

  QString String(const QString& key, const QString& defaultValue = {}) const;
  void SetString(const QString& key, const QString& value);
  // Booleans are stored as the texts "True" and "False"; any other text reads as the default.
  bool Bool(const QString& key, bool defaultValue) const;
  void SetBool(const QString& key, bool value);
  // Whole numbers are stored as decimal text; a text that is no number reads as the default.
  qint64 Int(const QString& key, qint64 defaultValue) const;
  void SetInt(const QString& key, qint64 value);
  QVariant Value(const QString& key, const QVariant& defaultValue = {}) const;
  void SetValue(const QString& key, const QVariant& value);

  // Writes pending changes; gives false when the store cannot be written.
  bool Sync();
  // False when the store exists but could not be read (access or format error).
  bool Readable() const;
  // Where the values live (a file path, or the registry key on Windows).
  QString Location() const;

  // Sends every store opened afterwards to <folder>/<program>.ini; empty restores the default.
  static void SetFolder(const QString& folder);
  static QString Folder();

 private:
  std::unique_ptr<QSettings> fSettings;
};

}  // namespace platform
