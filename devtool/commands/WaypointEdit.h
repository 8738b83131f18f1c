#pragma once
// The "Edit Waypoint" dialog without its window: the field texts of a waypoint, their check in
// the dialog's order with the first error's text, and where an edited or new waypoint goes in
// the list.

#include "devtool/waypoints/WaypointRecord.h"

#include <string>

struct WaypointFields {
  std::string id;                       // "Waypoint &ID", at most 6 characters
  std::string comment;                  // "Co&mment", at most 40
  std::string height;                   // "&Height (m)"
  bool airport = false;                 // "T&ype": "Airfield"
  std::string timestamp;                // "&Timestamp", "YYYY-MM-DDThh:mm:ss"
  bool utm = false;                     // the position as UTM
  std::string latitude, longitude;      // without UTM
  std::string zone, easting, northing;  // with UTM
};

// The fields of a waypoint as the dialog opens them.
WaypointFields FieldsOfWaypoint(const WaypointRecord& waypoint, bool utm);
// The fields of a new waypoint: empty identifier and comment, height 0, "Point", the time now.
WaypointFields NewWaypointFields(GpsTime now, bool utm);
// Switches the position fields between degrees and UTM keeping the position when the fields
// give one (otherwise the new fields are empty).
void SwitchPositionForm(WaypointFields& fields, bool utm);

// Checks the fields in the dialog's order: "Missing ID input", "Bad ID", "Missing height input",
// "Bad height", "Missing timestamp input", "Bad timestamp input", then "Missing latitude input",
// "Bad latitude input", "Missing longitude input", "Bad longitude input" or, with UTM, "Missing
// zone input", "Bad zone input", "Missing easting input", "Bad easting character", "Easting value
// out of range", "Missing northing input", "Bad northing character", "Northing value out of
// range". Gives an empty text and the waypoint (identifier upper-cased, comment cleaned), or the
// first error's text (waypoint unchanged).
std::string CheckWaypointFields(const WaypointFields& fields, WaypointRecord& waypoint);

// Puts an edited waypoint back at index, or (index -1) inserts a new one: when a waypoint with
// the same identifier exists, "Waypoint %s already exists, overwrite ?" (caption "Insert
// waypoint") replaces it on yes; on no the new one is added as well. Gives the waypoint's index.
int StoreWaypoint(Waypoints& waypoints, const WaypointRecord& waypoint, int index);

// Sorts the list by identifier, comment or height ("No waypoints", caption "Sort waypoints",
// for an empty list). Gives 0 or -1.
enum class WaypointSort { Id, Name, Height };
int SortWaypoints(Waypoints& waypoints, WaypointSort by);
