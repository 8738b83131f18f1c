#include "devtool/ui/QtDriverUi.h"

#include "devtool/core/Translation.h"
#include "platform/QtMessageBox.h"
#include "platform/Windows1252.h"

#include <QApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>

using platform::MsgButton;

namespace {

QString Decode(const std::string& text) {
  return platform::DecodeWindows1252(QByteArrayView(text.data(), qsizetype(text.size())));
}

}  // namespace

MsgButton QtDriverUi::ShowBox(BoxKind kind, const std::string& caption, const std::string& text) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return platform::EscapeButton(BoxButtons(kind));
  if (QThread::currentThread() == app->thread()) return ShowHere(kind, caption, text);
  MsgButton answer = platform::EscapeButton(BoxButtons(kind));
  QMetaObject::invokeMethod(
      app, [&] { answer = ShowHere(kind, caption, text); }, Qt::BlockingQueuedConnection);
  return answer;
}

MsgButton QtDriverUi::ShowHere(BoxKind kind, const std::string& caption, const std::string& text) {
  return platform::ExecMessageBox(fParent, Decode(Tr(caption)), Decode(Tr(text)), BoxIcon(kind),
                                  BoxButtons(kind), {}, [](QWidget* box) { PlaceDialog(box); });
}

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
