#include "album/common/Progress.h"

namespace {
class TNoProgress final : public IProgress {
 public:
  void Start(const QString&, int) override {}
  void Position(int) override {}
  void Finish() override {}
};
}  // namespace

IProgress& NoProgress() {
  static TNoProgress none;
  return none;
}
