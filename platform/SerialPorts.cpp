/*
 * Finds serial devices under a root folder and maps "COM n" names onto that list. ListSerialPorts
 * takes the by-id links first, then the numbered ttyUSB, ttyACM and ttyS devices whose resolved
 * paths no link covers, so "COM n" is the n-th entry of that order. ParseUserPort checks the
 * dialog's number entry, and AutoSwitchPort keeps a PortWatch between calls to spot a port that
 * has just appeared.
 */
#include "platform/SerialPorts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The devices "<prefix><number>" in folder, by number.
std::vector<std::pair<int, fs::path>> NumberedDevices(const fs::path& folder,
                                                      std::string_view prefix) {
  std::vector<std::pair<int, fs::path>> found;
  std::error_code ec;
  // A missing or unreadable folder ends the loop quietly and gives an empty list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name must be longer than the prefix and end in a number that from_chars consumes to the
    // end, so "ttyS" alone or "ttyUSB0.1" is skipped.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    int number = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end_, err] = std::from_chars(first, last, number);
    if (err != std::errc() || end_ != last) continue;
    found.emplace_back(number, it->path());
  }
  // Pairs sort by number first, so ttyS2 comes before ttyS10.
  std::sort(found.begin(), found.end());
  return found;
}

// Whether the kernel knows a UART behind a ttyS device (the type file holds 0 otherwise).
bool UartPresent(const fs::path& root, const std::string& name) {
  std::ifstream type(root / "sys/class/tty" / name / "type");
  int value = 0;
  // A missing or unreadable type file reads as no UART.
  return type >> value && value != 0;
}

fs::path Canonical(const fs::path& path) {
  std::error_code ec;
  fs::path result = fs::weakly_canonical(path, ec);
  // A path that cannot be resolved is compared as given.
  return ec ? path : result;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::vector<std::string> ListSerialPorts(const std::string& root) {
  const fs::path base(root);
  const fs::path dev = base / "dev";
  std::vector<std::string> ports;
  std::set<fs::path> linked;  // devices a by-id link stands for

  std::vector<fs::path> links;
  std::error_code ec;
  for (fs::directory_iterator it(dev / "serial/by-id", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code exists;
    if (fs::exists(it->path(), exists)) links.push_back(it->path());  // skips dangling links
  }
  std::sort(links.begin(), links.end());
  for (const fs::path& link : links) {
    ports.push_back(link.string());
    // The resolved target is remembered so the plain device below is not listed a second time
    // under its own name.
    linked.insert(Canonical(link));
  }

  for (std::string_view prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
    for (const auto& [number, path] : NumberedDevices(dev, prefix)) {
      if (linked.count(Canonical(path))) continue;
      if (prefix == "ttyS" && !UartPresent(base, path.filename().string())) continue;
      ports.push_back(path.string());
    }
  }
  return ports;
}

std::string ComPortName(int number) {
  return (number >= 10 ? "\\\\.\\COM" : "COM") + std::to_string(number);
}

int ComPortNumber(std::string_view name) {
  // Strips a "\\.\" prefix, then requires "COM" in any case and at least one more character:
  // "com7" gives 7, "COM0" and "COM3x" give 0.
  if (name.size() > 4 && name.substr(0, 4) == "\\\\.\\") name.remove_prefix(4);
  if (name.size() < 4 || !EqualNoCase(name.substr(0, 3), "COM")) return 0;
  int number = 0;
  const char* first = name.data() + 3;
  const char* last = name.data() + name.size();
  const auto [end, err] = std::from_chars(first, last, number);
  if (err != std::errc() || end != last || number < 1) return 0;
  return number;
}

std::string SerialDevicePath(std::string_view name, const std::vector<std::string>& ports) {
  const int number = ComPortNumber(name);
  if (number == 0) return std::string(name);
  // Port numbers count from 1: "COM3" with two ports listed gives an empty path.
  if (static_cast<std::size_t>(number) > ports.size()) return {};
  return ports[static_cast<std::size_t>(number) - 1];
}

std::optional<int> ParseUserPort(std::string_view text, std::string* error) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  if (error) error->clear();
  if (text.empty()) return std::nullopt;

  std::string_view digits = text;
  const bool negative = digits.front() == '-';
  if (negative || digits.front() == '+') digits.remove_prefix(1);
  const bool whole = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
  if (!whole) {
    if (error) *error = "User port input error";
    return std::nullopt;
  }
  // Any number of digits is still a whole number: a long one is simply out of range.
  const std::size_t significant = digits.find_first_not_of('0');
  // More than three significant digits is out of range anyway, so such a number is rejected
  // without converting it into an int; leading zeros do not count, so "0007" gives 7 and "000"
  // gives 0, which is out of range.
  const bool small = significant == std::string_view::npos || digits.size() - significant <= 3;
  int value = 0;
  if (small) std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A negative number passes the digit check and is reported as out of range, not as an input
  // error.
  if (negative || !small || value < 1 || value > kMaxComPort) {
    if (error) *error = "User port out of range (1-50)";
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> AutoSwitchPort(PortWatch& watch, const std::vector<std::string>& ports) {
  if (!watch.taken) {
    watch.taken = true;
    watch.known = ports;
    return std::nullopt;
  }
  std::optional<std::string> chosen;
  if (watch.known.empty()) {
    if (!ports.empty()) chosen = ports.back();
  } else {
    // With known {A, B} and the new list {A, C, B}, C is chosen; a port that only disappeared
    // chooses nothing but still updates the list.
    for (const std::string& port : ports) {
      if (std::find(watch.known.begin(), watch.known.end(), port) == watch.known.end()) {
        chosen = port;
        break;
      }
    }
  }
  watch.known = ports;
  return chosen;
}

}  // namespace platform
