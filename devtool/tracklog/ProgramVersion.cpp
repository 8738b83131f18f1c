/*
 * Gives the build's version number, or 0 when the build defines none.
 */
#include "devtool/tracklog/ProgramVersion.h"

#ifndef NAVDROP_VERSION_NUMBER
#define NAVDROP_VERSION_NUMBER 0
#endif

int NavdropVersionNumber() {
  return NAVDROP_VERSION_NUMBER;
}
