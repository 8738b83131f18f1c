#pragma once
// Helpers of the album's window tests.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QString>
#include <QTimer>

#include <functional>

// Runs action on the next modal dialog once it is open (from the event loop of its exec).
inline void WhenModal(std::function<void(QDialog&)> action) {
  QTimer::singleShot(0, [action] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) action(*dialog);
  });
}

// Where screenshots of the windows land, in the build folder, for people to look at.
inline QString ScreenshotPath(const QString& name) {
  QDir().mkpath(QStringLiteral(ODYSSA_SCREENSHOTS));
  return QStringLiteral(ODYSSA_SCREENSHOTS "/") + name + QStringLiteral(".png");
}
