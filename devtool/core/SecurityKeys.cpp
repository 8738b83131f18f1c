#include "devtool/core/SecurityKeys.h"

#include <mutex>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

template <std::size_t N>
bool ParseHexBytes(std::string_view text, std::array<std::uint8_t, N>& bytes) {
  if (text.size() != 2 * N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

IgcSecurityKey DefaultKey() {
  IgcSecurityKey key;
  ParseIgcSecurityKey(kIgcSecurityConstantsDefault, kIgcSecurityPermutationDefault, key);
  return key;
}

std::mutex& KeyMutex() {
  static std::mutex mutex;
  return mutex;
}
IgcSecurityKey& IgcKey() {
  static IgcSecurityKey key = DefaultKey();
  return key;
}
std::string& KmlKey() {
  static std::string key = kKmlHashKeyDefault;
  return key;
}

}  // namespace

int ParseIgcSecurityKey(std::string_view constantsHex, std::string_view permutationHex,
                        IgcSecurityKey& key) {
  IgcSecurityKey parsed;
  if (!ParseHexBytes(constantsHex, parsed.constants)) return -1;
  if (!ParseHexBytes(permutationHex, parsed.permutation)) return -1;
  std::uint64_t seen = 0;
  for (std::uint8_t bit : parsed.permutation) {
    if (bit > 63 || (seen >> bit & 1)) return -1;
    seen |= std::uint64_t{1} << bit;
  }
  key = parsed;
  return 0;
}

IgcSecurityKey CurrentIgcSecurityKey() {
  std::lock_guard lock(KeyMutex());
  return IgcKey();
}

int SetIgcSecurityKey(std::string_view constantsHex, std::string_view permutationHex) {
  IgcSecurityKey key;
  if (ParseIgcSecurityKey(constantsHex, permutationHex, key) != 0) return -1;
  std::lock_guard lock(KeyMutex());
  IgcKey() = key;
  return 0;
}

std::string KmlHashKey() {
  std::lock_guard lock(KeyMutex());
  return KmlKey();
}

int SetKmlHashKey(std::string_view key) {
  if (key.size() != 17) return -1;
  for (char c : key)
    if (c < 0x20 || c > 0x7E) return -1;
  std::lock_guard lock(KeyMutex());
  KmlKey() = std::string(key);
  return 0;
}
