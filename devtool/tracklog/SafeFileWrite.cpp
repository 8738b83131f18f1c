/*
 * Writes a whole file through a QSaveFile, so the target changes only at the final commit, and
 * maps each way of failing to a FileWriteResult. WriteFileOrReport turns those results into an
 * error box and a 0 or -1 status. On each failure path, the system's reason is copied out of the
 * file before any cleanup call can change it.
 */
#include "devtool/tracklog/SafeFileWrite.h"

#include "devtool/core/DriverUi.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace {

QString FileName(const std::string& path) {
  return QString::fromStdString(path);
}

void Tell(std::string* why, const QFileDevice& file) {
  if (why) *why = file.errorString().toStdString();
}

// Loops because write may accept fewer bytes than asked. A zero or negative count ends the loop as
// a failure instead of spinning. An empty view writes nothing and only flushes.
bool WriteAll(QFileDevice& file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const qint64 n = file.write(bytes.data() + done, static_cast<qint64>(bytes.size() - done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return file.flush();
}

}  // namespace

FileWriteResult WriteFileSafely(const std::string& path, std::string_view bytes,
                                FileCreation creation, std::string* why) {
  // A new file must not exist yet (checked before writing; the file appears only by the final
  // rename).
  if (creation == FileCreation::New && QFile::exists(FileName(path))) {
    if (why) *why = "File exists";
    return FileWriteResult::Exists;
  }
  QSaveFile file(FileName(path));
  if (!file.open(QIODevice::WriteOnly)) {
    // why is filled only on failure and stays untouched on success.
    Tell(why, file);
    return FileWriteResult::CreateFailed;
  }
  if (!WriteAll(file, bytes)) {
    Tell(why, file);
    // After cancelWriting, the following commit discards the data instead of renaming it over the
    // target, so the previous file survives.
    file.cancelWriting();
    file.commit();  // removes the temporary file
    return FileWriteResult::WriteFailed;
  }
  // commit() flushes, syncs to disk and renames; on failure it removes the temporary file.
  if (!file.commit()) {
    Tell(why, file);
    return FileWriteResult::WriteFailed;
  }
  return FileWriteResult::Written;
}

int WriteFileOrReport(const std::string& path, std::string_view bytes, FileCreation creation,
                      std::string_view caption) {
  // No why pointer is passed: the box shows only a fixed text per result.
  switch (WriteFileSafely(path, bytes, creation)) {
    case FileWriteResult::Written:
      return 0;
    case FileWriteResult::Exists:
      ShowErrorBox(caption, "File already exists");
      return -1;
    case FileWriteResult::CreateFailed:
      ShowErrorBox(caption, "File creation error");
      return -1;
    // WriteFailed falls out of the switch so that it, and any value outside the enum, reaches the
    // write-error box below.
    case FileWriteResult::WriteFailed:
      break;
  }
  ShowErrorBox(caption, "File write error");
  return -1;
}
