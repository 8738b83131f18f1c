#pragma once
// Driving Navdrop's window and its modal dialogs from a test: waiting with the event loop
// running, acting on a dialog once it shows, and screenshots into NAVDROP_SCREENSHOT_DIR.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs the event loop until done holds; false after milliseconds.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// The visible top-level window that match accepts, if any.
inline QWidget* TopLevel(const std::function<bool(QWidget*)>& match) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && match(w)) return w;
  return nullptr;
}
inline QWidget* TopLevel(const char* name) {
  return TopLevel([name](QWidget* w) { return w->objectName() == name; });
}

// With NAVDROP_SCREENSHOT_DIR set, widget as <dir>/<name>.png.
inline void Screenshot(QWidget* widget, const char* name) {
  const QByteArray folder = qgetenv("NAVDROP_SCREENSHOT_DIR");
  if (folder.isEmpty() || !widget) return;
  widget->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

// Runs action once a matching top-level window shows (a modal dialog's event loop runs
// meanwhile).
inline void WhenShown(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> action) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, match, action] {
    if (QWidget* w = TopLevel(match)) {
      poll->stop();
      poll->deleteLater();
      action(w);
    }
  });
  poll->start(20);
}
inline void WhenShown(const char* name, std::function<void(QWidget*)> action) {
  WhenShown([name](QWidget* w) { return w->objectName() == name; }, std::move(action));
}
