#include "album/ui/SmileysWindow.h"

#include "album/recordview/CommentMarkup.h"
#include "album/ui/AlbumIcons.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

TSmilesWnd& TSmilesWnd::Instance(QWidget* owner) {
  static QPointer<TSmilesWnd> window;
  if (!window) window = new TSmilesWnd(owner ? owner->window() : nullptr);
  return *window;
}

TSmilesWnd::TSmilesWnd(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("SmilesWnd"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(3, 3, 3, 3);
  grid->setSpacing(1);
  for (int i = 0; i < recordview::kSmileyCount; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("Smiley%1").arg(i));
    button->setAutoRaise(true);
    button->setIcon(QPixmap::fromImage(icons::Smiley(i)));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(recordview::SmileyCode(i));
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, i] { Clicked(i); });
    grid->addWidget(button, i / 4, i % 4);
    fButtons << button;
  }
  setFocusPolicy(Qt::StrongFocus);
}

QToolButton* TSmilesWnd::Button(int index) const {
  return index >= 0 && index < fButtons.size() ? fButtons[index] : nullptr;
}

void TSmilesWnd::Popup(QPoint topLeft, std::function<void(int)> onClick) {
  fOnClick = std::move(onClick);
  adjustSize();
  if (const QScreen* screen = QGuiApplication::screenAt(topLeft)) {
    const QRect area = screen->availableGeometry();
    topLeft.setX(
        std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
    topLeft.setY(
        std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - height())));
  }
  move(topLeft);
  show();
  activateWindow();
  setFocus();
}

void TSmilesWnd::Clicked(int index) {
  hide();
  const std::function<void(int)> onClick = std::move(fOnClick);
  fOnClick = nullptr;
  if (onClick) onClick(index);
}

void TSmilesWnd::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  hide();
}

bool TSmilesWnd::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) hide();
  return QWidget::event(event);
}
