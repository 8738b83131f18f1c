#include "tests/sim/DigiflySim.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uint32_t kEpoch = 315100800;  // 1980-01-06 before 1989-12-31 [s]
constexpr int kPage = 4096;
constexpr int kRecord = 23;
constexpr int kPerPage = kPage / kRecord;

std::string Sentence(const std::string& body) {
  std::uint8_t sum = 0;
  for (char c : body)
    sum ^= static_cast<std::uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

void PutLittle32(std::uint8_t* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutBig16(std::uint8_t* b, int v) {
  b[0] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  b[1] = static_cast<std::uint8_t>(v & 0xFF);
}

std::string Hex(const std::uint8_t* b, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += digits[b[i] >> 4];
    text += digits[b[i] & 15];
  }
  return text;
}

}  // namespace

std::vector<DigiflyFix> DemoDigiflyFixes(int n, int seed) {
  std::vector<DigiflyFix> fixes;
  for (int i = 0; i < n; ++i) {
    DigiflyFix f;
    f.latitude = static_cast<float>(0.8115 + 1e-6 * ((i * 7 + seed * 3) % 5000));
    f.longitude = static_cast<float>(0.1396 + 1e-6 * ((i * 5 + seed * 11) % 7000));
    f.pressureAltitude = 1800 + i % 600;
    f.gpsAltitude = 1820 + i % 600;
    fixes.push_back(f);
  }
  return fixes;
}

void FillDemoDigiflyUnit(DigiflyUnitState& state, const std::vector<int>& lengths, int gap,
                         int firstPage) {
  state.flights.clear();
  GpsTime start = CalendarToGpsTime(MakeCalendarTime(2024, 7, 14, 11, 0, 0));
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    state.flights.push_back({start, DemoDigiflyFixes(lengths[i], static_cast<int>(i))});
    start += static_cast<GpsTime>(lengths[i] + gap);
  }
  state.firstPage = firstPage;
  FillDigiflyMemory(state);
}

void FillDigiflyMemory(DigiflyUnitState& state) {
  state.memory.assign(256 * kPage, 0xFF);
  std::string entries;
  int page = state.firstPage & 0xFF, slot = 0;
  for (const DigiflyFlight& f : state.flights) {
    std::uint8_t entry[14];
    PutLittle32(entry, f.start + kEpoch);
    entry[4] = static_cast<std::uint8_t>(page);
    PutBig16(entry + 5, slot * kRecord);
    int lastPage = page, lastSlot = slot;
    for (std::size_t i = 0; i < f.fixes.size(); ++i) {
      const DigiflyFix& x = f.fixes[i];
      std::uint8_t* r = state.memory.data() + page * kPage + slot * kRecord;
      r[0] = i == 0 ? 1 : 0;
      PutLittle32(r + 1, f.start + static_cast<std::uint32_t>(i) + kEpoch);
      PutLittle32(r + 5, std::bit_cast<std::uint32_t>(x.latitude));
      PutLittle32(r + 9, std::bit_cast<std::uint32_t>(x.longitude));
      PutBig16(r + 13, x.pressureAltitude);
      for (int k = 15; k < 21; ++k)
        r[k] = 0;
      PutBig16(r + 21, x.gpsAltitude);
      lastPage = page;
      lastSlot = slot;
      if (++slot == kPerPage) {
        slot = 0;
        page = (page + 1) & 0xFF;
      }
    }
    PutLittle32(entry + 7, f.start + static_cast<std::uint32_t>(f.fixes.size()) - 1 + kEpoch);
    entry[11] = static_cast<std::uint8_t>(lastPage);
    PutBig16(entry + 12, lastSlot * kRecord);
    entries += Hex(entry, 14);
  }
  state.list = Sentence("PDGFFLL," + std::to_string(state.flights.size()) + "," + entries);
}

void DigiflyDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      const std::size_t dollar = fLine.find('$');
      const std::size_t star = fLine.find('*');
      if (dollar != std::string::npos && star != std::string::npos && star > dollar)
        Sentence(fLine.substr(dollar + 1, star - dollar - 1), out);
      fLine.clear();
    } else if (fLine.size() < 200) {
      fLine += static_cast<char>(b);
    }
  }
}

void DigiflyDevice::Sentence(const std::string& body, DeviceOutput& out) {
  if (body == "PDGFVID") {
    out.Send(fState.productAnswer.empty() ? ::Sentence("PDGFVID," + fState.model + "," +
                                                       fState.serial + "," + fState.version)
                                          : fState.productAnswer);
  } else if (body == "PDGFFLL") {
    out.Send(fState.list);
  } else if (body.rfind("PDGFRMM,2,", 0) == 0) {
    ++fState.memoryRequests;
    int page = 0, offset = 0, count = 0;
    if (std::sscanf(body.c_str() + 10, "%d,%d,%d", &page, &offset, &count) != 3) return;
    if (page < 0 || page > 255 || offset < 0 || count < 0 || count > 100 || offset + count > kPage)
      return;
    out.Send(::Sentence("PDGFRMM," + Hex(fState.memory.data() + page * kPage + offset,
                                         static_cast<std::size_t>(count))));
  }
}
