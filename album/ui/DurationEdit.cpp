/*
 * Edits a time or a duration held as one packed integer, using hour and minute spin boxes plus a
 * days box for the duration kind. The constructor picks the kind by creating the days box or
 * leaving it null. SetValue and Value both branch on that same null, so splitting and packing
 * always use the same encoding.
 */
#include "album/ui/DurationEdit.h"

#include "album/project/RecordValues.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

// Minutes as two digits ("05").
class TMinutesSpin : public QSpinBox {
 protected:
  // Only the displayed text is padded; reading typed text is left to QSpinBox.
  QString textFromValue(int value) const override {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
  }
};

}  // namespace

TDurationEdit::TDurationEdit(bool withDays, QWidget* parent)
    : QWidget(parent), fHours(new QSpinBox), fMinutes(new TMinutesSpin) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  if (withDays) {
    fDays = new QSpinBox;
    fDays->setRange(0, 9999);
    fDays->setSuffix(QStringLiteral(" days"));
    layout->addWidget(fDays);
  }
  // Hours of a day, or any number of hours for the kind without days.
  fHours->setRange(0, withDays ? 23 : 99999);
  fMinutes->setRange(0, 59);
  fHours->setAlignment(Qt::AlignRight);
  fMinutes->setAlignment(Qt::AlignRight);
  layout->addWidget(fHours);
  layout->addWidget(new QLabel(QStringLiteral(":")));
  layout->addWidget(fMinutes);
}

void TDurationEdit::SetValue(int held) {
  // Example: without days, 1234 splits into 12 hours and 34 minutes; with days, 21234 gives 2
  // days, 12 hours and 34 minutes.
  const TDurationParts p = fDays ? SplitLongTime(held) : SplitShortTime(held);
  if (fDays) fDays->setValue(p.days);
  fHours->setValue(p.hours);
  fMinutes->setValue(p.minutes);
}

int TDurationEdit::Value() const {
  return fDays ? LongTimeValue(fDays->value(), fHours->value(), fMinutes->value())
               : ShortTimeValue(fHours->value(), fMinutes->value());
}
