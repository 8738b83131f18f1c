#pragma once
// The competition's time window as the dialog "Set Competition Times" shows and reads it:
// "YYYY-MM-DD  HH:MM:SS" (UTC, two blanks between date and time).

#include "devtool/core/GpsTime.h"

#include <optional>
#include <string>
#include <string_view>

// The text of a bound; empty for 0 (not set).
std::string FormatCompetitionTime(GpsTime time);

// Reads a field (at most 79 characters): empty (or blanks) gives 0; otherwise optional blanks, a
// year of digits not above 2999, "-", month 1-12, "-", day 1-31, blanks, hour 0-23, ":", minute
// 0-59, ":", second 0-59, optional blanks. Nothing for any other text.
std::optional<GpsTime> ParseCompetitionTime(std::string_view text);

// Both fields of the dialog: "" when they hold, else "Bad start time", "Bad stop time" or "Stop
// time before start time" (caption "Read comp. time").
std::string ReadCompetitionTimes(std::string_view startText, std::string_view stopText,
                                 GpsTime& start, GpsTime& stop);
