#pragma once
// The dialog "OLC statistics": the pilot's claim fields, the search running on its own thread
// with its progress, the routes found, and the claim file saves.

#include "devtool/core/TrackPoint.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/tracklog/TrackLog.h"

class QWidget;

// Opens the dialog modally over points (at least 5) of log; closing it halts the search and
// waits for its thread. dialogs asks for the claim file.
void ShowOlcStatistics(QWidget* parent, TrackPoints points, const TrackLog& log,
                       IKmlSaveDialogs& dialogs);
