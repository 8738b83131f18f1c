#pragma once
// Online IGC validation: an IGC file is sent to the validation service (HTTPS POST of the
// multipart form igcfile/out=vali/ref=1 to https://<IgcValidationHost setting>/api/vali/json,
// certificate and host verified) and becomes the current track log, marked as an IGC file with
// a verified security record (kOriginVerifiedIgc) only when the service accepted it.

#include <cstddef>
#include <string>
#include <string_view>

// The longest answer kept, with its terminating NUL [bytes]: an answer of 16384 bytes or more
// fails as a libcurl write error.
constexpr std::size_t kValidationAnswerMax = 16384;

// Reads the service's JSON answer: one object whose members "result", "status" and "msg" are
// strings (other members are skipped: strings, numbers, true, false, null, arrays, objects).
// Gives 1 with text "Response is IGC_PASSED" when result is "PASSED" and status "IGC_PASSED";
// otherwise 0 with "Result is <result>, status is <status>", "Result is PASSED, but status is
// <status>" or "Response does not conform to the JSON format".
int ReadValidationResponse(std::string_view response, std::string& text);

// "https://<host>/api/vali/json" for the host setting.
std::string ValidationAddress();

// Validates the IGC file path and makes it the current track log (the previous one cleared;
// download time now, pilot and glider texts empty, not UTC, pressure altitudes); shows the
// service's verdict in a notice box when accepted, an error box otherwise (caption "Validate IGC
// log"). Errors before the answer leave the current log alone: "Track log file read error",
// "File is empty" (caption "Reading track log file"), the IGC reader's text (caption "Decode
// track log"), "Failed to initialize curl", "Error response from curl:\r\n<libcurl's text>".
// Gives 1 when accepted, 0 when the file was loaded but not accepted, -1 after an error; status
// (when given) gets the product line "%d positions read (G-record ok)" or "%d positions read".
int ValidateIgcFile(const std::string& path, std::string* status = nullptr);
