#pragma once
// Which access functions each protocol type supports.

// Whether a worker routine exists for the pair; false for values out of range.
bool AccessPairSupported(int function, int type);

// The reason StartGpsAccess refuses a request, checked in this order: "Bad access type",
// "Bad protocol type", "Unsupported access function"; null for a supported pair.
const char* AccessRequestError(int function, int type);
