#pragma once
// The old flight download (generation 0): binary blocks, each acknowledged by the host.

#include "devtool/core/TrackPoint.h"
#include "devtool/protocols/flymaster/FlymasterConnect.h"
#include "devtool/protocols/flymaster/FlymasterPoint.h"
#include "devtool/protocols/flymaster/TrackList.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace flymaster {

constexpr std::uint8_t kBlockFlightInfo = 0xA0;
constexpr std::uint8_t kBlockKeyPosition = 0xA1;
constexpr std::uint8_t kBlockDeltas = 0xA2;
constexpr std::uint8_t kBlockEnd = 0xA3;
constexpr std::uint8_t kAnswerGood = 0xB1;
constexpr std::uint8_t kAnswerBadChecksum = 0xB2;
constexpr std::uint8_t kAnswerError = 0xB3;

// Cuts the byte stream into blocks: the identifier (0xA0 to 0xA3) twice, then for 0xA0 to 0xA2
// a length byte, the data and a check byte (the length XOR every data byte); 0xA3 twice ends the
// flight. Another identifier in place of the repetition starts the block again with it; other
// bytes between blocks are skipped.
class BlockParser {
 public:
  enum class Event { None, Block, End };
  Event Feed(std::uint8_t byte);
  std::uint8_t Id() const { return fId; }
  std::span<const std::uint8_t> Data() const { return {fData.data(), fLength}; }
  bool CheckOk() const { return fCheckOk; }

 private:
  enum class State { Idle, Repeat, Length, Data, Check };
  State fState = State::Idle;
  std::uint8_t fId = 0;
  std::size_t fLength = 0, fFilled = 0;
  std::array<std::uint8_t, 256> fData{};
  bool fCheckOk = false;
};

// What the blocks of one flight give.
class BlockFlight {
 public:
  // One good block: null, or the error text ("E205 ...").
  const char* Take(std::uint8_t id, std::span<const std::uint8_t> data, TrackPoints& points);
  bool HaveInfo() const { return fInfo; }
  std::uint32_t Serial() const { return fSerial; }
  const std::string& Description() const { return fDescription; }

 private:
  bool fInfo = false;
  std::uint32_t fSerial = 0;
  std::string fDescription;
  RunningFix fFix;
};

// Downloads the flight with the listed index: "Requesting track log %", the download sentence,
// the blocks with their answers, "% points received". The points are appended to points (the
// first with the new-segment flag); gives their count, or -1 after an error box (caption "Read
// GPS track log", E201 to E205) or a stop; every error after the request is answered with 0xB2
// or 0xB3 first. serial gets the serial number of the flight information block, description its
// product text.
int DownloadBlockFlight(SentenceLink& link, const TrackDirectory& directory, int index,
                        TrackPoints& points, std::uint32_t& serial, std::string& description);

// The download sentence of a flight: "$PFMDNL,<yymmddhhmmss>," with a lower-case checksum
// (generation 0), or with ",2\n" or ",4\n" and no checksum (generations 1 and 2).
std::string DownloadSentence(GpsTime start, int generation);

}  // namespace flymaster
