/*
 * Parses a typed coordinate into signed degrees. The text is normalised first: decimal comma to
 * point, upper case, and hemisphere letters turned into spaces, with S or W noted as negative. It
 * is then matched against the one-, two- and three-number patterns in turn, and the first whole
 * match is converted and combined. Any failure shows an error message through Fail and yields
 * CoordinateInvalid.
 */
#include "album/locale/CoordinateText.h"

#include "album/common/NumberText.h"
#include "album/locale/Localization.h"
#include "platform/MessageBox.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Tried in this order, each against the whole text: degrees; degrees and minutes; degrees,
// minutes and seconds.
const QRegularExpression& Pattern(int groups) {
  static const QRegularExpression patterns[3] = {
      QRegularExpression(QStringLiteral(R"(^[^\d]*?(\-?[\d]+\.?[\d]*)[^\d]*$)")),
      QRegularExpression(QStringLiteral(R"(^[^\d]*?(\-?\d+)[^\d]+(\d+\.?\d*)[^\d]*$)")),
      QRegularExpression(QStringLiteral(R"(^[^\d]*?(\-?\d+)[^\d]+(\d+)[^\d]+(\d+\.?\d*)[^\d]*$)")),
  };
  // groups must be 1..3.
  return patterns[groups - 1];
}

double Fail(TCoordinateAxis axis) {
  const bool lat = axis == TCoordinateAxis::Latitude;
  platform::AppMessageBox().ShowMessage(
      Tr(QStringLiteral("WaypointEditor"),
         lat ? QStringLiteral("InvalidLatitude") : QStringLiteral("InvalidLongitude"),
         lat ? QStringLiteral("Can't convert latitude, please use decimal format")
             : QStringLiteral("Can't convert longitude, please use decimal format")),
      platform::MsgIcon::Error, platform::mbOK);
  return CoordinateInvalid;
}

}  // namespace

double ConvertCoordinateText(const QString& text, TCoordinateAxis axis, bool allowEmpty) {
  if (allowEmpty && text.trimmed().isEmpty()) return CoordinateEmpty;

  QString s = text;
  s.replace(',', '.');
  s = s.toUpper();
  const QChar negative = axis == TCoordinateAxis::Latitude ? 'S' : 'W';
  // Only the negative letter of this axis matters, so N or E changes nothing; after toUpper, lower
  // case counts as well.
  double sign = s.contains(negative) ? -1 : 1;
  for (QChar letter : {'N', 'S', 'E', 'W'}) s.replace(letter, ' ');

  // For example, "N 47 30 36" fails the first two patterns, which allow one or two numbers only,
  // and gives 47 + 30/60 + 36/3600 = 47.51.
  for (int groups = 1; groups <= 3; ++groups) {
    const QRegularExpressionMatch m = Pattern(groups).match(s);
    if (!m.hasMatch()) continue;
    double parts[3] = {0, 0, 0};
    for (int g = 0; g < groups; ++g)
      if (!TryPointStrToFloat(m.capturedView(g + 1), parts[g])) return Fail(axis);
    // The minus of "-0 30" counts too, so it is taken from the text, not the number.
    if (m.capturedView(1).startsWith('-')) sign = -1;
    // The degrees are taken as absolute so the sign is applied once.
    return (std::abs(parts[0]) + parts[1] / 60 + parts[2] / 3600) * sign;
  }
  // Text with no digit, or with more than three numbers, matches no pattern.
  return Fail(axis);
}
