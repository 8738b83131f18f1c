#pragma once
// The device tool's version as the files it writes show it: major x 100 + minor, printed as
// "%d.%02d" (version / 100, version % 100) or "%d%02d".

int NavdropVersionNumber();
