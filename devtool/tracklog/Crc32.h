#pragma once
// CRC-32 of the published standard (ISO 3309 / IEEE 802.3: reflected polynomial 0xEDB88320),
// table driven. The IGC security record runs it without the final inversion.

#include <cstdint>
#include <string_view>

constexpr std::uint32_t kCrc32Initial = 0xFFFFFFFF;

// Runs the register crc over bytes: no initial value and no final inversion are applied here,
// so a checksum can be fed piece by piece.
std::uint32_t Crc32Update(std::uint32_t crc, std::string_view bytes);

// The standard check value: initial all ones, final inversion ("123456789" gives 0xCBF43926).
std::uint32_t Crc32(std::string_view bytes);
