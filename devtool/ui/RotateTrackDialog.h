#pragma once
// The dialog "Rotate Track": the start and end positions of the vector to turn onto the equator,
// proposed from the first and last selected positions.

#include "devtool/core/TrackPoint.h"

#include <span>

class QWidget;

// Gives true and the rotated positions when the user confirmed valid positions.
bool AskRotateTrack(QWidget* parent, std::span<const TrackPointRecord> selected,
                    TrackPoints& rotated);
