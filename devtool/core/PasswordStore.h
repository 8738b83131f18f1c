#pragma once
// The flight-log service's password. It is kept in the system's secret store (the desktop's
// keyring, through QtKeychain) where one is available, otherwise in a file that only the user
// may read, and never in the settings table or a log. The 40-byte scrambled form of the
// settings value "AviarchivePassword" is only read, to move such a password out of the
// settings.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IPasswordStore {
 public:
  virtual ~IPasswordStore() = default;
  // 0 on success, -1 on failure; an empty password removes the stored one.
  virtual int Write(const std::string& password) = 0;
  // 0 with the password (empty when none is stored), -1 when the store cannot be read.
  virtual int Read(std::string& password) = 0;
  // False when the password lies unencrypted on disk (the settings dialog says so).
  virtual bool Encrypted() const = 0;
};

// A file readable and writable by the user alone.
class FilePasswordStore : public IPasswordStore {
 public:
  explicit FilePasswordStore(std::string path) : fPath(std::move(path)) {}
  int Write(const std::string& password) override;
  int Read(std::string& password) override;
  bool Encrypted() const override { return false; }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

// The system's secret store; Available() tells whether there is one to use.
class KeychainPasswordStore : public IPasswordStore {
 public:
  bool Available();
  int Write(const std::string& password) override;
  int Read(std::string& password) override;
  bool Encrypted() const override { return true; }
};

// The store in use: the secret store when available, otherwise the user's password file
// (<user data folder>/aviarchive.password). Tests install their own with SetPasswordStore.
IPasswordStore& PasswordStore();
// Installs store (not owned) and gives the one it replaces; null returns to the automatic choice.
IPasswordStore* SetPasswordStore(IPasswordStore* store);

int StorePassword(const std::string& password);
std::string StoredPassword();

// The old 40-byte scrambled password (XOR with a 16-bit shift register's key stream): the
// text, its terminating NUL and zero bytes after it. Unscrambling stops at the first NUL.
std::vector<std::uint8_t> ScramblePassword(std::string_view password);
std::string UnscramblePassword(const std::vector<std::uint8_t>& bytes);
