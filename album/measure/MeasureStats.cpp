#include "album/measure/MeasureStats.h"

#include "album/common/NumberText.h"

#include <QDateTime>

TDateTime MeasureNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double ms =
      double(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) / 1000;
  return UnixToDateTime(ms / 1000);
}

TPhaseTimer::TPhaseTimer(TDateTime& start, TDateTime& end, double& ms)
    : fEnd(end), fMs(ms), fStart(std::chrono::steady_clock::now()) {
  start = MeasureNow();
}

TPhaseTimer::~TPhaseTimer() {
  fMs +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - fStart).count();
  fEnd = MeasureNow();
}

QString TMeasureTrackStats::ToString() const {
  const QString crlf = QStringLiteral("\r\n");
  auto ms = [](double value) { return FormatFloat(u"0.0", value); };
  QString text;
  text += "Time Spent (ms): " + ms(TotalMs) + crlf;
  text += "Time Spent Areas (ms): " + ms(AreaMs) + crlf;
  text += "AccurateDistanceCalls: " + QString::number(AccurateDistanceCalls) + crlf;
  text += "InacurateDistanceCalls:" + QString::number(InacurateDistanceCalls) + crlf;
  text += "KLonLatFaults:" + QString::number(KLonLatFaults) + crlf;
  text += "DistanceCacheCalls: " + QString::number(DistanceCacheCalls) + crlf;
  text += "FaiUndershotDistCacheCalls: " + QString::number(FaiUndershotDistanceCacheCalls) + crlf;
  text += "CheckFaiTriAreasCalls: " + QString::number(CheckFaiTriAreasCalls) + crlf;
  text += "P1 Time Spent (ms): " + ms(P1Ms) + crlf;
  text += "P2 Time Spent (ms): " + ms(P2Ms) + crlf;
  text += "P3 Time Spent (ms): " + ms(P3Ms) + crlf;
  text += "P4 Time Spent (ms): " + ms(P4Ms) + crlf;
  text += "PP Time Spent (ms): " + ms(PPMs) + crlf;
  text += "PP1 Time Spent (ms): " + ms(PP1Ms) + crlf;
  for (const QString& line : Info)
    text += line.endsWith(crlf) ? line : line + crlf;
  text += "maxErr1: " + FloatToPointStr(double(maxErr1)) + crlf;
  return text;
}
