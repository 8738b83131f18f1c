#pragma once
// Field types of the logbook with the names the logbook file uses.

#include <QString>

// Ordinals are the position in this list.
enum TDataType : int {
  dtUnknown,
  dtString,
  dtBoolean,
  dtDate,
  dtShortTime,  // time of day as the whole number hhmm
  dtLongTime,   // duration as the whole number d * 10000 + hh * 100 + mm
  dtInteger,
  dtFloat,
  dtMemo,
  dtOption,
  dtSet,
  dtCoords,
  dtTrack,  // a track name: file name without ".gpx"
  dtUrl,
  dtFile,
  dtPictureList,
};
constexpr int DataTypeCount = dtPictureList + 1;

enum TCollectionType : int { ctUnknown, ctFixed, ctOpen };

// The file name of a type ("string", "picturelist", ...).
const char* DataTypeName(TDataType type);
// The type of a file name (exact letter case); false for unknown names.
bool DataTypeFromName(QStringView name, TDataType& type);
const char* CollectionTypeName(TCollectionType type);
