#include "tests/sim/SyrideSim.h"

#include "devtool/access/HidAccess.h"
#include "devtool/protocols/syride/SyrideMemory.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kSysNavWaypoints = 0x1A000;
constexpr std::uint32_t kV3WaypointPage = 0x7400, kEvolutionWaypointPage = 1111625;

std::uint32_t Little32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void PutLittle(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutBig(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Where the unit's waypoints start, and how many bytes of entries a page holds.
std::uint32_t WaypointAddress(int model, std::size_t page) {
  switch (model) {
    case 0:
      return kSysNavWaypoints;
    case 1:
      return static_cast<std::uint32_t>((kV3WaypointPage + page) * 512);
    default:
      return static_cast<std::uint32_t>((kEvolutionWaypointPage + page) * 512);
  }
}
std::size_t PerPage(int model, std::size_t entrySize) {
  if (model == 0) return 1228;
  return entrySize == 52 ? 9 : 25;
}

}  // namespace

std::uint8_t SyrideUnitState::Byte(std::uint32_t address) const {
  const auto it = memory.find(address);
  return it == memory.end() ? 0xFF : it->second;
}

void SyrideUnitState::Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    memory[address + static_cast<std::uint32_t>(i)] = bytes[i];
}

std::vector<std::uint8_t> SyrideUnitState::Read(std::uint32_t address, std::size_t count) const {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] = Byte(address + static_cast<std::uint32_t>(i));
  return bytes;
}

std::vector<std::uint8_t> SyrideFlightRecords(const std::vector<SyrideFix>& fixes, bool newFormat) {
  std::vector<std::uint8_t> b(8, 0x55);  // the header
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const SyrideFix& f = fixes[i];
    if (i % 60 == 0) {
      PutBig(b, static_cast<std::uint32_t>(f.latitude), 4);
      PutBig(b, static_cast<std::uint32_t>(f.longitude), 4);
      PutBig(b, static_cast<std::uint16_t>(f.altitude), 2);
      if (newFormat) PutBig(b, static_cast<std::uint16_t>(f.pressure), 2);
    } else {
      const SyrideFix& p = fixes[i - 1];
      PutBig(b, static_cast<std::uint16_t>(p.latitude - f.latitude), 2);
      PutBig(b, static_cast<std::uint16_t>(p.longitude - f.longitude), 2);
      b.push_back(static_cast<std::uint8_t>(p.altitude - f.altitude));
      if (newFormat) b.push_back(static_cast<std::uint8_t>(p.pressure - f.pressure));
    }
    b.insert(b.end(), 9, 0);
  }
  return b;
}

std::vector<SyrideFix> DemoSyrideFixes(int n) {
  std::vector<SyrideFix> fixes;
  for (int i = 0; i < n; ++i)
    fixes.push_back({459000000 + i * 137, 69000000 + i * 211,
                     static_cast<std::int16_t>(1500 + i / 4),
                     static_cast<std::int16_t>(1480 + i / 4)});
  return fixes;
}

void AddSyrideFlight(SyrideUnitState& state, std::uint32_t startUnix, std::uint16_t duration,
                     std::uint16_t sector, const std::vector<std::uint8_t>& data) {
  SyrideFlightEntry entry{startUnix, sector, duration, static_cast<std::uint32_t>(data.size())};
  switch (state.model) {
    case 0: {
      std::uint32_t s = sector;
      for (std::size_t at = 0; at < data.size(); at += 65512, ++s) {
        const std::size_t n = std::min<std::size_t>(65512, data.size() - at);
        state.memory[s * 65536 + 3] = at + n < data.size() ? static_cast<std::uint8_t>(s + 1) : 255;
        state.Write(s * 65536 + 24, {data.begin() + static_cast<std::ptrdiff_t>(at),
                                     data.begin() + static_cast<std::ptrdiff_t>(at + n)});
      }
      break;
    }
    case 1:
      state.Write(0x110C800 + sector * 0x130000u, data);
      break;
    default:
      state.Write(0x304F6000 + sector * 0x130000u, data);
      break;
  }
  state.flights.push_back(entry);
}

void SetSyrideTask(SyrideUnitState& state, std::uint16_t sector, const std::string& name,
                   const std::vector<std::pair<std::int32_t, std::int32_t>>& points) {
  std::vector<std::uint8_t> task(6144, 0xFF);
  std::copy(name.begin(), name.end(), task.begin() + 8);
  task[8 + name.size()] = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::vector<std::uint8_t> tp;
    PutLittle(tp, static_cast<std::uint32_t>(points[i].first), 4);
    PutLittle(tp, static_cast<std::uint32_t>(points[i].second), 4);
    tp.resize(10, 0);
    const std::string n = "TP" + std::to_string(i + 1);
    tp.insert(tp.end(), n.begin(), n.end());
    tp.resize(32, 0);
    std::copy(tp.begin(), tp.end(), task.begin() + 512 + static_cast<std::ptrdiff_t>(i * 32));
  }
  state.Write(0x123B000 + sector * 0x130000u, task);
}

void SetSyrideWaypoints(SyrideUnitState& state, const Waypoints& waypoints, std::size_t entrySize) {
  const std::size_t perPage = PerPage(state.model, entrySize);
  std::size_t k = 0;
  for (; k <= waypoints.size(); ++k) {
    const std::vector<std::uint8_t> entry = k < waypoints.size()
                                                ? syride::EncodeEntry(waypoints[k], entrySize)
                                                : std::vector<std::uint8_t>(entrySize, 0xFF);
    state.Write(WaypointAddress(state.model, k / perPage) +
                    static_cast<std::uint32_t>((k % perPage) * entrySize),
                entry);
  }
  if (state.model == 2 && entrySize == 52)
    state.Write(kEvolutionWaypointPage * 512 + 508, {0xFE, 0xFE, 0xFE, 0xFE});
}

Waypoints SyrideWaypoints(const SyrideUnitState& state, std::size_t entrySize) {
  const std::size_t perPage = PerPage(state.model, entrySize);
  Waypoints found;
  for (std::size_t k = 0;; ++k) {
    const std::vector<std::uint8_t> entry =
        state.Read(WaypointAddress(state.model, k / perPage) +
                       static_cast<std::uint32_t>((k % perPage) * entrySize),
                   entrySize);
    const syride::EntryState kind = syride::EntryStateOf(entry);
    if (kind == syride::EntryState::End) break;
    if (kind == syride::EntryState::Valid) found.push_back(syride::DecodeEntry(entry, 0));
    if (k > 20000) break;
  }
  return found;
}

std::shared_ptr<MemoryHidUnit> SyrideHidUnit(SyrideUnitState& state) {
  auto unit = std::make_shared<MemoryHidUnit>();
  auto buffer = std::make_shared<std::vector<std::uint8_t>>(512, 0xFF);
  unit->SetWriteHandler(
      [&state, buffer](const MemoryHidUnit::Report& request, MemoryHidUnit& self) {
        const std::uint8_t command = request[1];
        const int number = state.exchanges++;
        state.commands.push_back(command);
        if (state.onCommand) state.onCommand(command, number);
        std::vector<std::uint8_t> payload;
        const std::uint8_t* p = request.data() + 2;
        switch (command) {
          case 0x00:
            PutLittle(payload, state.serial, 4);
            payload.resize(12, 0);
            break;
          case 0x03:
            payload.push_back(static_cast<std::uint8_t>(state.flights.size()));
            break;
          case 0x05: {
            const SyrideFlightEntry& f = state.flights.at(p[0]);
            PutLittle(payload, f.startUnix, 4);
            payload.resize(6, 0);
            PutLittle(payload, f.sector, 2);
            PutLittle(payload, f.duration, 2);
            payload.resize(20, 0);
            PutLittle(payload, f.size, 4);
            payload.resize(state.model == 2 ? 29 : 20, 0);
            break;
          }
          case 0x09:
            PutLittle(payload, state.major, 4);
            PutLittle(payload, state.minor, 4);
            break;
          case 0x06: {
            std::uint32_t address = Little32(p);
            if (state.model == 2) address = address * 512 + (p[6] | p[7] << 8);
            payload = state.Read(address, std::min<std::size_t>(p[4], 61));
            break;
          }
          case 0x0B: {
            const std::size_t offset = state.model == 0 ? p[0] : (p[0] | p[1] << 8);
            const std::size_t count = state.model == 0 ? p[1] : p[2];
            const std::uint8_t* data = state.model == 0 ? p + 2 : p + 3;
            for (std::size_t i = 0; i < count && offset + i < buffer->size(); ++i)
              (*buffer)[offset + i] = data[i];
            break;
          }
          case 0x0D: {
            const std::uint32_t at = Little32(p);
            if (state.model == 0) {  // flash: a write only clears bits
              for (std::uint32_t i = 0; i < 256; ++i)
                state.memory[at + i] = static_cast<std::uint8_t>(state.Byte(at + i) & (*buffer)[i]);
            } else {
              state.Write(at * 512, *buffer);
            }
            std::fill(buffer->begin(), buffer->end(), 0xFF);
            break;
          }
          case 0x1D: {
            const std::uint32_t at = Little32(p);
            for (std::uint32_t i = 0; i < 4096; ++i)
              state.memory.erase(at + i);
            break;
          }
          default:
            break;
        }
        MemoryHidUnit::Report answer{};
        answer[0] = 1;
        std::copy_n(payload.begin(), std::min<std::size_t>(payload.size(), 61), answer.begin() + 1);
        const bool invalid =
            state.invalidFrom >= 0 && number >= state.invalidFrom &&
            (state.invalidCount < 0 || number < state.invalidFrom + state.invalidCount);
        answer[62] = invalid ? 0x16 : 0x17;
        unsigned sum = 0;
        for (int i = 1; i <= 62; ++i)
          sum += answer[static_cast<std::size_t>(i)];
        answer[63] = static_cast<std::uint8_t>(sum);
        self.QueueAnswer(answer);
      });
  return unit;
}
