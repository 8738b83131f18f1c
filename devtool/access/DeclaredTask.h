#pragma once
// The task a flight instrument stores with a flight: declaration time, flight date, number,
// name and the task points in order (take-off first, then the turn points, landing last).
// Instruments that keep one hand it back with the track log; the IGC writer puts it into C
// records.

#include "devtool/tracklog/IgcFile.h"

using DeclaredTask = IgcTask;
