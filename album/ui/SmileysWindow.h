#pragma once
// The smiley window of the comment editor: a small borderless window with the 21 smileys in
// rows of four, in the order of their codes. Whoever opens it sets the one click event; a
// click calls it with the smiley's index and hides the window, and so does losing the focus.
// One window at a time serves every editor (Instance).

#include <QWidget>

#include <functional>

class QToolButton;

class TSmilesWnd : public QWidget {
  Q_OBJECT
 public:
  // The window, made for owner's top-level window at the first use (and again after that
  // window was closed for good).
  static TSmilesWnd& Instance(QWidget* owner);

  // Shows the window with its top left corner at topLeft (moved onto the screen when it would
  // leave it), focused; a click calls onClick(index).
  void Popup(QPoint topLeft, std::function<void(int)> onClick);
  QToolButton* Button(int index) const;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  explicit TSmilesWnd(QWidget* parent);
  void Clicked(int index);

  std::function<void(int)> fOnClick;
  QList<QToolButton*> fButtons;
};
