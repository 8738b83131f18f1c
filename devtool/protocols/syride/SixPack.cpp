#include "devtool/protocols/syride/SixPack.h"

#include "devtool/protocols/syride/FastLz.h"

#include <algorithm>
#include <new>

namespace syride {

namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr std::uint32_t kMaxUnpacked = 256u * 1024 * 1024;  // no flight comes near this

std::uint32_t Read16(const std::uint8_t* p) {
  return p[0] | p[1] << 8;
}
std::uint32_t Read32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string Fail(std::vector<std::uint8_t>& out, const char* text) {
  out.clear();
  return text;
}

}  // namespace

std::string UnpackSixPack(std::span<const std::uint8_t> archive, std::vector<std::uint8_t>& out) {
  out.clear();
  if (archive.size() < 8) return Fail(out, "Decompress: Too small file");
  if (!std::equal(archive.begin(), archive.begin() + 8, kSixPackMagic))
    return Fail(out, "Decompress: Wrong file format");
  std::size_t at = 8;
  bool sized = false;
  std::size_t size = 0, written = 0;
  while (at < archive.size()) {
    if (archive.size() - at < kHeaderSize)
      return Fail(out, "Decompress: Too few bytes for left for header");
    const std::uint8_t* header = archive.data() + at;
    const std::uint32_t id = Read16(header), options = Read16(header + 2);
    const std::uint32_t length = Read32(header + 4), checksum = Read32(header + 8);
    at += kHeaderSize;
    if (length > archive.size() - at) return Fail(out, "Decompress: Too few bytes left for chunk");
    const std::span<const std::uint8_t> data = archive.subspan(at, length);
    at += length;
    if (Adler32(1, data) != checksum) return Fail(out, "Decompress: Bad chunk checksum");
    if (id == 1 && length > 10 && length < 512) {
      if (sized) return Fail(out, "Decompress: Multiple decompressed sizes");
      sized = true;
      size = Read32(data.data());
      if (size == 0) return Fail(out, "Decompress: Zero decompressed size");
      if (size > kMaxUnpacked) return Fail(out, "Decompress: Memory allocation error");
      try {
        out.assign(size, 0);
      } catch (const std::bad_alloc&) {
        return Fail(out, "Decompress: Memory allocation error");
      }
    } else if (id == 17 && sized) {
      const std::span<std::uint8_t> rest(out.data() + written, size - written);
      if (options == 0) {
        if (data.size() > rest.size()) return Fail(out, "Decompress: Length mismatch");
        std::copy(data.begin(), data.end(), rest.begin());
        written += data.size();
      } else if (options == 1) {
        const std::size_t unpacked = FastLzDecompress(data, rest);
        if (unpacked == 0) return Fail(out, "Decompress: Decompression error");
        written += unpacked;
      } else {
        return Fail(out, "Decompress: Unknown chunk option");
      }
    }
  }
  if (!sized) return Fail(out, "Decompress: Zero decompress length");
  if (written != size) return Fail(out, "Decompress: Length mismatch");
  return {};
}

}  // namespace syride
