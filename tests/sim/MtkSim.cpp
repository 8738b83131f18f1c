#include "tests/sim/MtkSim.h"

#include "devtool/protocols/SentenceText.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutDouble(std::vector<std::uint8_t>& b, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  Put32(b, static_cast<std::uint32_t>(bits));
  Put32(b, static_cast<std::uint32_t>(bits >> 32));
}

std::vector<std::uint8_t> SectorHeader(std::uint32_t count, std::uint32_t format) {
  std::vector<std::uint8_t> h;
  Put16(h, count);
  Put32(h, format);
  Put16(h, 0x0002);  // log mode
  Put32(h, 1);       // settings words: period, distance, speed
  Put32(h, 0);
  Put32(h, 0);
  h.resize(512, 0xFF);
  h[506] = '*';
  h[507] = 0xFF;
  for (int i = 508; i < 512; ++i) h[i] = 0xBB;
  return h;
}

}  // namespace

std::vector<std::uint8_t> MtkRecord(const MtkFix& fix, std::uint32_t format, bool holux) {
  std::vector<std::uint8_t> r;
  if (format & 0x1) Put32(r, fix.utc);
  if (format & 0x2) Put16(r, fix.valid ? 0x0002 : 0x0001);
  if (format & 0x4) {
    if (holux) Put32(r, std::bit_cast<std::uint32_t>(static_cast<float>(fix.latitude)));
    else PutDouble(r, fix.latitude);
  }
  if (format & 0x8) {
    if (holux) Put32(r, std::bit_cast<std::uint32_t>(static_cast<float>(fix.longitude)));
    else PutDouble(r, fix.longitude);
  }
  if (format & 0x10) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(fix.height);
    if (holux) {
      r.push_back((bits >> 8) & 0xFF);
      r.push_back((bits >> 16) & 0xFF);
      r.push_back(bits >> 24);
    } else {
      Put32(r, bits);
    }
  }
  if (format & 0x20) Put32(r, std::bit_cast<std::uint32_t>(12.5f));  // speed
  if (format & 0x40) Put32(r, std::bit_cast<std::uint32_t>(90.0f));  // track
  if (format & 0x80) Put16(r, 0);
  if (format & 0x100) Put32(r, 0);
  if (format & 0x200) Put16(r, 150);
  if (format & 0x400) Put16(r, 90);
  if (format & 0x800) Put16(r, 120);
  if (format & 0x1000) Put16(r, 0x0709);  // 9 in view, 7 in use
  if (format & 0x2000) {                  // three satellites
    const int extra = ((format >> 14) & 1) + ((format >> 15) & 1) + ((format >> 16) & 1);
    for (int sat = 0; sat < 3; ++sat) {
      r.push_back(static_cast<std::uint8_t>(10 + sat));
      r.push_back(1);
      Put16(r, 3);
      for (int e = 0; e < extra; ++e) Put16(r, 40 + sat);
    }
  }
  if (format & 0x20000) Put16(r, 1);
  if (format & 0x40000) Put16(r, 0);
  if (format & 0x80000) PutDouble(r, 1234.5);
  std::uint8_t sum = 0;
  for (std::uint8_t b : r) sum ^= b;
  if (!holux) r.push_back('*');
  r.push_back(sum);
  return r;
}

std::vector<std::uint8_t> BuildMtkImage(const std::vector<MtkFix>& fixes,
                                        const MtkImageOptions& options, std::uint32_t& used) {
  constexpr std::size_t kSector = 65536;
  std::vector<std::uint8_t> image;
  std::size_t next = 0;
  bool first = true;
  while (next < fixes.size() || first) {
    const std::size_t start = image.size();
    image.resize(start + kSector, 0xFF);
    std::vector<std::uint8_t> body;
    if (first && options.holux) {
      const char marker[] = "HOLUXGR241LOGGER    ";
      body.insert(body.end(), marker, marker + 20);
    }
    first = false;
    std::size_t count = 0;
    while (next < fixes.size()) {
      const std::vector<std::uint8_t> r = MtkRecord(fixes[next], options.format, options.holux);
      if (512 + body.size() + r.size() + 4 > kSector) break;
      if (options.recordsPerSector && count == options.recordsPerSector) break;
      body.insert(body.end(), r.begin(), r.end());
      ++count;
      ++next;
    }
    const bool last = next >= fixes.size();
    const std::vector<std::uint8_t> header =
        SectorHeader(last && options.lastSectorOpen ? 0xFFFF : static_cast<std::uint32_t>(count),
                     options.format);
    std::memcpy(image.data() + start, header.data(), header.size());
    std::memcpy(image.data() + start + 512, body.data(), body.size());
    used = static_cast<std::uint32_t>(start + 512 + body.size());
  }
  return image;
}

std::vector<MtkFix> DemoMtkFixes(int n) {
  std::vector<MtkFix> fixes;
  for (int i = 0; i < n; ++i) {
    MtkFix f;
    f.utc = 1718700000u + static_cast<std::uint32_t>(i);  // 2024-06-18
    f.latitude = 47.3769 + i * 0.00001;
    f.longitude = 8.5417 + i * 0.00002;
    f.height = 410.0f + static_cast<float>(i % 500) * 0.5f;
    fixes.push_back(f);
  }
  return fixes;
}

void MtkLoggerDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      if (!fLine.empty() && fLine.back() == '\r') fLine.pop_back();
      const std::size_t dollar = fLine.find('$');
      if (dollar != std::string::npos) Command(fLine.substr(dollar), out);
      fLine.clear();
    } else if (fLine.size() < 200) {
      fLine += static_cast<char>(b);
    }
  }
}

void MtkLoggerDevice::Command(const std::string& sentence, DeviceOutput& out) {
  const std::size_t star = sentence.find('*');
  const std::string body = sentence.substr(1, star == std::string::npos ? std::string::npos : star - 1);
  const auto answer = [&](const std::string& text) { out.Send(ChecksummedSentence(text)); };
  if (fState.chatter) answer("GPGGA,120000.000,4722.6140,N,00832.5020,E,1,7,1.2,410.0,M,48.0,M,,");
  char text[64];
  if (body == "PMTK605") {
    answer("PMTK705," + fState.release + "," + fState.build + ",");
  } else if (body == "PMTK182,2,7") {
    answer(std::string("PMTK182,3,7,") + (fState.logging ? "2" : "0"));
  } else if (body == "PMTK182,5") {
    fState.logging = false;
    answer("PMTK001,182,5,3");
  } else if (body == "PMTK182,4") {
    fState.logging = true;
    answer("PMTK001,182,4,3");
  } else if (body == "PMTK182,2,8") {
    std::snprintf(text, sizeof text, "PMTK182,3,8,%08X", fState.used);
    answer(text);
  } else if (body == "PMTK182,6,1") {
    std::fill(fState.memory.begin(), fState.memory.end(), 0xFF);
    fState.used = 0;
    fState.erased = true;
    answer("PMTK001,182,6,3");
  } else if (body.rfind("PMTK182,7,", 0) == 0) {
    // Up to 2048 bytes a sentence, as loggers answer a read of any size.
    ++fState.chunkRequests;
    char* next = nullptr;
    const std::uint32_t address = static_cast<std::uint32_t>(std::strtoul(body.c_str() + 10, &next, 16));
    const std::uint32_t size =
        next && *next == ',' ? static_cast<std::uint32_t>(std::strtoul(next + 1, nullptr, 16)) : 256;
    static const char* digits = "0123456789ABCDEF";
    for (std::uint32_t piece = 0; piece < size; piece += 2048) {
      std::uint32_t at = address + piece;
      if (fState.misaddressedChunks > 0) {
        --fState.misaddressedChunks;
        at += 256;
      }
      std::snprintf(text, sizeof text, "PMTK182,8,%08X,", at);
      std::string data = text;
      for (std::uint32_t i = 0; i < std::min<std::uint32_t>(2048, size - piece); ++i) {
        const std::uint32_t from = address + piece + i;
        const std::uint8_t b = from < fState.memory.size() ? fState.memory[from] : 0xFF;
        data += digits[b >> 4];
        data += digits[b & 15];
      }
      answer(data);
    }
    answer("PMTK001,182,7,3");
  }
}
