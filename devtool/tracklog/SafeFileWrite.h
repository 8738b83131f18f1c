#pragma once
// Writing a whole file so that a failure never leaves a partly written one: the bytes go into a
// temporary file beside the target, which is flushed to disk and then renamed over the target.
// A failed write leaves the previous file (or none) and removes the temporary file.

#include <string>
#include <string_view>

enum class FileCreation {
  Replace,  // an existing file is replaced
  New,      // the file must not exist yet
};

enum class FileWriteResult {
  Written,
  Exists,        // FileCreation::New and the file exists
  CreateFailed,  // the file (or its temporary file) could not be created
  WriteFailed,   // writing, flushing or the final rename failed
};

// Writes bytes as the whole file path (a new file gets the usual permissions, a replaced one
// keeps its own). why (when given) gets the system's reason on failure.
FileWriteResult WriteFileSafely(const std::string& path, std::string_view bytes,
                                FileCreation creation, std::string* why = nullptr);

// WriteFileSafely with the error box (caption caption): "File already exists", "File creation
// error" or "File write error". Gives 0 or -1.
int WriteFileOrReport(const std::string& path, std::string_view bytes, FileCreation creation,
                      std::string_view caption);
