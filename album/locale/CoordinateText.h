#pragma once
// Positions typed by the user: decimal degrees, degrees and minutes, or degrees, minutes and
// seconds, with hemisphere letters or a sign.

#include <QString>

// No value: the field was empty and empty fields are allowed.
constexpr double CoordinateEmpty = -2000;
// Not converted (the message has been shown). Callers treat <= CoordinateInvalid as no position.
constexpr double CoordinateInvalid = -1000;

enum class TCoordinateAxis { Latitude, Longitude };

// Converts a coordinate text to degrees. On failure shows "Can't convert latitude, please use
// decimal format" (or longitude) in the album's message box and gives CoordinateInvalid.
double ConvertCoordinateText(const QString& text, TCoordinateAxis axis, bool allowEmpty);
