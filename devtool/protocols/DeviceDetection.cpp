#include "devtool/protocols/DeviceDetection.h"

#include "devtool/access/GpsAccess.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/protocols/SentenceText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t kProbeSpeed = 57600;
constexpr int kAnswerWindowMs = 500;
constexpr std::size_t kAnswerMax = 200;
constexpr char kXon = 0x11, kXoff = 0x13;

struct Probe {
  ProbeKind kind;
  const char* checking;  // product line while it runs
  const char* request;
  const char* name;  // of the answer
  bool xonXoff;
};

const Probe kProbes[] = {
    {ProbeKind::FlymasterCurrent, "Checking for Flymaster (new)", "$PFMSNP,\n", "$PFMSNP", false},
    {ProbeKind::FlymasterOld, "Checking for Flymaster (old)", "$PBRSNP,*21\r\n", "$PBRSNP", false},
    {ProbeKind::BraunigerFlytec, "Checking for Brauniger/Flytec", "\x11$PBRSNP,*21\r\n", "$PBRSNP",
     true},
};

const char* const kCurrentModels[] = {"Live",  "Nav",    "Gps",    "Vario",
                                      "GpsSD", "GpsSD+", "LiveSD", "NavSD"};
const char* const kBraunigerModels[] = {"5020",   "5030",       "6020",      "6030",   "COMPEO+",
                                        "COMPEO", "COMPETINO+", "COMPETINO", "GALILEO"};

template <std::size_t N>
bool Listed(const char* const (&models)[N], std::string_view model) {
  return std::find(std::begin(models), std::end(models), model) != std::end(models);
}

const Probe& ProbeOf(ProbeKind kind) {
  return kProbes[static_cast<int>(kind)];
}

bool RunProbe(GpsAccessBlock& block, const Probe& probe) {
  ShowAccessProduct(block, probe.checking);
  ShowAccessStatus(block, "");
  if (OpenSerialPortOnce(block, kProbeSpeed, probe.xonXoff) != 0) {
    PauseWorker(block, 1000);
    return false;
  }
  PauseWorker(block, 100);
  ShowAccessStatus(block, "Requesting product info");
  if (WriteSerialTextOrClose(block, probe.request) != 0) {
    PauseWorker(block, 1000);
    return false;
  }
  std::uint8_t buffer[kAnswerMax];
  const int n = ReadSerialWindow(block, buffer, kAnswerWindowMs);
  std::string answer;
  if (n > 0) answer.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
  if (probe.xonXoff)
    answer.erase(std::remove_if(answer.begin(), answer.end(),
                                [](char c) { return c == kXon || c == kXoff; }),
                 answer.end());
  std::string product, status;
  if (n > 0 && CheckProbeAnswer(probe.kind, answer, product, status)) {
    ShowAccessProduct(block, product);
    ShowAccessStatus(block, status);
    return true;
  }
  ShowAccessStatus(block, "Bad/missing response");
  PauseWorker(block, 500);
  return false;
}

}  // namespace

bool CheckProbeAnswer(ProbeKind kind, std::string_view answer, std::string& product,
                      std::string& status) {
  // What came before the answer's "$" (an echo, line noise) is not part of it.
  const std::size_t dollar = answer.find('$');
  if (dollar == std::string_view::npos) return false;
  std::vector<std::string_view> f;
  if (SplitChecksummedSentence(answer.substr(dollar), f, 10) <= 4) return false;
  if (f[0] != ProbeOf(kind).name) return false;
  switch (kind) {
    case ProbeKind::FlymasterCurrent:
      if (!Listed(kCurrentModels, f[1]) || CompareFirmware(f[4], "1.03n") <= 0) return false;
      break;
    case ProbeKind::FlymasterOld:
      if (f[1] != "B1NAV") return false;
      break;
    case ProbeKind::BraunigerFlytec:
      if (!Listed(kBraunigerModels, f[1])) return false;
      break;
  }
  const std::string details =
      std::string(f[1]) + ", SNR " + std::string(f[3]) + ", SW " + std::string(f[4]);
  product = kind == ProbeKind::BraunigerFlytec ? details : "Flymaster, " + details;
  status = f.size() >= 6 ? "P = " + std::string(f[5]) : std::string();
  return true;
}

int RunDetection(GpsAccessBlock& block) {
  for (const Probe& probe : kProbes)
    if (RunProbe(block, probe)) return 0;
  ShowAccessStatus(block, "No GPS detected");
  return -1;
}

int StartDetection(ITransferContext* owner) {
  std::unique_ptr<GpsAccessBlock> block;
  try {
    block = std::make_unique<GpsAccessBlock>(owner);
  } catch (const std::bad_alloc&) {
    ShowSystemError("Access data block memory allocation", ENOMEM);
    return -1;
  }
  block->portName = SettingText(Setting::PortName);
  return StartAccessWorker(std::move(block), RunDetection);
}
