/*
 * Checks the serial framing of the Garmin packets both ways. EncodeSerialFrame builds a frame from
 * an id and data, and SerialFrameDecoder takes a byte stream one byte at a time and yields a
 * packet whenever a frame completes. The tests check known frames that need DLE doubling, damaged
 * frames that are dropped while the decoder stays in step, and 300 random packets sent back to
 * back.
 */
#include "devtool/protocols/garmin/SerialFrame.h"

#include <gtest/gtest.h>

#include <random>

using namespace garmin;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds bytes one at a time and collects the packets that complete.
std::vector<Packet> Decode(const Bytes& bytes) {
  SerialFrameDecoder decoder;
  std::vector<Packet> packets;
  // One Packet is reused; the decoder fills it only when Feed returns true, and a copy is kept at
  // that point.
  Packet p;
  for (std::uint8_t b : bytes)
    if (decoder.Feed(b, p)) packets.push_back(p);
  return packets;
}

Bytes DataOf(const Packet& p) {
  return {p.Data().begin(), p.Data().end()};
}

}  // namespace

TEST(SerialFrame, DleIsDoubledInSizeDataAndChecksum) {
  struct Case {
    const char* what;
    std::uint8_t id;
    Bytes data;
    Bytes frame;
  };
  // Each case fits a checksum that makes id + size + data + checksum zero mod 256. For the ack, 6
  // + 2 + 0xFE + 0 = 0x106, so the checksum is 0xFA. In the last case 0x0A + 2 + 0xE4 = 0xF0 gives
  // 0x10, which then has to be doubled.
  const Case cases[] = {
      {"plain ack", 6, {0xFE, 0x00}, {0x10, 0x06, 0x02, 0xFE, 0x00, 0xFA, 0x10, 0x03}},
      {"0x10 in data", 0x22, {0x10}, {0x10, 0x22, 0x01, 0x10, 0x10, 0xCD, 0x10, 0x03}},
      {"size 0x10", 0x22, Bytes(16, 0),
       [] {
         Bytes f = {0x10, 0x22, 0x10, 0x10};
         f.insert(f.end(), 16, 0);
         f.insert(f.end(), {0xCE, 0x10, 0x03});
         return f;
       }()},
      {"checksum 0x10", 0x0A, {0xE4, 0x00}, {0x10, 0x0A, 0x02, 0xE4, 0x00, 0x10, 0x10, 0x10, 0x03}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeSerialFrame(c.id, c.data), c.frame) << c.what;
    const std::vector<Packet> back = Decode(c.frame);
    ASSERT_EQ(back.size(), 1u) << c.what;
    EXPECT_EQ(back[0].id, c.id) << c.what;
    EXPECT_EQ(DataOf(back[0]), c.data) << c.what;
  }
}

TEST(SerialFrame, DamagedFramesAreDroppedAndTheNextGoodOneIsFound) {
  const Bytes good = EncodeSerialFrame(34, Bytes{1, 0x10, 3});
  Bytes badChecksum = good;
  // In the good frame the checksum is 0xC7, which is not doubled, so size-3 is exactly the
  // checksum byte.
  badChecksum[badChecksum.size() - 3] ^= 0x01;
  Bytes unpairedDle = {0x10, 34, 0x02, 0x10, 0x05, 0x00, 0x10, 0x03};
  Bytes badEnd = good;
  badEnd.back() = 0x04;

  // Each damaged frame follows noise and comes before a good one. Only the good frame may come
  // out, which shows that the decoder finds its way back.
  for (const Bytes& damaged : {badChecksum, unpairedDle, badEnd}) {
    Bytes stream = {0x00, 0xFF, 0x03};  // line noise first
    stream.insert(stream.end(), damaged.begin(), damaged.end());
    stream.insert(stream.end(), good.begin(), good.end());
    const std::vector<Packet> packets = Decode(stream);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(DataOf(packets[0]), (Bytes{1, 0x10, 3}));
  }
}

TEST(SerialFrame, AnyPacketSurvivesTheRoundTrip) {
  // The fixed seed makes the stream the same on every run.
  std::mt19937 random(7);
  Bytes stream;
  std::vector<std::pair<std::uint8_t, Bytes>> sent;
  for (int i = 0; i < 300; ++i) {
    std::uint8_t id = static_cast<std::uint8_t>(random());
    // The round trip is only checked for ids other than kDle and kEtx.
    if (id == kDle || id == kEtx) id = 0x22;
    Bytes data(random() % 256);
    for (auto& b : data)
      b = random() % 4 == 0 ? kDle : static_cast<std::uint8_t>(random());
    const Bytes frame = EncodeSerialFrame(id, data);
    stream.insert(stream.end(), frame.begin(), frame.end());
    sent.emplace_back(id, data);
  }
  const std::vector<Packet> packets = Decode(stream);
  ASSERT_EQ(packets.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(packets[i].id, sent[i].first);
    EXPECT_EQ(DataOf(packets[i]), sent[i].second);
  }
}
