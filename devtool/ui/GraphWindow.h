#pragma once
// The modeless drawings of the selected positions: "Vario view", "Glide view", "Polar view"
// and "Track view". Their geometry comes from devtool/commands/Graphs; they only paint it.

#include "devtool/commands/Graphs.h"

class QWidget;

// Builds the graph's data and opens its window; null after the error box (caption caption).
// The window deletes itself when closed.
QWidget* OpenGraphWindow(GraphKind kind, std::span<const TrackPointRecord> points,
                         const GraphIntervals& intervals, const char* caption);
QWidget* OpenTrackViewWindow(std::span<const TrackPointRecord> points);
