#pragma once
// The steps both unit families of the $PMLR protocol take over their serial link: the product
// request, waiting for an answer line, the switch to the download speed and back.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/protocols/mlr/MlrSentences.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace mlr {

// Sends kProductRequest until a product answer comes: block.connectTries tries counted in steps
// of 2 ("Requesting product info (%)" shows half the number left), each waiting up to 2000 ms;
// kStopCommand follows every try and the answer. 0 with the answer; -1 after an error box with
// caption: "E100 COM port write error", "E101 COM port read error", "No valid response from GPS";
// a stop shows "Transfer aborted" instead.
int RequestProduct(GpsAccessBlock& block, const char* caption, ProductAnswer& answer);

// Reads answer lines ("$" up to CR or LF) for at most waitMs [ms] until handle gives true:
// 1 then, 0 when the time ran out, -1 when the port failed or a stop was asked for. With
// silenceMs, each line handled gives the unit silenceMs [ms] more from then on.
int AwaitLine(GpsAccessBlock& block, std::uint32_t waitMs,
              const std::function<bool(std::string_view line)>& handle,
              std::uint32_t silenceMs = 0);

// Sends the speed command at the base speed, pauses 300 ms and switches the port to speed.
// 0, or -1 after an error box (writeError with caption; SetSerialSpeed's own box).
int SwitchToDownloadSpeed(GpsAccessBlock& block, std::string_view command, std::uint32_t speed,
                          const char* writeError, const char* caption);

// After a download at a higher speed, whatever happened: the port back to the base speed
// (quietly: a failure here has been reported, or changes nothing), a pause of pauseMs [ms] and
// kStopCommand.
void ReturnToBaseSpeed(GpsAccessBlock& block, std::uint32_t pauseMs);

// What the frame readers read within one serial read: the count, 0, or -1 (port failed, stop).
int ReadInto(GpsAccessBlock& block, class FrameReader& reader);

}  // namespace mlr
