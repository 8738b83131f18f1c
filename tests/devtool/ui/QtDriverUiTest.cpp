#include "devtool/access/AccessTable.h"
#include "devtool/access/AccessTypes.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/ui/QtDriverUi.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

struct Seen {
  QString title, text;
  QPoint position;
  QStringList buttons;
};

// Waits for the next message box, notes what it shows and presses the button with the given
// standard role.
void AnswerNextBox(Seen& seen, QMessageBox::StandardButton press) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [&seen, press, timer] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      timer->stop();
      timer->deleteLater();
      seen.title = box->windowTitle();
      seen.text = box->text();
      seen.position = box->frameGeometry().topLeft();
      for (QAbstractButton* b : box->buttons())
        seen.buttons << b->text().remove(u'&');
      box->button(press)->click();
      return;
    }
  });
  timer->start(10);
}

struct CommandGuard {
  ~CommandGuard() { SetBatchCommand(nullptr); }
};

}  // namespace

TEST(QtDriverUi, ShowsCaptionAndTextAtPosXPosYAndGivesTheButtonPressed) {
  CommandGuard guard;
  auto command = std::make_unique<BatchCommand>();
  command->posX = 120;
  command->posY = 80;
  SetBatchCommand(std::move(command));

  QtDriverUi ui;
  Seen seen;
  AnswerNextBox(seen, QMessageBox::No);
  EXPECT_EQ(ui.ShowBox(BoxKind::YesNoCancel, "Read track log", "Entfernen f\xFCr M\xFCller ?"),
            platform::mbNo);
  EXPECT_EQ(seen.title, QString("Read track log"));
  EXPECT_EQ(seen.text, QString::fromUtf8("Entfernen für Müller ?"));  // read as Windows-1252
  EXPECT_EQ(seen.position, QPoint(120, 80));
  EXPECT_EQ(seen.buttons.size(), 3);
}

TEST(QtDriverUi, ABoxAskedForOnAWorkerThreadShowsOnTheGuiThread) {
  QtDriverUi ui;
  Seen seen;
  AnswerNextBox(seen, QMessageBox::Cancel);
  platform::MsgButton answer = platform::mbNone;
  bool done = false;
  std::thread worker([&] {
    answer = ui.ShowBox(BoxKind::Question, "File creation", "File already exists, overwrite ?");
    QMetaObject::invokeMethod(qApp, [&] { done = true; });
  });
  while (!done)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_EQ(answer, platform::mbCancel);
  EXPECT_EQ(seen.title, QString("File creation"));
  EXPECT_EQ(seen.buttons.size(), 2);
}

// A worker that asks a question just as the program ends: the exit (WaitForAccessEnd on the GUI
// thread) stops the transfer and waits for the worker without the box holding either of them:
// the box closes unseen with its escape button, and it does not show later either.
TEST(QtDriverUi, AWorkerBoxDoesNotHoldTheExit) {
  SetAccessFunctions(protocol_type::kGarminSerial, 1u << access_function::kReadTrackLog);
  std::atomic<bool> uiReady{false}, asking{false};
  std::atomic<platform::MsgButton> answer{platform::mbNone};
  TransferRoutine previousRoutine = SetTransferRoutine(
      access_function::kReadTrackLog, protocol_type::kGarminSerial, [&](GpsAccessBlock&) {
        while (!uiReady)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        asking = true;
        answer = ShowYesNoBox("Read GPS track log", "Keep the points read so far ?");
        return -1;
      });
  // Started before the boxes go on screen: a refusal would wait for a click.
  ASSERT_EQ(StartGpsAccess(nullptr, access_function::kReadTrackLog, protocol_type::kGarminSerial, 0,
                           {}, {}),
            0);
  QtDriverUi ui;
  IDriverUi* previousUi = SetDriverUi(&ui);
  uiReady = true;
  while (!asking)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the worker waits for its box

  // A deadlock fails the test instead of hanging the run.
  std::atomic<bool> ended{false};
  std::thread watchdog([&ended] {
    for (int i = 0; i < 1000 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended) {
      std::fprintf(stderr, "the exit and the worker's box wait for each other\n");
      std::_Exit(1);
    }
  });
  WaitForAccessEnd();
  ended = true;
  watchdog.join();

  EXPECT_FALSE(GpsAccessRunning());
  EXPECT_EQ(answer.load(), platform::EscapeButton(BoxButtons(BoxKind::YesNo)));
  for (int i = 0; i < 10; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible());
  SetTransferRoutine(access_function::kReadTrackLog, protocol_type::kGarminSerial,
                     std::move(previousRoutine));
  SetAccessFunctions(protocol_type::kGarminSerial, 0);
  SetDriverUi(previousUi);
}
