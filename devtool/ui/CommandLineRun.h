#pragma once
// Navdrop started with options: the command line read and checked, a conversion done at once,
// or the main window created (hidden with WIN 0) to run the one action, ended as EXIT asks.

#include <string>
#include <vector>

// Runs the action of args (the arguments after the program name, not empty); gives the exit
// status: 0 done, 1 the transfer failed, 2 the command line was refused.
int RunCommandLine(int& argc, char** argv, const std::vector<std::string>& args);
