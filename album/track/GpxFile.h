#pragma once
// GPX files of tracks: the time texts, reading a file's tracks for import (cut into trips),
// and picking the track of a project's file.

#include "album/common/DateTime.h"

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

class TGpsTrack;
class TGpsTrackList;

// A GPX time text: the first six digit groups are year, month, day, hour, minute and second;
// fractions of a second are dropped; a zone offset after the seconds ("+02:00", "-0130")
// is taken back to UTC. Throws EConvertError with fewer than six groups or an impossible date.
TDateTime ParseGPXTime(QStringView text);

// Parses GPX bytes into doc. Files that declare a Windows code page ("cp1252", "windows-1250",
// ...) are transcoded first. Gives false, with error set, when the bytes are no XML.
bool ParseGpxDocument(const QByteArray& bytes, pugi::xml_document& doc, QString* error = nullptr);

// The "trk" element a project's file stands for: the first named "GNSSALTTRK" (instruments
// write their GPS altitudes there), else the first one; none when there is no "trk".
pugi::xml_node ChooseProjectTrack(const pugi::xml_document& doc);

// Starts a GPX 1.0 document as the album writes it (UTF-8 declaration, a "gpx" root with
// version, creator and namespaces); gives the root.
pugi::xml_node NewGpxDocument(pugi::xml_document& doc);
// Writes a document to a file as a whole (the old file stays until the new one is complete);
// false with error set on failure.
bool SaveGpxDocument(const pugi::xml_document& doc, const QString& fileName, QString* error);

// Appends to list the trips found in all "trk" elements of doc: a new trip starts on a new
// calendar day, after more than 600 s without a point, after a jump of more than 1000 m, or
// at the start of a "trk" whose points have no time; points whose time runs backwards are
// dropped; trips of fewer than 2 points or no length are dropped.
void SplitGPXIntoTracks(const pugi::xml_document& doc, TGpsTrackList& list);
