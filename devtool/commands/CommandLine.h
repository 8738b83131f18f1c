#pragma once
// Navdrop's command line: the option table, the scanner of one argument, and the checks made
// once every option was read. Each argument is one option, "/NAME" or "/NAME=VALUE" (the name in
// any case, a value taken whole, blanks included); an argument whose name part holds another "/"
// or that names an existing file is a path: given alone, it is the track log file to open.

#include "devtool/core/BatchCommand.h"

#include <memory>
#include <string>
#include <vector>

// The caption of every command-line error.
inline constexpr const char kCommandLineCaption[] = "Parsing command line";

struct CommandLineResult {
  std::unique_ptr<BatchCommand> command;  // null: no options, the interactive window
  std::string error;                      // not empty: the line was refused
};

// Reads the arguments after the program name, option by option in order, and checks the whole.
// The first failing option or check ends the reading; its text is in error and command holds
// what was read up to there (its WIN decides whether the error is shown in a box).
// ports: the serial ports "COM n" counts (platform::ListSerialPorts).
CommandLineResult ParseCommandLine(const std::vector<std::string>& args,
                                   const std::vector<std::string>& ports);

// The unit type named by a GPS value (any case); false when none is.
bool GpsTypeByName(const std::string& value, GpsType& type);

// The protocol type (AccessTypes.h) and sub-parameter with which command's action talks to its
// unit; false when the type has no such transfer.
bool ActionProtocol(const BatchCommand& command, int& type, int& subParameter);

// What each unit type can do in this build, for programs that drive Navdrop ("Navdrop
// --devices"): one line per type, its GPS name followed by the words "tracks" (track log
// download), "waypoints" (waypoint download), "upload" (waypoint upload) and "usb" (the same
// over /usb) for the transfers whose conversation exists, then " = " and the family's name, e.g.
// "GARMIN tracks waypoints upload usb = Garmin, serial". A family whose conversation is added
// later shows up here by itself.
std::string DeviceListText();

// The help text of "Navdrop --help".
std::string CommandLineHelp();
