/*
 * Shows the device tool's message boxes with Qt from any thread. On the GUI thread a box is shown
 * directly. From another thread it is posted to the GUI thread, and the caller blocks on a shared
 * condition variable until the box is answered or SetClosing marks the program as closing. The
 * shared Waits object is held by both the caller and the posted call.
 */
#include "devtool/ui/QtDriverUi.h"

#include "devtool/core/Translation.h"
#include "platform/QtMessageBox.h"
#include "platform/Windows1252.h"

#include <QApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <condition_variable>
#include <mutex>

using platform::MsgButton;

namespace {

// Translated texts are Windows-1252 bytes; they are decoded before they reach Qt.
QString Decode(const std::string& text) {
  return platform::DecodeWindows1252(QByteArrayView(text.data(), qsizetype(text.size())));
}

}  // namespace

// The boxes other threads wait for. A box is asked for by posting it to the GUI thread; the
// asking thread then waits for its answer or for closing. A box whose asker gave up (abandoned)
// is not shown when its turn comes.
struct QtDriverUi::Waits {
  // Each field of a Box is read and written only under Waits::mutex.
  struct Box {
    bool answered = false;
    bool abandoned = false;
    MsgButton answer = platform::mbNone;
  };
  std::mutex mutex;
  std::condition_variable changed;
  bool closing = false;
};

QtDriverUi::QtDriverUi() : fWaits(std::make_shared<Waits>()) {}

QtDriverUi::~QtDriverUi() = default;

MsgButton QtDriverUi::ShowBox(BoxKind kind, const std::string& caption, const std::string& text) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  const MsgButton escape = platform::EscapeButton(BoxButtons(kind));
  if (!app) return escape;
  if (QThread::currentThread() == app->thread()) return ShowHere(kind, caption, text);

  // The posted call holds its own reference to waits, so the mutex and condition variable stay
  // alive while it is queued.
  const std::shared_ptr<Waits> waits = fWaits;
  const auto box = std::make_shared<Waits::Box>();
  // The lock is taken before the closing check and the post, so the posted call cannot set
  // answered before this thread is waiting; wait releases the lock.
  std::unique_lock<std::mutex> lock(waits->mutex);
  if (waits->closing) return escape;
  QMetaObject::invokeMethod(
      app,
      [this, waits, box, kind, caption, text] {
        {
          std::lock_guard<std::mutex> guard(waits->mutex);
          if (box->abandoned) return;  // its asker is gone; so may this UI be
        }
        const MsgButton answer = ShowHere(kind, caption, text);
        {
          std::lock_guard<std::mutex> guard(waits->mutex);
          box->answer = answer;
          box->answered = true;
        }
        waits->changed.notify_all();
      },
      Qt::QueuedConnection);
  waits->changed.wait(lock, [&] { return box->answered || waits->closing; });
  if (box->answered) return box->answer;
  // The lock is still held here, so a box still in the queue sees abandoned and is never shown.
  box->abandoned = true;
  return escape;
}

void QtDriverUi::SetClosing(bool closing) {
  {
    std::lock_guard<std::mutex> lock(fWaits->mutex);
    fWaits->closing = closing;
  }
  fWaits->changed.notify_all();
}

MsgButton QtDriverUi::ShowHere(BoxKind kind, const std::string& caption, const std::string& text) {
  return platform::ExecMessageBox(fParent, Decode(Tr(caption)), Decode(Tr(text)), BoxIcon(kind),
                                  BoxButtons(kind), {}, [](QWidget* box) { PlaceDialog(box); });
}

// captionHeight is the frame's height less the client height, so a frame 230 high around a 200
// high client gives 30. The whole screen geometry is used.
void PlaceDialog(QWidget* dialog) {
  const QScreen* screen = dialog->screen();
  if (!screen) return;
  const QRect frame = dialog->frameGeometry();
  const int captionHeight = frame.height() - dialog->geometry().height();
  const QRect area = screen->geometry();
  if (const std::optional<DialogPosition> p =
          PlaceDialog(frame.width(), captionHeight, area.width(), area.height()))
    dialog->move(p->x, p->y);
}
