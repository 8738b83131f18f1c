#pragma once
// Report exchanges with a HID unit for the running transfer.
//
// Request: byte 0 report ID 1, byte 1 the command, its parameters from byte 2, zeros, byte 63
// the sum of bytes 1 to 62 modulo 256. A valid answer has 0x17 in byte 62 and the same kind of
// sum in byte 63; its payload starts at byte 1.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/HidDevice.h"

#include <array>
#include <cstdint>
#include <span>

// The tries of one exchange, and how long each waits for its answer [ms].
constexpr int kHidTries = 5;
constexpr int kHidAnswerWaitMs = 1000;

// The request report of a command with its parameters (at most 61 bytes).
std::array<std::uint8_t, kHidReportSize> HidRequest(std::uint8_t command,
                                                    std::span<const std::uint8_t> parameters);
// Whether an answer report is valid.
bool ValidHidAnswer(std::span<const std::uint8_t, kHidReportSize> answer);

// Sends the request and reads its answer; an invalid answer or none within kHidAnswerWaitMs
// sends the same request again, at most kHidTries times in all. With checked false the first
// answer is taken as it is (the exchanges whose answers the unit does not keep valid). Without
// stoppable a stop request does not end the exchange (writing back what must not be lost).
// Gives 0 with the payload's first payload.size() bytes (at most 63), -1 when the unit failed
// or never answered validly, -2 after a stop request. Both directions go to the debug trace.
int HidExchange(GpsAccessBlock& block, HidDevice& device, std::uint8_t command,
                std::span<const std::uint8_t> parameters, std::span<std::uint8_t> payload,
                bool checked = true, bool stoppable = true);
