#pragma once
// The steps of the CTR menu without their windows: reading and writing OpenAir files, editing,
// adding and deleting airspaces, the selection, the segment accuracy, and turning airspaces into
// waypoints. File dialogs belong to the window; message boxes go through the driver's boxes.

#include "devtool/airspace/Airspace.h"
#include "devtool/airspace/OpenAirFile.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <string_view>

class ITransferContext;

// The segment accuracy of the settings (CtrSegError) [m], at least 1.
int AirspaceAccuracy();
// "Set accuracy for segments": the typed text as a whole number of metres, at least 1; stored in
// the settings. -1 after "Missing input" or "Use 1m or greater" / "Bad input" (caption "Set
// segment error").
int SetAirspaceAccuracy(std::string_view typed);

// Reads an OpenAir file into list: "Error opening CTR file" / "CTR file read error" with the
// system's reason, "File is empty" (caption "Read CTR"), the parser's errors (caption "Parsing
// CTR buffer"). With a list already there, "Keep current CTR list ?": Yes appends, No replaces.
// The airspaces read are selected when selectRead is set. Status "%d CTRs read". Gives the number
// read, or -1 (list unchanged).
int ReadAirspaceFile(const std::string& path, Airspaces& list, ITransferContext* status,
                     const OpenAirNotice& notice = {}, bool selectRead = false);

// The rules before a command on selected airspaces: "No CTR in list" for an empty list, else
// "No CTR(s) selected" (one: "No CTR selected") with nothing selected (caption caption). False
// after the box.
bool RequireSelectedAirspaces(const Airspaces& list, std::string_view caption, bool one = false);

// Marks the airspaces of the given list rows as selected, every other one not.
void SelectAirspaceRows(Airspaces& list, std::span<const int> rows);

// Writes the selected airspaces as OpenAir (with or without arcs, with comments); caption "Write
// CTR". Gives the number written, or -1 after the box.
int WriteAirspaceFile(const std::string& path, const Airspaces& list, bool arcs);

// "&Delete CTR(s)": removes the selected ones; gives how many.
int DeleteSelectedAirspaces(Airspaces& list);

// The text "&Edit CTR" shows for the airspace at index: its OpenAir text with comments.
std::string AirspaceEditText(const Airspace& airspace);

// The edit dialog's OK (caption "Edit CTR"): "Missing text" for an empty text, "Missing warning
// distance input", "Bad warning distance format" (a whole number of metres, 0 or more), the
// parser's errors. The airspaces of the text (one or more) replace the one at index, or are
// appended when index is -1 ("&New CTR"), each with the warning distance typed. Gives the number
// of airspaces the text held, or -1 (list unchanged).
int ApplyAirspaceEdit(Airspaces& list, int index, std::string_view text,
                      std::string_view warningDistance);

// "&Show CTR as waypoints": the selected airspaces' points (at the accuracy of the settings)
// appended to waypoints; outline gets the points as a track log to view (AirspaceOutline from
// now). Gives the number of points added.
int AirspacesAsWaypoints(const Airspaces& list, GpsTime now, Waypoints& waypoints,
                         TrackPoints& outline);

// The list's row of an airspace: name, floor text, ceiling text, warning distance, segments.
std::vector<std::string> AirspaceRow(const Airspace& airspace);
