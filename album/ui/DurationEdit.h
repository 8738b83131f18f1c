#pragma once
// A time as hours and minutes ("hh:nn"), or a duration as days, hours and minutes
// (dd "days" hh:nn), edited as the whole number a row holds: hh * 100 + mm, or
// d * 10000 + hh * 100 + mm. Hours of the first kind are not limited to a day, so durations of
// 24 hours and more keep their hours.

#include <QWidget>

class QSpinBox;

class TDurationEdit : public QWidget {
  Q_OBJECT
 public:
  // withDays: the duration kind (d * 10000 + hh * 100 + mm).
  explicit TDurationEdit(bool withDays, QWidget* parent = nullptr);

  void SetValue(int held);
  int Value() const;

  QSpinBox* Days() const { return fDays; }  // null without days
  QSpinBox* Hours() const { return fHours; }
  QSpinBox* Minutes() const { return fMinutes; }

 private:
  QSpinBox* fDays = nullptr;
  QSpinBox* fHours;
  QSpinBox* fMinutes;
};
