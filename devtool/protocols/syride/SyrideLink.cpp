#include "devtool/protocols/syride/SyrideLink.h"

#include "devtool/access/HidAccess.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"

#include <algorithm>

namespace syride {

namespace {

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

LinkEnd SyrideLink::Command(std::uint8_t command, std::span<const std::uint8_t> parameters,
                            std::span<std::uint8_t> payload, bool checked) {
  const int result =
      HidExchange(fBlock, fDevice, command, parameters, payload, checked, !fIgnoreStop);
  return result == 0 ? LinkEnd::Done : result == -2 ? LinkEnd::Stopped : LinkEnd::Failed;
}

LinkEnd SyrideLink::Read(std::uint32_t address, std::size_t count, std::vector<std::uint8_t>& out,
                         bool checked) {
  out.clear();
  out.reserve(count);
  std::uint64_t lastShown = TickCount();
  while (out.size() < count) {
    const std::uint32_t at = address + static_cast<std::uint32_t>(out.size());
    std::size_t n = std::min(kMaxRead, count - out.size());
    std::uint8_t parameters[8] = {};
    std::size_t parameterCount = 5;
    if (fModel == kSysEvolution) {
      const std::uint32_t offset = at % kPageSize;
      n = std::min<std::size_t>(n, kPageSize - offset);
      Put32(parameters, at / kPageSize);
      parameters[4] = static_cast<std::uint8_t>(n);
      parameters[5] = 0;
      parameters[6] = static_cast<std::uint8_t>(offset);
      parameters[7] = static_cast<std::uint8_t>(offset >> 8);
      parameterCount = 8;
    } else {
      Put32(parameters, at);
      parameters[4] = static_cast<std::uint8_t>(n);
    }
    std::uint8_t payload[63];
    const std::span<const std::uint8_t> p(parameters, parameterCount);
    LinkEnd end = Command(kReadMemory, p, payload, checked);
    if (end == LinkEnd::Done && fModel == kSysEvolution) {
      std::uint8_t dropped[63];
      end = Command(kReadMemory, p, dropped, false);
    }
    if (end != LinkEnd::Done) {
      out.clear();
      return end;
    }
    out.insert(out.end(), payload, payload + n);
    const std::uint64_t now = TickCount();
    if (now - lastShown >= 1000) {
      lastShown = now;
      ShowAccessStatus(fBlock, FormatPercent("Reading data (%)", count - out.size()));
    }
  }
  return LinkEnd::Done;
}

LinkEnd SyrideLink::WritePage(std::uint32_t page, std::span<const std::uint8_t> bytes,
                              bool checked) {
  std::uint8_t payload[63];
  for (std::size_t offset = 0; offset < kPageSize; offset += 58) {
    const std::size_t n = std::min<std::size_t>(58, kPageSize - offset);
    std::uint8_t parameters[61] = {static_cast<std::uint8_t>(offset),
                                   static_cast<std::uint8_t>(offset >> 8),
                                   static_cast<std::uint8_t>(n)};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, parameters + 3);
    const LinkEnd end = Command(kFillBuffer, {parameters, 3 + n}, payload, checked);
    if (end != LinkEnd::Done) return end;
  }
  std::uint8_t number[4];
  Put32(number, page);
  return Command(kCommitBuffer, number, payload, checked);
}

LinkEnd SyrideLink::WriteSysNav(std::uint32_t address, std::span<const std::uint8_t> bytes,
                                bool checked) {
  std::uint8_t payload[63];
  for (std::size_t offset = 0; offset < 256; offset += 59) {
    const std::size_t n = std::min<std::size_t>(59, 256 - offset);
    std::uint8_t parameters[61] = {static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(n)};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, parameters + 2);
    const LinkEnd end = Command(kFillBuffer, {parameters, 2 + n}, payload, checked);
    if (end != LinkEnd::Done) return end;
  }
  std::uint8_t at[4];
  Put32(at, address);
  return Command(kCommitBuffer, at, payload, checked);
}

LinkEnd SyrideLink::EraseSysNavSector(std::uint32_t address, bool checked) {
  std::uint8_t at[4];
  Put32(at, address);
  std::uint8_t payload[63];
  return Command(kEraseSector, at, payload, checked);
}

}  // namespace syride
