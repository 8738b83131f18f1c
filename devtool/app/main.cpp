// Navdrop: the device tool. "--version" prints the version; otherwise the interactive window
// runs.

#include "devtool/ui/InteractiveRun.h"

#include <cstdio>
#include <cstring>

#ifndef NAVDROP_VERSION
#define NAVDROP_VERSION "0"
#endif

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Navdrop %s\n", NAVDROP_VERSION);
    return 0;
  }
  return RunInteractive(argc, argv);
}
