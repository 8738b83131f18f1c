#pragma once
// The album's progress window: shows the progress that model code reports through IProgress,
// and offers a Cancel to work that can be interrupted.

#include "album/common/Progress.h"

#include <memory>

class QProgressDialog;
class QWidget;

class TProgressWindow final : public IProgress {
 public:
  explicit TProgressWindow(QWidget* parent = nullptr);
  ~TProgressWindow() override;

  void Start(const QString& caption, int total) override;
  void Position(int done) override;
  void Finish() override;
  // Shows the window at once with a Cancel button (translated "Cancel") while allowed.
  bool AllowCancel(bool allow) override;
  bool Cancelled() override;

  // The dialog, for tests and for placing it.
  QProgressDialog* Dialog() const { return fDialog.get(); }

 private:
  std::unique_ptr<QProgressDialog> fDialog;
};
