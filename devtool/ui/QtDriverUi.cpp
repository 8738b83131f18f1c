#include "devtool/ui/QtDriverUi.h"

#include "platform/Windows1252.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>

using platform::MsgButton;

namespace {

QMessageBox::Icon ToQtIcon(platform::MsgIcon icon) {
  switch (icon) {
    case platform::MsgIcon::Warning:
      return QMessageBox::Warning;
    case platform::MsgIcon::Error:
      return QMessageBox::Critical;
    case platform::MsgIcon::Information:
      return QMessageBox::Information;
    case platform::MsgIcon::Confirmation:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

struct ButtonRole {
  MsgButton button;
  QMessageBox::StandardButton standard;
};
constexpr ButtonRole kButtons[] = {
    {platform::mbYes, QMessageBox::Yes},       {platform::mbYesToAll, QMessageBox::YesToAll},
    {platform::mbNo, QMessageBox::No},         {platform::mbOK, QMessageBox::Ok},
    {platform::mbCancel, QMessageBox::Cancel},
};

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
  const platform::MsgButtons buttons = BoxButtons(kind);
  QMessageBox box(ToQtIcon(BoxIcon(kind)), Decode(caption), Decode(text), QMessageBox::NoButton,
                  fParent);
  for (const ButtonRole& role : kButtons)
    if (buttons & role.button) box.addButton(role.standard);
  for (const ButtonRole& role : kButtons)
    if (role.button == platform::EscapeButton(buttons))
      box.setEscapeButton(box.button(role.standard));
  // Shown first so that its size is known when it is placed; exec() then keeps the place.
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  PlaceDialog(&box);
  box.exec();
  const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  for (const ButtonRole& role : kButtons)
    if (role.standard == pressed) return role.button;
  return platform::EscapeButton(buttons);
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
