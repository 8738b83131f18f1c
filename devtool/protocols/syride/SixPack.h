#pragma once
// The 6pack archive a SYS-Evolution delivers a flight in: an 8-byte signature, then chunks of a
// 16-byte header (ID, options, size, Adler-32 of the data, 4 bytes unused; little-endian) and
// their data. Chunk 1 (size above 10 and below 512) is the file entry whose first 4 bytes give
// the unpacked size; chunk 17 carries data, stored (option 0) or FastLZ-packed (option 1).
// Other chunks are skipped.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace syride {

inline constexpr std::uint8_t kSixPackMagic[8] = {0x89, '6', 'P', 'K', 0x0D, 0x0A, 0x1A, 0x0A};

// Unpacks archive into out. Gives an empty text, or the error: "Decompress: Too small file",
// "Decompress: Wrong file format", "Decompress: Too few bytes for left for header",
// "Decompress: Too few bytes left for chunk", "Decompress: Bad chunk checksum", "Decompress:
// Multiple decompressed sizes", "Decompress: Zero decompressed size", "Decompress: Memory
// allocation error", "Decompress: Decompression error", "Decompress: Unknown chunk option",
// "Decompress: Length mismatch", "Decompress: Zero decompress length". Data that would go past
// the announced size is an error ("Decompress: Length mismatch"), never written. out is empty
// after an error.
std::string UnpackSixPack(std::span<const std::uint8_t> archive, std::vector<std::uint8_t>& out);

}  // namespace syride
