#pragma once
// The state of the processor's vector unit around long floating-point work. The process layer
// clears it after starting a child; long computations clear it once more at their start.

// Clears the upper halves of the x86-64 vector registers where the processor has them (AVX);
// elsewhere does nothing. After Qt has started a child process (QProcess::start, Qt 6.4) they
// stay marked in use on some machines, and every scalar floating-point instruction then pays a
// transition penalty: distances and the measurement run six to seven times slower until they
// are cleared. Call it where no vector values are live (at the start of a long computation).
namespace platform {
void ClearUpperVectorState();
}  // namespace platform
