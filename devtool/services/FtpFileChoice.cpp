#include "devtool/services/FtpFileChoice.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/files/FileFormats.h"

#include <array>
#include <string_view>

namespace {

// The FTP dialog's own order of the track file types; their names come from the format table.
constexpr std::array<std::string_view, 9> kTypes = {"kml", "plt", "dat", "tnc", "mps",
                                                    "log", "igc", "gpx", "csv"};

constexpr std::size_t kMaxPath = 256;

std::size_t Characters(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

std::vector<FtpFileFilter> FtpFileFilters() {
  std::vector<FtpFileFilter> filters;
  std::vector<std::string> names;
  for (const std::string_view extension : kTypes) {
    const FileFormat* format = FindFileFormat(extension, kContentTrackLog);
    names.push_back(format ? format->name : std::string(extension));
    const std::string ending = "." + std::string(extension);
    filters.push_back({names.back() + " files (*" + ending + ")", ending});
  }
  for (const std::string& name : names)
    filters.push_back({name + " files (*)", ""});
  return filters;
}

int FtpStartFilter(unsigned stored) {
  return stored >= 1 && stored <= kTypes.size() ? static_cast<int>(stored) : 1;
}

int TakeFtpLocalFile(int filter, std::string& path) {
  const int types = static_cast<int>(kTypes.size());
  if (filter < 1 || filter > 2 * types) filter = 1;
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string::npos
                                    ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
  if (filter <= types && name.find('.') == std::string_view::npos) {
    path += "." + std::string(kTypes[filter - 1]);
    if (Characters(path) > kMaxPath) {
      ShowErrorBox("Error opening file", "Too long file name");
      return -1;
    }
  }
  SetSettingText(Setting::FtpLocalFolder, slash == std::string::npos ? std::string()
                                          : slash == 0               ? std::string("/")
                                                                     : path.substr(0, slash));
  SetSettingNumber(Setting::FtpLocalFileExt, static_cast<std::uint32_t>((filter - 1) % types + 1));
  return 0;
}
