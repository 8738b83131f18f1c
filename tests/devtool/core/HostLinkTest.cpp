#include "devtool/core/BatchCommand.h"
#include "devtool/core/HostLink.h"
#include "devtool/core/Notify.h"
#include "platform/NotificationChannel.h"
#include "platform/NotificationReceiver.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using platform::NotificationReceiver;

namespace {

struct Received {
  quint32 dwData;
  std::string text;
  bool operator==(const Received&) const = default;
};

// Collects what a receiver gets.
struct Collector {
  explicit Collector(NotificationReceiver& receiver) {
    QObject::connect(&receiver, &NotificationReceiver::Received,
                     [this](quint32 dwData, const QByteArray& text) {
                       got.push_back({dwData, text.toStdString()});
                     });
  }
  std::vector<Received> got;
};

// Runs work on a thread of its own while this thread keeps the receiver going.
void RunBesideEventLoop(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  const QDeadlineTimer deadline(60000);
  while (!done && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  QCoreApplication::processEvents();
}

struct CommandGuard {
  ~CommandGuard() { SetBatchCommand(nullptr); }
};

}  // namespace

TEST(HostLink, NoListenerMeansNoHostAndNothingSent) {
  const QString name = platform::UniqueNotificationName("navdrop-test");
  const QString path = platform::NotificationServerName(name);
  ASSERT_FALSE(path.isEmpty());
  EXPECT_EQ(FindHost(name.toStdString()), nullptr);

  // A socket file left behind by a host that ended, and a file that is no socket.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  EXPECT_EQ(FindHost(name.toStdString()), nullptr);
  QFile::remove(path);
  QFile plain(path);
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_EQ(FindHost(name.toStdString()), nullptr);
  QFile::remove(path);

  for (const char* bad : {"", "..", "a/b", "a\\b"})
    EXPECT_EQ(FindHost(bad), nullptr) << bad;

  // A host that starts after the look-up is not found: the run goes on and sends nothing.
  CommandGuard guard;
  auto command = std::make_unique<BatchCommand>();
  command->notifyName = name.toStdString();
  command->host = FindHost(command->notifyName);
  SetBatchCommand(std::move(command));
  NotificationReceiver receiver;
  ASSERT_TRUE(receiver.Listen(name));
  Collector collector(receiver);
  RunBesideEventLoop([] { NotifyHost("Transfer started"); });
  EXPECT_TRUE(collector.got.empty());
}

TEST(HostLink, DeliversTextsInOrderWithTheirBytesAndTag) {
  NotificationReceiver receiver;
  ASSERT_TRUE(receiver.ListenUnique("navdrop-test"));
  Collector collector(receiver);
  const std::shared_ptr<HostLink> link = FindHost(receiver.Name().toStdString());
  ASSERT_NE(link, nullptr);
  const std::string pilot = "Pilot [7] Jos\xE9 M\xFCller";  // Windows-1252 bytes as they are
  std::vector<int> results;
  RunBesideEventLoop([&] {
    results.push_back(link->Send(42, "Transfer started"));
    results.push_back(link->Send(42, pilot));
    results.push_back(link->Send(0xFFFFFFFF, ""));
    results.push_back(link->Send(7, std::string(8925, 'x')));
  });
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(
      collector.got,
      (std::vector<Received>{
          {42, "Transfer started"}, {42, pilot}, {0xFFFFFFFF, ""}, {7, std::string(8925, 'x')}}));
}

TEST(HostLink, AStuckHostCostsOneTimeOutThenTheLinkIsDead) {
  const QString name = platform::UniqueNotificationName("navdrop-test");
  QLocalServer stuck;  // accepts nothing and answers nothing: no event loop runs meanwhile
  stuck.setSocketOptions(QLocalServer::UserAccessOption);
  ASSERT_TRUE(stuck.listen(platform::NotificationServerName(name)));
  const std::shared_ptr<HostLink> link = FindHost(name.toStdString(), 200);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Send(1, "Progress 1/2"), -1);
  EXPECT_EQ(link->Send(1, "Progress 2/2"), -1);
  // The look-up and the first send connected; the second send did not try.
  int connections = 0;
  QCoreApplication::processEvents();
  while (stuck.waitForNewConnection(100)) {
    while (QLocalSocket* s = stuck.nextPendingConnection()) {
      ++connections;
      delete s;
    }
  }
  EXPECT_EQ(connections, 2);
}

TEST(HostLink, AHostThatClosesIsLeftAloneSilently) {
  auto receiver = std::make_unique<NotificationReceiver>();
  ASSERT_TRUE(receiver->ListenUnique("navdrop-test"));
  const QString name = receiver->Name();
  const std::shared_ptr<HostLink> link = FindHost(name.toStdString());
  ASSERT_NE(link, nullptr);
  receiver.reset();
  EXPECT_EQ(link->Send(1, "Transfer completed"), -1);
  // Not even a new host under the same name gets anything from this link.
  NotificationReceiver again;
  ASSERT_TRUE(again.Listen(name));
  Collector collector(again);
  int result = 0;
  RunBesideEventLoop([&] { result = link->Send(1, "Transfer completed"); });
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(collector.got.empty());
}

namespace {

struct SenderRun {
  int exitCode = -1;
  std::string output;
};

// Runs the sender program against name and keeps the receiver going until it ends.
SenderRun RunSender(const QStringList& arguments) {
  QProcess process;
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  process.start(QStringLiteral(NAVDROP_NOTIFY_SENDER), arguments);
  loop.exec();
  SenderRun run;
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  if (process.exitStatus() == QProcess::NormalExit) run.exitCode = process.exitCode();
  run.output = process.readAllStandardOutput().toStdString();
  return run;
}

}  // namespace

TEST(HostLink, TwoProcessesAHundredNotificationsInOrder) {
  NotificationReceiver receiver;
  ASSERT_TRUE(receiver.ListenUnique("navdrop-test"));
  Collector collector(receiver);

  // SESSION 42: every frame carries it.
  SenderRun run = RunSender({receiver.Name(), "100", "42"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "tag=42\nsent=100\n");
  ASSERT_EQ(collector.got.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(collector.got[i].text, "Progress " + std::to_string(i + 1) + "/100");
    EXPECT_EQ(collector.got[i].dwData, 42u);
  }

  // Without SESSION all frames carry the tick count of the look-up.
  collector.got.clear();
  run = RunSender({receiver.Name(), "20"});
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(collector.got.size(), 20u);
  const std::string tagLine = "tag=" + std::to_string(collector.got[0].dwData) + "\n";
  EXPECT_EQ(run.output, tagLine + "sent=20\n");
  for (const Received& r : collector.got)
    EXPECT_EQ(r.dwData, collector.got[0].dwData);

  // A name nobody listens under: the sender runs to the end and nothing arrives.
  collector.got.clear();
  run = RunSender({platform::UniqueNotificationName("navdrop-test"), "5", "42"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.output, "tag=42\nsent=0\n");
  EXPECT_TRUE(collector.got.empty());
}
