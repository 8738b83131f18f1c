#pragma once
// Navdrop's interactive run: the application object, the settings (with the integrity keys,
// before anything reads or writes an IGC or KML file), the device families, the message boxes
// and the waypoint-identifier question, the main window; at the end the settings are written.
// A command-line run builds on the same start and leaves the settings unwritten.

// Runs the window until it closes; gives the program's exit code.
int RunInteractive(int& argc, char** argv);

// The start every run shares, after the application object exists: settings loaded, the device
// table installed, the translation file read (Navdrop.lng in the user's data folder, when there
// is one).
void StartDriver();
