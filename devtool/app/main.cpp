// Navdrop: the device tool. "--version" prints the version, "--help" the options, "--devices"
// what each unit type can do in this build; without arguments the interactive window runs, with
// options the one action they describe.

#include "devtool/commands/CommandLine.h"
#include "devtool/ui/CommandLineRun.h"
#include "devtool/ui/InteractiveRun.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef NAVDROP_VERSION
#define NAVDROP_VERSION "0"
#endif

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Navdrop %s\n", NAVDROP_VERSION);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(CommandLineHelp().c_str(), stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--devices") == 0) {
    std::fputs(DeviceListText().c_str(), stdout);
    return 0;
  }
  if (argc <= 1) return RunInteractive(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunCommandLine(argc, argv, args);
}
