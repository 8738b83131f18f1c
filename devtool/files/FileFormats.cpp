#include "devtool/files/FileFormats.h"

#include "devtool/files/WaypointFile.h"

#include <vector>

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

std::span<const FileFormat> FileFormats() {
  static const std::vector<FileFormat> all = [] {
    std::vector<FileFormat> formats;
    for (std::span<const FileFormat> part : {TrackFileFormats(), WaypointFileFormats()})
      formats.insert(formats.end(), part.begin(), part.end());
    return formats;
  }();
  return all;
}

const FileFormat* FindFileFormat(std::string_view extension, FileContent content) {
  if (extension.starts_with('.')) extension.remove_prefix(1);
  for (const FileFormat& format : FileFormats())
    if ((format.content & content) && SameText(format.extension, extension)) return &format;
  return nullptr;
}

const FileFormat* FindFileFormatOfPath(std::string_view path, FileContent content) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const FileFormat* best = nullptr;
  for (const FileFormat& format : FileFormats()) {
    const std::string_view extension = format.extension;
    if (!(format.content & content) || name.size() <= extension.size() + 1) continue;
    if (name[name.size() - extension.size() - 1] != '.' ||
        !SameText(name.substr(name.size() - extension.size()), extension))
      continue;
    if (!best || extension.size() > std::string_view(best->extension).size()) best = &format;
  }
  return best;
}
