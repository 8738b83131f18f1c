// Navdrop: the device tool. Only the program's frame exists so far: it answers --version and
// says so for everything else.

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
  std::fprintf(stderr, "Navdrop %s: no device or file commands are available in this build.\n",
               NAVDROP_VERSION);
  return 1;
}
