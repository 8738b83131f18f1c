#pragma once
// "Product data scan": which flight instrument answers on the selected port, without the user
// choosing one. Probes for a current Flymaster, an old Flymaster (B1 NAV) and a
// Brauniger/Flytec instrument in turn and shows the first answer on the product and status lines.
// Nothing is downloaded.

#include "devtool/access/GpsAccessBlock.h"

#include <span>
#include <string>
#include <string_view>

enum class ProbeKind { FlymasterCurrent, FlymasterOld, BraunigerFlytec };

// Checks one probe's answer (XON and XOFF already removed): at least 5 fields, the sentence name
// of the probe, a model of its list (and for a current Flymaster firmware newer than "1.03n",
// compared as numbers). Gives true with the product and status lines to show.
bool CheckProbeAnswer(ProbeKind kind, std::string_view answer, std::string& product,
                      std::string& status);

// The worker of a scan: the three probes in order until one succeeds (each opens the port once
// at 57600 baud, sends its request, reads for 500 ms and closes the port); "No GPS detected" on
// the status line when none does. 0 when an instrument answered, else -1.
int RunDetection(GpsAccessBlock& block);

// Starts a scan on the selected port (the one-transfer rule of the access layer: "Port/USB is
// being used" while a transfer runs). 0, or -1 after the box. The caller checks the driver's busy
// flag first.
int StartDetection(ITransferContext* owner);
