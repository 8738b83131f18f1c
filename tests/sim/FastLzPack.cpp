#include "tests/sim/FastLzPack.h"

#include "devtool/protocols/syride/FastLz.h"

#include <algorithm>

namespace {

constexpr std::size_t kLevel1Distance = 8192;
constexpr std::size_t kLevel2Far = 8191 + 65535;

void Literals(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& in, std::size_t from,
              std::size_t to) {
  while (from < to) {
    const std::size_t n = std::min<std::size_t>(32, to - from);
    out.push_back(static_cast<std::uint8_t>(n - 1));
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(from),
               in.begin() + static_cast<std::ptrdiff_t>(from + n));
    from += n;
  }
}

// One match of length [3, max] at distance [1, max].
void Match(std::vector<std::uint8_t>& out, std::size_t length, std::size_t distance, int level) {
  std::size_t d = distance - 1;
  std::size_t len = length - 2;  // the code's length field: 1..6, 7 = more follows
  const bool far = level == 2 && d >= 8191;
  const std::size_t near = far ? 8191 : d;
  const std::uint8_t high = static_cast<std::uint8_t>(near >> 8);
  if (len < 7) {
    out.push_back(static_cast<std::uint8_t>(len << 5 | high));
  } else {
    out.push_back(static_cast<std::uint8_t>(7 << 5 | high));
    std::size_t rest = len - 7;
    if (level == 1) {
      out.push_back(static_cast<std::uint8_t>(rest));
    } else {
      while (rest >= 255) {
        out.push_back(255);
        rest -= 255;
      }
      out.push_back(static_cast<std::uint8_t>(rest));
    }
  }
  out.push_back(static_cast<std::uint8_t>(near & 0xFF));
  if (far) {
    const std::size_t extra = d - 8191;
    out.push_back(static_cast<std::uint8_t>(extra >> 8));
    out.push_back(static_cast<std::uint8_t>(extra));
  }
}

}  // namespace

std::vector<std::uint8_t> FastLzPack(const std::vector<std::uint8_t>& input, int level) {
  std::vector<std::uint8_t> out;
  const std::size_t maxDistance = level == 1 ? kLevel1Distance : kLevel2Far;
  const std::size_t maxLength = level == 1 ? 264 : 4096;
  std::size_t literalStart = 0, i = 0;
  // The stream starts with a literal run (its first byte carries the level).
  i = std::min<std::size_t>(1, input.size());
  while (i < input.size()) {
    std::size_t bestLength = 0, bestDistance = 0;
    const std::size_t window = std::min(i, maxDistance);
    for (std::size_t d = 1; d <= window && bestLength < maxLength; d = d < 64 ? d + 1 : d * 2) {
      std::size_t n = 0;
      while (i + n < input.size() && n < maxLength && input[i + n] == input[i + n - d])
        ++n;
      if (n > bestLength) {
        bestLength = n;
        bestDistance = d;
      }
    }
    if (bestLength >= 3) {
      Literals(out, input, literalStart, i);
      Match(out, bestLength, bestDistance, level);
      i += bestLength;
      literalStart = i;
    } else {
      ++i;
    }
  }
  Literals(out, input, literalStart, input.size());
  if (!out.empty()) out[0] = static_cast<std::uint8_t>(out[0] | (level - 1) << 5);
  return out;
}

std::vector<std::uint8_t> SixPackArchive(const std::vector<std::uint8_t>& data, int level,
                                         std::size_t chunkSize) {
  std::vector<std::uint8_t> a = {0x89, '6', 'P', 'K', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto chunk = [&](std::uint16_t id, std::uint16_t options,
                         const std::vector<std::uint8_t>& body) {
    const std::uint32_t adler = syride::Adler32(1, body);
    const std::uint32_t size = static_cast<std::uint32_t>(body.size());
    const std::uint32_t fields[] = {static_cast<std::uint32_t>(id | options << 16), size, adler, 0};
    for (std::uint32_t f : fields)
      for (int i = 0; i < 4; ++i)
        a.push_back(static_cast<std::uint8_t>(f >> (8 * i)));
    a.insert(a.end(), body.begin(), body.end());
  };
  std::vector<std::uint8_t> entry(4 + 8 + 2 + 8, 0);  // size, reserved, name length, name
  const std::uint32_t size = static_cast<std::uint32_t>(data.size());
  for (int i = 0; i < 4; ++i)
    entry[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  entry[12] = 8;
  std::copy_n("flight.i", 8, entry.begin() + 14);
  chunk(1, 0, entry);
  for (std::size_t at = 0; at < data.size(); at += chunkSize) {
    const std::vector<std::uint8_t> piece(
        data.begin() + static_cast<std::ptrdiff_t>(at),
        data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + chunkSize)));
    if (level == 0)
      chunk(17, 0, piece);
    else
      chunk(17, 1, FastLzPack(piece, level));
  }
  return a;
}
