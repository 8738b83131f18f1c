#include "devtool/core/Translation.h"

#include <fstream>
#include <mutex>

namespace {

std::mutex gMutex;
std::map<std::string, std::string, std::less<>>& Table() {
  static std::map<std::string, std::string, std::less<>> table;
  return table;
}

}  // namespace

std::string Tr(std::string_view english) {
  std::lock_guard lock(gMutex);
  const auto& table = Table();
  const auto found = table.find(english);
  return found == table.end() ? std::string(english) : found->second;
}

void SetTranslations(std::map<std::string, std::string, std::less<>> table) {
  std::lock_guard lock(gMutex);
  Table() = std::move(table);
}

int LoadTranslationFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  std::map<std::string, std::string, std::less<>> table;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    table[line.substr(0, tab)] = line.substr(tab + 1);
  }
  const int count = static_cast<int>(table.size());
  SetTranslations(std::move(table));
  return count;
}
