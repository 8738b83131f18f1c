#pragma once
// The worker routine of MTK loggers (protocol type 15): read the track log (the whole flash
// memory, decoded) and erase it.

struct GpsAccessBlock;

namespace mtk {

// Largest memory a logger may report [bytes]; more is refused ("More than 64MB....").
constexpr unsigned kMaxMemory = 64u * 1024 * 1024;

int MtkTransfer(GpsAccessBlock& block);

}  // namespace mtk
