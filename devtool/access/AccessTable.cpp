#include "devtool/access/AccessTable.h"

#include "devtool/access/AccessTypes.h"

#include <atomic>

namespace {

std::atomic<std::uint16_t> gFunctions[kProtocolTypeCount];

}  // namespace

void SetAccessFunctions(int type, std::uint16_t functions) {
  if (type >= 0 && type < kProtocolTypeCount) gFunctions[type] = functions;
}

bool AccessPairSupported(int function, int type) {
  if (function < 0 || function >= kAccessFunctionCount) return false;
  if (type < 0 || type >= kProtocolTypeCount) return false;
  return (gFunctions[type].load() >> function) & 1u;
}

const char* AccessRequestError(int function, int type) {
  if (function < 0 || function >= kAccessFunctionCount) return "Bad access type";
  if (type < 0 || type >= kProtocolTypeCount) return "Bad protocol type";
  if (!AccessPairSupported(function, type)) return "Unsupported access function";
  return nullptr;
}
