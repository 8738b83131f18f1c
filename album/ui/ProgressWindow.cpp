#include "album/ui/ProgressWindow.h"

#include "album/locale/Localization.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QProgressDialog>

TProgressWindow::TProgressWindow(QWidget* parent)
    : fDialog(std::make_unique<QProgressDialog>(parent)) {
  fDialog->setCancelButton(nullptr);  // until the work allows it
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

bool TProgressWindow::AllowCancel(bool allow) {
  if (!allow) {
    fDialog->setCancelButton(nullptr);
    fDialog->hide();  // shown again by the next work that lasts
    return false;
  }
  auto* cancel = new QPushButton(Tr(QStringLiteral("DialogButtons"),
                                    QStringLiteral("Cancel_Button"), QStringLiteral("&Cancel")));
  cancel->setObjectName(QStringLiteral("ProgressCancel"));
  fDialog->setCancelButton(cancel);  // the dialog owns it
  if (fDialog->wasCanceled()) fDialog->reset();
  fDialog->show();
  return true;
}

bool TProgressWindow::Cancelled() {
  return fDialog->wasCanceled();
}
