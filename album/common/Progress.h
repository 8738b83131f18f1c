#pragma once
// How model code reports progress of long work. The album's progress window implements this;
// model code never sees a widget. Long loops update it every 200 items.

#include <QString>

class IProgress {
 public:
  virtual ~IProgress() = default;
  // Begins a run of total steps under a caption ("Loading track...").
  virtual void Start(const QString& caption, int total) = 0;
  // Steps done so far, 0..total.
  virtual void Position(int done) = 0;
  virtual void Finish() = 0;
  // Work that can be interrupted offers a Cancel while it runs and asks whether it was pressed.
  // Gives whether a Cancel is offered (none by default).
  virtual bool AllowCancel(bool /*allow*/) { return false; }
  virtual bool Cancelled() { return false; }
};

// Progress that goes nowhere, for callers that show none.
IProgress& NoProgress();
