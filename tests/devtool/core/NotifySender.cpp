// A stand-in for the device tool in the two-process test of the notification channel: looks the
// host up as the command line does and sends numbered progress texts.
//
//   navdrop_notify_sender <name> <count> [session]
//
// Prints "tag=<dwData>" and "sent=<count acknowledged>". Exit status 0 when the host was found,
// 3 when it was not (the texts are then dropped, as with a missing host window).

#include "devtool/core/BatchCommand.h"
#include "devtool/core/Clock.h"
#include "devtool/core/HostLink.h"
#include "devtool/core/Notify.h"
#include "devtool/core/StatusText.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// Counts the acknowledged frames on the way to the real link.
class CountingLink : public HostLink {
 public:
  explicit CountingLink(std::shared_ptr<HostLink> link) : fLink(std::move(link)) {}
  int Send(std::uint32_t dwData, std::string_view text) override {
    const int r = fLink->Send(dwData, text);
    if (r == 0) ++sent;
    return r;
  }
  int sent = 0;

 private:
  std::shared_ptr<HostLink> fLink;
};
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  const int count = std::atoi(argv[2]);

  auto command = std::make_unique<BatchCommand>();
  command->windowState = WindowState::Hidden;
  command->notifyName = argv[1];
  std::shared_ptr<HostLink> link = FindHost(command->notifyName);
  command->lookupTick = static_cast<std::uint32_t>(TickCount());
  std::shared_ptr<CountingLink> counting;
  if (link) command->host = counting = std::make_shared<CountingLink>(link);
  if (argc > 3) {
    command->session = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    command->sessionGiven = true;
  }
  const std::uint32_t tag = NotificationTag(*command);
  SetBatchCommand(std::move(command));

  for (int i = 1; i <= count; ++i)
    NotifyHost(FormatPercent("Progress %/%", i, count));
  std::printf("tag=%u\nsent=%d\n", tag, counting ? counting->sent : 0);
  SetBatchCommand(nullptr);
  return link ? 0 : 3;
}
