#pragma once
// Helpers of the file format tests: whole files as bytes, golden files, and outside programs
// (GPSBabel, xmllint) run as real child processes.

#include <gtest/gtest.h>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Compares text with the golden file at path; with ODYSSA_WRITE_GOLDEN set in the environment
// the golden file is written instead (review it before committing).
inline void ExpectGoldenFile(const std::string& path, const std::string& text) {
  if (std::getenv("ODYSSA_WRITE_GOLDEN")) {
    WriteBytes(path, text);
    return;
  }
  const std::string golden = ReadBytes(path);
  ASSERT_FALSE(golden.empty()) << path << " is missing";
  EXPECT_EQ(text, golden) << "differs from " << path;
}

// Runs a program (a real child process) with arguments; gives its exit code, -1 when it could
// not start or did not end within 60 s. Standard error goes to *errors.
inline int RunProgram(const QString& program, const QStringList& arguments,
                      std::string* errors = nullptr) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return -1;
  if (errors) *errors = process.readAllStandardError().toStdString();
  return process.exitCode();
}

inline bool HaveProgram(const char* name) {
  return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Limits the size of files this process may write while it lives (writes beyond fail, as on a
// full disk).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &fSaved);
    fHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = fSaved;
    limit.rlim_cur = bytes;
    fSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &fSaved);
    std::signal(SIGXFSZ, fHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return fSet; }

 private:
  rlimit fSaved{};
  void (*fHandler)(int) = nullptr;
  bool fSet = false;
};
