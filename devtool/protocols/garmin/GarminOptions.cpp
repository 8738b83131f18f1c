#include "devtool/protocols/garmin/GarminOptions.h"

#include <mutex>

namespace garmin {

namespace {

struct Installed {
  std::mutex mutex;
  GarminOptions options;
};

Installed& TheInstalled() {
  static Installed installed;
  return installed;
}

}  // namespace

void SetGarminOptions(const GarminOptions& options) {
  std::lock_guard<std::mutex> lock(TheInstalled().mutex);
  TheInstalled().options = options;
}

GarminOptions CurrentGarminOptions() {
  std::lock_guard<std::mutex> lock(TheInstalled().mutex);
  return TheInstalled().options;
}

bool PowerOffAfterTransfer(const GarminOptions& options) {
  return options.commandLine ? options.powerOffOption : options.powerOffMenu;
}

bool PowerOffAfterTrackUpload(const GarminOptions& options) {
  return options.commandLine && options.powerOffOption;
}

}  // namespace garmin
