#pragma once
// The paged flight memory of current instruments: generation 1 (positions and the declared task)
// and generation 2 (signed, turned into the instrument's IGC file).

#include "devtool/access/DeclaredTask.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/protocols/flymaster/FlymasterConnect.h"
#include "devtool/protocols/flymaster/TrackList.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace flymaster {

constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kCheckSize = 8;
constexpr std::size_t kSignedTrailerMin = 42;

// The check value of data: byte i XORed into lane i mod 8.
std::array<std::uint8_t, kCheckSize> MemoryCheck(std::span<const std::uint8_t> data);

// Generation 1: checks the image (longer than 4103 bytes, a multiple of 4096 plus the 8-byte
// check value) and reads its pages into points (the first one with the new-segment flag) and the
// declared task (take-off, turn points, landing; null when the flight has none). Null, or the
// error text: "E205 Bad length (%)" with the length, "E205 Bad checksum", "E205 Memory allocation
// error".
std::string ParsePagedMemory(std::span<const std::uint8_t> image, TrackPoints& points,
                             std::unique_ptr<DeclaredTask>& task);

// What the IGC file of a signed memory says of its unit.
struct SignedUnit {
  std::uint32_t serial = 0;  // AXFI serial
  int programVersion = 0;    // of this program, for the LPLT line (major x 100 + minor)
};

// Generation 2: full pages and the trailer (check value, hardware ID, 32-byte signature) turned
// into the instrument's IGC text (CR LF lines). Empty error, or "E206 Missing checksum and
// signature", "E206 Bad checksum", "E206 Memory allocation error".
std::string SignedMemoryIgc(std::span<const std::uint8_t> image, const SignedUnit& unit,
                            std::string& igc);

// The model name in the IGC file of a hardware ID ("NAVSD" for 0xB302).
std::string HardwareModel(std::uint16_t hardwareId);

// Sends the download sentence of the flight and collects the memory image until idleMs [ms]
// pass without data. 0, or -1 after an error box (caption "Read GPS track log": "E202 COM port
// write error", "E203 Allocated buffer full", "E204 COM port read error") or a stop.
int CollectFlightMemory(SentenceLink& link, const TrackDirectory& directory, int index,
                        int generation, int idleMs, std::vector<std::uint8_t>& image);

}  // namespace flymaster
