#pragma once
// The dialog "Flight statistics": the summary of the current log, the flight distance set
// computed on a worker thread with its progress, and the KML save for the flight-log service.

#include "devtool/files/KmlTrackFile.h"
#include "devtool/tracklog/TrackLog.h"

class QWidget;

void ShowFlightStatistics(QWidget* parent, const TrackLog& log, IKmlSaveDialogs& dialogs);
