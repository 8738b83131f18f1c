#pragma once
// The worker routine of Graviter instruments (protocol type 5) on their serial link at 38400
// baud: the track log (every track of the memory image the unit sends for "y") and the user name.
//
// Records in block.data: a track log read leaves TrackPoints; a user-name write takes the name as
// a std::string (its first 20 characters, shorter names padded with blanks, each written as its
// code).

struct GpsAccessBlock;

namespace graviter {

int GraviterTransfer(GpsAccessBlock& block);

}  // namespace graviter
