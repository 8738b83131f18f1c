#pragma once
// The device tool Navdrop as the album runs it: where it is, and the argument lists of a
// download and of a waypoint upload.

#include <QList>
#include <QString>
#include <QStringList>

struct TComPort;

// The program: the one named by the environment variable ODYSSA_NAVDROP, else "Navdrop" beside
// the album's executable (or in its folder "Navdrop"), else the one of the build tree. Empty when
// there is none.
QString NavdropProgram();

// A download of tracks (an OziExplorer track file) or waypoints (an OziExplorer waypoint file)
// into outputFile. The album cuts the track log into trips itself (/nosplit); notifications go
// to the album's channel under notifyName with session (none when notifyName is empty); timeout:
// the seconds the unit is given to answer (0: Navdrop's own).
QStringList NavdropDownloadArguments(int port, const QList<TComPort>& ports,
                                     const QString& unitName, bool waypoints,
                                     const QString& outputFile, const QString& notifyName,
                                     quint32 session, int timeout = 0);
// An upload of the waypoints of an OziExplorer waypoint file.
QStringList NavdropUploadArguments(int port, const QList<TComPort>& ports, const QString& unitName,
                                   const QString& waypointFile, const QString& notifyName,
                                   quint32 session, int timeout = 0);
