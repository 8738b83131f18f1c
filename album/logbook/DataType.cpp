/*
 * Maps logbook field types and collection types to the names the logbook file uses, and maps field
 * type names back to types.
 */
#include "album/logbook/DataType.h"

namespace {
// The order must follow TDataType, since a type's ordinal indexes this array.
constexpr const char* kNames[DataTypeCount] = {
    "unknown", "string", "boolean", "date",   "shorttime", "longtime", "integer", "float",
    "memo",    "option", "set",     "coords", "track",     "url",      "file",    "picturelist",
};
}  // namespace

const char* DataTypeName(TDataType type) {
  // Ordinals outside the enum give the name of dtUnknown.
  return type >= 0 && type < DataTypeCount ? kNames[type] : kNames[dtUnknown];
}

// Scans the names in order with exact letter case. type is written only on a match, so it keeps
// its value when false is returned.
bool DataTypeFromName(QStringView name, TDataType& type) {
  for (int i = 0; i < DataTypeCount; ++i)
    if (name == QLatin1String(kNames[i])) {
      type = TDataType(i);
      return true;
    }
  return false;
}

const char* CollectionTypeName(TCollectionType type) {
  switch (type) {
    case ctFixed: return "fixed";
    case ctOpen: return "open";
    case ctUnknown: break;
  }
  return "unknown";
}
