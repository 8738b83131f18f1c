/*
 * Computes SHA-1 incrementally. Sha1Update buffers input into 64-byte blocks and runs Compress on
 * each full one. Sha1Final feeds the padding and the 64-bit bit length through that same Update
 * path, then reads the state out big-endian. A context's length and used fields carry the state
 * between calls, so Sha1Init must run before the first Update; Final re-initialises the context
 * for reuse.
 */
#include "devtool/tracklog/Sha1.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// n must lie in 1..31, since a shift by 32 is undefined; the callers here pass only 1, 5 and 30.
std::uint32_t Rotl(std::uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

void Compress(std::uint32_t state[5], const std::uint8_t block[64]) {
  std::uint32_t w[80];
  // The block's bytes are read as sixteen big-endian words and then expanded to eighty.
  for (int t = 0; t < 16; ++t)
    w[t] = std::uint32_t(block[4 * t]) << 24 | std::uint32_t(block[4 * t + 1]) << 16 |
           std::uint32_t(block[4 * t + 2]) << 8 | std::uint32_t(block[4 * t + 3]);
  for (int t = 16; t < 80; ++t)
    w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  // Eighty rounds in four groups of twenty, each group with its own mixing function and constant.
  for (int t = 0; t < 80; ++t) {
    std::uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const std::uint32_t temp = Rotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  // Adding the rounds' result into the previous state, modulo 2^32, chains this block to the
  // earlier ones.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

void Sha1Init(Sha1Context& context) {
  static constexpr std::uint32_t kInitial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                                0xC3D2E1F0};
  std::memcpy(context.state, kInitial, sizeof kInitial);
  context.length = 0;
  context.used = 0;
}

void Sha1Update(Sha1Context& context, std::string_view bytes) {
  context.length += bytes.size();
  std::size_t i = 0;
  while (i < bytes.size()) {
    // take fills the block at most to its end. For example, used 60 with 10 new bytes takes 4 and
    // compresses, then the next pass buffers the other 6.
    const std::size_t take = std::min<std::size_t>(64 - context.used, bytes.size() - i);
    std::memcpy(context.block + context.used, bytes.data() + i, take);
    context.used += take;
    i += take;
    if (context.used == 64) {
      Compress(context.state, context.block);
      context.used = 0;
    }
  }
}

Sha1Digest Sha1Final(Sha1Context& context) {
  // The bit count is taken before the padding goes in, because the padding's own Update calls
  // raise length too.
  const std::uint64_t bits = context.length * 8;
  static constexpr char kPad[64] = {'\x80'};
  // Padding brings used to 56 so the 8 length bytes end a block. For example, used 10 gives 46
  // bytes, and used 60 gives 60 (4 to finish this block and 56 into the next). The amount is
  // always 1 to 64, within kPad's 64 bytes of 0x80 followed by zeros.
  const std::size_t padding = context.used < 56 ? 56 - context.used : 120 - context.used;
  Sha1Update(context, std::string_view(kPad, padding));
  std::uint8_t lengthBytes[8];
  // The length goes in most significant byte first.
  for (int i = 0; i < 8; ++i)
    lengthBytes[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Sha1Update(context, std::string_view(reinterpret_cast<const char*>(lengthBytes), 8));
  Sha1Digest digest;
  // Each state word gives four digest bytes, most significant first.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<std::uint8_t>(context.state[i] >> (24 - 8 * j));
  Sha1Init(context);
  return digest;
}

Sha1Digest Sha1(std::string_view bytes) {
  Sha1Context context;
  Sha1Init(context);
  Sha1Update(context, bytes);
  return Sha1Final(context);
}

std::string Sha1HexWords(const Sha1Digest& digest) {
  // Holds 41 bytes because snprintf writes a terminating zero after the last pair; the returned
  // string leaves it out.
  char text[41];
  for (int i = 0; i < 20; ++i)
    std::snprintf(text + 2 * i, 3, "%02X", digest[i]);
  return std::string(text, 40);
}
