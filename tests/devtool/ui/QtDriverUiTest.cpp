#include "devtool/core/BatchCommand.h"
#include "devtool/ui/QtDriverUi.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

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
