#pragma once
// Decompression of FastLZ blocks (levels 1 and 2, the level in the top three bits of the first
// byte) and the Adler-32 checksum, for the 6pack archives some instruments deliver their flights
// in. Every copy and back-reference is checked against both buffers: a malformed block is an
// error, never a read or write outside them.

#include <cstdint>
#include <span>

namespace syride {

// Unpacks input into output: the number of bytes written, or 0 when the block is empty,
// malformed (a literal run or match past either buffer's end, a reference before the output's
// start, an unknown level) or does not fit.
std::size_t FastLzDecompress(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

// Adler-32 of bytes, continued from checksum (1 to start).
std::uint32_t Adler32(std::uint32_t checksum, std::span<const std::uint8_t> bytes);

}  // namespace syride
