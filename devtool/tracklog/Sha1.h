#pragma once
// SHA-1 (FIPS 180-1), for the hash that lets a reader recognise an untouched KML track.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using Sha1Digest = std::array<std::uint8_t, 20>;

// A running hash: Sha1Update any number of times, then Sha1Final once.
struct Sha1Context {
  std::uint32_t state[5];
  std::uint64_t length = 0;  // [bytes] fed so far
  std::uint8_t block[64];
  std::size_t used = 0;  // bytes waiting in block
};

void Sha1Init(Sha1Context& context);
void Sha1Update(Sha1Context& context, std::string_view bytes);
// Pads, gives the digest and leaves the context to be initialised again.
Sha1Digest Sha1Final(Sha1Context& context);

Sha1Digest Sha1(std::string_view bytes);

// The digest as five "%08X" words: 40 upper-case hexadecimal digits.
std::string Sha1HexWords(const Sha1Digest& digest);
