#include "devtool/core/BatchCommand.h"
#include "devtool/core/HostLink.h"
#include "devtool/core/StatusText.h"
#include "devtool/core/TransferContext.h"

#include <gtest/gtest.h>

#include <thread>

using Kind = TransferRecorder::Kind;

TEST(FormatPercent, EachPercentTakesTheNextNumber) {
  EXPECT_EQ(FormatPercent("Progress %/%", 400, 1200), "Progress 400/1200");
  EXPECT_EQ(FormatPercent("Track position % (%m %s)", 400, 2, 5), "Track position 400 (2m 5s)");
  EXPECT_EQ(FormatPercent("Progress %/?", 17), "Progress 17/?");
  EXPECT_EQ(FormatPercent("Time left (s): %", -3), "Time left (s): -3");
  EXPECT_EQ(FormatPercent("Sent wpt %/%", 4294967295u, 1), "Sent wpt 4294967295/1");
  EXPECT_EQ(FormatPercent("% % % % %", 1, 2, 3, 4), "1 2 3 4 %");  // no fifth number
  EXPECT_EQ(FormatPercent("100%"), "100%");
}

TEST(FormatFixed, PointAsSeparatorAndTheAskedDecimals) {
  EXPECT_EQ(FormatFixed(47.5, 6), "47.500000");
  EXPECT_EQ(FormatFixed(-0.0000004, 6), "-0.000000");  // as printf writes it
  EXPECT_EQ(FormatFixed(2.345, 2), "2.35");
  EXPECT_EQ(FormatFixed(1e20, 1), "100000000000000000000.0");
}

TEST(TransferRecorder, KeepsEveryTextInOrderAndStopsAfterTheAskedPolls) {
  TransferRecorder recorder;
  ITransferContext& context = recorder;
  context.SetProduct("Garmin: GPSMAP 64");
  context.SetStatus("Reading track log");
  context.Notify("Progress 100/300");
  context.SetStatus("Track position 100 (0m 5s)");
  EXPECT_EQ(recorder.Entries(),
            (std::vector<TransferRecorder::Entry>{{Kind::Product, "Garmin: GPSMAP 64"},
                                                  {Kind::Status, "Reading track log"},
                                                  {Kind::Notify, "Progress 100/300"},
                                                  {Kind::Status, "Track position 100 (0m 5s)"}}));
  EXPECT_EQ(recorder.Texts(Kind::Status),
            (std::vector<std::string>{"Reading track log", "Track position 100 (0m 5s)"}));

  recorder.AbortAfterPolls(3);
  EXPECT_FALSE(context.Aborted());
  EXPECT_FALSE(context.Aborted());
  EXPECT_TRUE(context.Aborted());
  EXPECT_TRUE(context.Aborted());
  EXPECT_EQ(recorder.Polls(), 4);
}

TEST(TransferContexts, WindowLinesGoToTheWindowAndProgressToTheHost) {
  auto host = std::make_shared<RecordingHostLink>();
  auto command = std::make_unique<BatchCommand>();
  command->host = host;
  SetBatchCommand(std::move(command));

  std::vector<std::string> status, product;
  StatusLines window([&](std::string_view t) { status.emplace_back(t); },
                     [&](std::string_view t) { product.emplace_back(t); });
  window.SetStatus("Reading track log");
  window.SetProduct("Flymaster");
  window.Notify("Progress 1/2");
  HostNotifier batch;
  batch.SetStatus("not shown anywhere");
  batch.Notify("Progress 2/2");
  SetBatchCommand(nullptr);

  EXPECT_EQ(status, std::vector<std::string>{"Reading track log"});
  EXPECT_EQ(product, std::vector<std::string>{"Flymaster"});
  EXPECT_EQ(host->Texts(), (std::vector<std::string>{"Progress 1/2", "Progress 2/2"}));

  // A stop asked for on another thread is seen by the next poll.
  EXPECT_FALSE(batch.Aborted());
  std::thread([&] { batch.RequestAbort(); }).join();
  EXPECT_TRUE(batch.Aborted());
}
