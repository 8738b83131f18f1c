#pragma once
// Which file a picture marker on the map opens.

#include <QString>

namespace maps {

// The existing picture file of the project that a marker's entry names (found as the record
// view finds it); empty when there is none or the entry leads outside the project folder, so a
// click never opens anything else.
QString PictureToOpen(const QString& entry, const QString& projectFolder);

}  // namespace maps
