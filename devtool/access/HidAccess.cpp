#include "devtool/access/HidAccess.h"

#include "devtool/access/DebugTrace.h"

#include <algorithm>

namespace {

std::uint8_t Sum(std::span<const std::uint8_t, kHidReportSize> report) {
  unsigned sum = 0;
  for (std::size_t i = 1; i <= 62; ++i)
    sum += report[i];
  return static_cast<std::uint8_t>(sum);
}

}  // namespace

std::array<std::uint8_t, kHidReportSize> HidRequest(std::uint8_t command,
                                                    std::span<const std::uint8_t> parameters) {
  std::array<std::uint8_t, kHidReportSize> r{};
  r[0] = 1;
  r[1] = command;
  std::copy_n(parameters.begin(), std::min<std::size_t>(parameters.size(), 61), r.begin() + 2);
  r[63] = Sum(r);
  return r;
}

bool ValidHidAnswer(std::span<const std::uint8_t, kHidReportSize> answer) {
  return answer[62] == 0x17 && answer[63] == Sum(answer);
}

int HidExchange(GpsAccessBlock& block, HidDevice& device, std::uint8_t command,
                std::span<const std::uint8_t> parameters, std::span<std::uint8_t> payload,
                bool checked, bool stoppable) {
  const std::array<std::uint8_t, kHidReportSize> request = HidRequest(command, parameters);
  for (int attempt = 0; attempt < kHidTries; ++attempt) {
    if (stoppable && block.context.Aborted()) return -2;
    TraceBytes(request);
    if (device.Write(request) != 0) return -1;
    std::array<std::uint8_t, kHidReportSize> answer{};
    const int count = device.Read(answer, kHidAnswerWaitMs);
    if (count < 0) return -1;
    if (count == 0) continue;
    TraceBytes({answer.data(), static_cast<std::size_t>(count)});
    if (checked && (count != static_cast<int>(kHidReportSize) || !ValidHidAnswer(answer))) continue;
    std::copy_n(answer.begin() + 1, std::min<std::size_t>(payload.size(), 63), payload.begin());
    return 0;
  }
  return stoppable && block.context.Aborted() ? -2 : -1;
}
