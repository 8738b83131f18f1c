#include "devtool/access/CompetitionCheck.h"

#include <mutex>

namespace {

std::mutex gMutex;
CompetitionCheck& Installed() {
  static CompetitionCheck check;
  return check;
}

}  // namespace

void SetCompetitionCheck(CompetitionCheck check) {
  std::lock_guard<std::mutex> lock(gMutex);
  Installed() = std::move(check);
}

CompetitionCheck CurrentCompetitionCheck() {
  std::lock_guard<std::mutex> lock(gMutex);
  return Installed();
}
