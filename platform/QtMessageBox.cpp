/*
 * Shows IMessageBox requests with Qt dialogs: ExecMessageBox builds one QMessageBox from the
 * MsgIcon and MsgButtons through the kButtons table and maps the pressed Qt button back;
 * ShowMessage feeds it the current title and button texts, and Prompt wraps QInputDialog::getText.
 */
#include "platform/QtMessageBox.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Confirmation: return QMessageBox::Question;
  }
  // Reached only for a value outside the listed MsgIcon cases.
  return QMessageBox::NoIcon;
}

struct ButtonRole {
  MsgButton button;
  QMessageBox::StandardButton standard;
};
constexpr ButtonRole kButtons[] = {
    {mbYes, QMessageBox::Yes},       {mbYesToAll, QMessageBox::YesToAll},
    {mbNo, QMessageBox::No},         {mbOK, QMessageBox::Ok},
    {mbCancel, QMessageBox::Cancel},
};

}  // namespace

MsgButton ExecMessageBox(QWidget* parent, const QString& title, const QString& text, MsgIcon icon,
                         MsgButtons buttons, const std::function<QString(MsgButton)>& buttonText,
                         const std::function<void(QWidget*)>& place) {
  // With none of the known buttons asked for, OK is offered so the box can still be closed.
  if (!(buttons & (mbOK | mbCancel | mbYes | mbNo | mbYesToAll))) buttons = mbOK;
  QMessageBox box(ToQtIcon(icon), title, text, QMessageBox::NoButton, parent);
  // Buttons are added in table order (Yes, Yes to all, No, OK, Cancel); a custom text replaces
  // Qt's only when it is not empty.
  for (const ButtonRole& role : kButtons) {
    if (!(buttons & role.button)) continue;
    QPushButton* pushButton = box.addButton(role.standard);
    const QString custom = buttonText ? buttonText(role.button) : QString();
    if (!custom.isEmpty()) pushButton->setText(custom);
  }
  for (const ButtonRole& role : kButtons)
    if (role.button == EscapeButton(buttons)) {
      box.setEscapeButton(box.button(role.standard));
      // With mbDefaultEscape the escape button is also the default, so Enter picks it too.
      if (buttons & mbDefaultEscape) box.setDefaultButton(role.standard);
    }
  if (place) {
    // Shown first so that its size is known when it is placed; exec() then keeps the place.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    place(&box);
  }
  box.exec();
  // A box closed without any button gives NoButton here, which matches no table entry and so falls
  // back to the escape button.
  QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  for (const ButtonRole& role : kButtons)
    if (role.standard == pressed) return role.button;
  return EscapeButton(buttons);
}

MsgButton QtMessageBox::ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons) {
  return ExecMessageBox(fParent, fTitle ? fTitle() : QString(), text, icon, buttons, fButtonText);
}

std::optional<QString> QtMessageBox::Prompt(const QString& caption, const QString& prompt,
                                            const QString& defaultText) {
  bool ok = false;
  QString text = QInputDialog::getText(fParent, caption, prompt, QLineEdit::Normal, defaultText,
                                       &ok);
  // A cancelled dialog gives nullopt; an accepted empty entry gives an empty string.
  if (!ok) return std::nullopt;
  return text;
}

}  // namespace platform
