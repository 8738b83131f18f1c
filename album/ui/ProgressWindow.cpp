#include "album/ui/ProgressWindow.h"

#include <QCoreApplication>
#include <QProgressDialog>

TProgressWindow::TProgressWindow(QWidget* parent)
    : fDialog(std::make_unique<QProgressDialog>(parent)) {
  fDialog->setCancelButton(nullptr);  // the work it shows cannot be interrupted
  fDialog->setMinimumDuration(300);   // [ms] short work shows no window at all
  fDialog->setAutoReset(false);
  fDialog->setAutoClose(false);
  fDialog->setWindowModality(Qt::ApplicationModal);
  fDialog->reset();
}

TProgressWindow::~TProgressWindow() = default;

void TProgressWindow::Start(const QString& caption, int total) {
  fDialog->setLabelText(caption);
  fDialog->setRange(0, total > 0 ? total : 0);
  fDialog->setValue(0);
}

void TProgressWindow::Position(int done) {
  fDialog->setValue(done);  // also lets the window repaint while the main thread works
}

void TProgressWindow::Finish() { fDialog->reset(); }
