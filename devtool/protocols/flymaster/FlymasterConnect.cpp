#include "devtool/protocols/flymaster/FlymasterConnect.h"

#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/SentenceText.h"

#include <algorithm>
#include <vector>

namespace flymaster {

namespace {

constexpr int kAnswerWaitMs = 800;
constexpr int kRoundSpacingMs = 2000;
constexpr std::size_t kProductLineMax = 80;

const char* const kCurrentModels[] = {"Live",  "Tracker", "Nav",    "Gps",  "Vario",
                                      "GpsSD", "GpsSD+",  "LiveSD", "NavSD"};

std::string Cut(std::string_view text, std::size_t most) {
  return std::string(text.substr(0, most));
}

}  // namespace

int DownloadGeneration(bool old, std::string_view firmware) {
  if (old) return 0;
  return CompareFirmware(firmware, "2.02") < 0 ? 1 : 2;
}

bool ParseProductAnswer(std::span<const std::string_view> fields, bool old, Product& product) {
  if (fields.size() < 5) return false;
  if (old) {
    if (fields[0] != "$PBRSNP") return false;
  } else {
    if (fields[0] != "$PFMSNP") return false;
    if (std::find(std::begin(kCurrentModels), std::end(kCurrentModels), fields[1]) ==
        std::end(kCurrentModels))
      return false;
    if (CompareFirmware(fields[4], "1.03n") <= 0) return false;
  }
  product.old = old;
  product.model = Cut(fields[1], 40);
  product.serial = Cut(fields[3], 40);
  product.serialNumber = 0;
  for (char c : product.serial) {
    if (c < '0' || c > '9') break;
    product.serialNumber = product.serialNumber * 10 + static_cast<std::uint32_t>(c - '0');
  }
  product.firmware = Cut(fields[4], 10);
  product.generation = DownloadGeneration(old, product.firmware);
  return true;
}

int RequestProduct(SentenceLink& link, bool old, Product& product) {
  link.Discard();
  if (link.Send(old ? kOldProductRequest : kCurrentProductRequest) != 0) return -1;
  std::string line;
  if (link.ReadLine(kAnswerWaitMs, false, kProductLineMax, line) != ReadResult::Line) return 0;
  std::vector<std::string_view> fields;
  if (CheckSentence(line, fields) < 0) return 0;
  return ParseProductAnswer(fields, old, product) ? 1 : 0;
}

int ConnectFlymaster(SentenceLink& link, ProductRequest request, Product& product) {
  GpsAccessBlock& block = link.Block();
  ShowAccessProduct(block, "");
  if (ConnectSerial(block) != 0) return -1;
  const int rounds = std::max(block.connectTries / 2, 1);
  bool found = false;
  for (int round = 0; round < rounds && !found; ++round) {
    if (round > 0) PauseWorker(block, kRoundSpacingMs - kAnswerWaitMs);
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    ShowAccessStatus(block, FormatPercent("Requesting product info (%)", rounds - round));
    int answer = RequestProduct(link, request == ProductRequest::Old, product);
    if (answer == 0 && request == ProductRequest::Either)
      answer = RequestProduct(link, true, product);
    if (answer < 0) {
      ReportAccessError(block, "COM port write error", "Requesting GPS product data");
      return -1;
    }
    found = answer > 0;
  }
  if (!found) {
    ReportAccessError(block, "No valid response from GPS", "Get GPS product data");
    return -1;
  }
  TrackLogDescription& d = block.description;
  const std::string line = std::string(kMakerName) + " " + product.model + "  SN" + product.serial +
                           "  SW" + product.firmware;
  d.makerName = kMakerName;
  d.productDescription = Cut(line, kProductDescriptionMax);
  d.displayName = Cut(std::string(kMakerName) + ": " + product.serial, kDisplayNameMax);
  ShowAccessStatus(block, "Product data read");
  ShowAccessProduct(block, line);
  PauseWorker(block, 200);
  return 0;
}

}  // namespace flymaster
