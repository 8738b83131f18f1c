/*
 * Checks the checksum and key code against known values. CRC-32 and SHA-1 are tested against
 * published test vectors, each computed both in one call and fed in pieces through the
 * running-state functions. The parser for the IGC security key's settings texts is tested on good
 * and malformed input, and so is the setter for the KML hash key. The KML key is process-wide
 * state, so the last test puts the default back.
 */
#include "devtool/core/SecurityKeys.h"
#include "devtool/tracklog/Crc32.h"
#include "devtool/tracklog/Sha1.h"

#include <gtest/gtest.h>

#include <string>

TEST(Crc32, GivesThePublishedCheckValueWholeAndInPieces) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
  // Without the final inversion, fed piece by piece, as the security record runs it.
  std::uint32_t crc = Crc32Update(kCrc32Initial, "1234");
  crc = Crc32Update(crc, "56789");
  // Crc32Update leaves out the final inversion, so the running value after both pieces is the
  // bitwise complement of the finished check value.
  EXPECT_EQ(crc, ~0xCBF43926u);
}

TEST(Sha1, GivesTheFips180Digests) {
  struct Case {
    std::string text;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
      {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
      {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
      // 55, 56 and 64 bytes: the padding fits, just fails to fit, and needs a block of its own.
      {std::string(55, 'x'), "CEF734BA81A024479E09EB5A75B6DDAE62E6ABF1"},
      {std::string(56, 'x'), "901305367C259952F4E7AF8323F480D59F81335B"},
      {std::string(64, 'x'), "BB2FA3EE7AFB9F54C6DFB5D021F14B1FFE40C163"},
  };
  for (const Case& c : cases) {
    const std::string whole = Sha1HexWords(Sha1(c.text));
    EXPECT_EQ(whole, c.digest) << c.text.size();
    // The same digest when fed in uneven pieces.
    Sha1Context context;
    Sha1Init(context);
    // Pieces grow as 1, 3, 7, 15, ... bytes, so block edges fall inside pieces. For the 64-byte
    // text they start at 0, 1, 4, 11 and 26. The last one asks for 63 bytes from offset 57, and
    // substr cuts it to 7.
    for (std::size_t at = 0, step = 1; at < c.text.size(); at += step, step = step * 2 + 1)
      Sha1Update(context, std::string_view(c.text).substr(at, step));
    EXPECT_EQ(Sha1HexWords(Sha1Final(context)), whole) << c.text.size();
  }
}

TEST(SecurityKeys, TakeOnlyWellFormedSettingsTexts) {
  IgcSecurityKey key;
  // Parsing returns 0 on success and -1 on every rejected text below.
  ASSERT_EQ(ParseIgcSecurityKey(kIgcSecurityConstantsDefault, kIgcSecurityPermutationDefault, key),
            0);
  EXPECT_EQ(key.constants[0], 0x27);
  std::string permutation = kIgcSecurityPermutationDefault;
  const IgcSecurityKey before = key;
  // The first two characters twice, followed by the first 126, give a 128-character text in which
  // the first entry appears twice and the last one is gone.
  const std::string repeated = permutation.substr(0, 2) + permutation.substr(0, 126);
  EXPECT_EQ(ParseIgcSecurityKey(kIgcSecurityConstantsDefault, repeated, key), -1);  // a bit twice
  EXPECT_EQ(ParseIgcSecurityKey("27BB23FFA71187", permutation, key), -1);           // too short
  EXPECT_EQ(ParseIgcSecurityKey("27BB23FFA71187XX", permutation, key), -1);         // not hex
  permutation[0] = '4';  // 0x45 = 69: no bit of 64
  EXPECT_EQ(ParseIgcSecurityKey(kIgcSecurityConstantsDefault, permutation, key), -1);
  // After the four rejected texts the key still holds the permutation of the successful parse: a
  // failed parse leaves it unchanged.
  EXPECT_EQ(key.permutation, before.permutation);

  EXPECT_EQ(KmlHashKey(), kKmlHashKeyDefault);
  EXPECT_EQ(SetKmlHashKey("too short"), -1);
  // This text has seventeen characters, but one of them is a control character, so length alone
  // does not decide.
  EXPECT_EQ(SetKmlHashKey("seventeen chars\x01!"), -1);
  EXPECT_EQ(SetKmlHashKey("Another17CharKey!"), 0);
  EXPECT_EQ(KmlHashKey(), "Another17CharKey!");
  // Restores the default so later tests that read the key see it.
  EXPECT_EQ(SetKmlHashKey(kKmlHashKeyDefault), 0);
}
