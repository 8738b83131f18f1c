#pragma once
// A reference FastLZ compressor for the tests (levels 1 and 2), written from the format: greedy
// matches of 3 bytes or more found by a plain search, literal runs of at most 32 bytes. Its
// output is what instruments put into 6pack archives, so the decoder is tried on real streams
// with long matches, overlapping copies and (level 2) far references.

#include <cstdint>
#include <string_view>
#include <vector>

std::vector<std::uint8_t> FastLzPack(const std::vector<std::uint8_t>& input, int level);

// A 6pack archive of data: the file entry (chunk 1) and data chunks of at most chunkSize bytes,
// packed at level (0: stored).
std::vector<std::uint8_t> SixPackArchive(const std::vector<std::uint8_t>& data, int level,
                                         std::size_t chunkSize = 65536);
