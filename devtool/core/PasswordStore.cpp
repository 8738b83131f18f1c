#include "devtool/core/PasswordStore.h"

#include "platform/AppFolders.h"
#include "platform/Installable.h"

#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Navdrop");
const QString kKey = QStringLiteral("AviarchivePassword");
constexpr std::size_t kScrambledSize = 40;

// Key stream of the scrambled settings value: a 16-bit shift register with a fixed seed and
// four taps (bits 0, 2, 3 and 5 of the state feed the new bit 15); the key byte of a position
// is the low byte of state >> 1.
class KeyStream {
 public:
  std::uint8_t Next() {
    const std::uint8_t key = std::uint8_t(fState >> 1);
    const unsigned bit = (fState ^ (fState >> 2) ^ (fState >> 3) ^ (fState >> 5)) & 1u;
    fState = std::uint16_t((fState >> 1) | (bit << 15));
    return key;
  }

 private:
  std::uint16_t fState = 0xACE1;
};

platform::Installable<IPasswordStore> gInstalled;

// Runs a keychain job to its end.
void RunJob(QKeychain::Job& job) {
  job.setAutoDelete(false);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

}  // namespace

int FilePasswordStore::Write(const std::string& password) {
  const QString path = QString::fromStdString(fPath);
  if (password.empty()) return QFile::exists(path) && !QFile::remove(path) ? -1 : 0;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return -1;
  // The user alone may read it, from the first byte on.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(password.data(), qsizetype(password.size()));
  return file.commit() ? 0 : -1;
}

int FilePasswordStore::Read(std::string& password) {
  password.clear();
  QFile file(QString::fromStdString(fPath));
  if (!file.exists()) return 0;
  if (!file.open(QIODevice::ReadOnly)) return -1;
  password = file.readAll().toStdString();
  return 0;
}

bool KeychainPasswordStore::Available() {
  QKeychain::ReadPasswordJob job(kService);
  job.setKey(kKey);
  RunJob(job);
  return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

int KeychainPasswordStore::Write(const std::string& password) {
  if (password.empty()) {
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(kKey);
    RunJob(job);
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound ? 0 : -1;
  }
  QKeychain::WritePasswordJob job(kService);
  job.setKey(kKey);
  job.setBinaryData(QByteArray::fromStdString(password));
  RunJob(job);
  return job.error() == QKeychain::NoError ? 0 : -1;
}

int KeychainPasswordStore::Read(std::string& password) {
  password.clear();
  QKeychain::ReadPasswordJob job(kService);
  job.setKey(kKey);
  RunJob(job);
  if (job.error() == QKeychain::EntryNotFound) return 0;
  if (job.error() != QKeychain::NoError) return -1;
  password = job.binaryData().toStdString();
  return 0;
}

IPasswordStore& PasswordStore() {
  if (IPasswordStore* installed = gInstalled.Installed()) return *installed;
  static std::unique_ptr<IPasswordStore> chosen = []() -> std::unique_ptr<IPasswordStore> {
    auto keychain = std::make_unique<KeychainPasswordStore>();
    if (keychain->Available()) return keychain;
    return std::make_unique<FilePasswordStore>(
        QString(platform::UserDataFolder(kService) + "/aviarchive.password").toStdString());
  }();
  return *chosen;
}

IPasswordStore* SetPasswordStore(IPasswordStore* store) { return gInstalled.Install(store); }

int StorePassword(const std::string& password) { return PasswordStore().Write(password); }

std::string StoredPassword() {
  std::string password;
  return PasswordStore().Read(password) == 0 ? password : std::string();
}

std::vector<std::uint8_t> ScramblePassword(std::string_view password) {
  std::vector<std::uint8_t> bytes(kScrambledSize, 0);
  for (std::size_t i = 0; i < password.size() && i < kScrambledSize - 1; ++i)
    bytes[i] = std::uint8_t(password[i]);
  KeyStream key;
  for (std::uint8_t& b : bytes) b ^= key.Next();
  return bytes;
}

std::string UnscramblePassword(const std::vector<std::uint8_t>& bytes) {
  std::string password;
  KeyStream key;
  for (std::size_t i = 0; i < bytes.size() && i < kScrambledSize; ++i) {
    const char c = char(bytes[i] ^ key.Next());
    if (c == '\0') break;
    password.push_back(c);
  }
  return password;
}
