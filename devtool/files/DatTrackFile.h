#pragma once
// The old binary track file of the flight-log service (".dat", read only): big-endian 32-bit
// words; a header of four words, one record per point (time, UTM easting and northing in metres
// and, when the header says so, the altitude), a checksum word and an optional validation word.

#include "devtool/files/TrackFileText.h"

#include <cstdint>
#include <string_view>

// The modulus of the validation word as this program computes it (setting
// DatValidationModulus); files of a producer that uses another one read after changing it.
constexpr std::uint32_t kDatValidationModulus = 0x7FFFFFED;

// The validation value of words: every bit, from the first word's top bit on, is shifted into a
// remainder that is reduced modulo modulus at each step. A file's validation word is FFFFFFFF
// less this value of its header and record words.
std::uint32_t DatValidationValue(std::span<const std::uint32_t> words, std::uint32_t modulus);

// Decodes a file. Checks in this order: fewer than 16 bytes "File header too small"; a length
// that is not a multiple of 4 "File size not a multiple of 4"; no point "Zero track positions";
// the top bit of byte 12 clear "Bad DWORD number 4"; a length other than 4 + 3N + 1 (or + 2)
// words, or 4 + 4N + 1 (or + 2) with altitudes (byte 4 not 0), "File size not consistent with
// track positions"; the 32-bit sum of all words but the validation word not 0 "Checksum
// verification failed"; with a validation word, its sum with DatValidationValue not FFFFFFFF
// "Data validation failed"; a zone number outside 1..60 or a band letter outside "C".."X"
// "Bad UTM zone". Only then are the positions converted from UTM (the header's zone; bands up to
// "M" are southern) and the altitudes (low 24 bits of the fourth word, two's complement) stored
// as GPS altitudes. Times are GpsTime (UTC); the first point starts a segment.
// Gives the number of points, or -1 with error.
int ParseDatTrack(std::string_view data, TrackFileResult& result, std::string& error,
                  std::uint32_t modulus = kDatValidationModulus);

// ParseDatTrack with the modulus of the settings (0, as before the settings are loaded, is
// kDatValidationModulus) and the error box (caption "Decoding track log
// file"). Gives the number of points, 0 after the box; result is unchanged then.
int ReadDatTrack(std::string_view data, TrackFileResult& result);

// Builds the bytes of a file of points (positions projected into the zone of the first point,
// altitudes when withAltitude, checksum and, when modulus is not 0, validation word). For tests
// and for producing sample files; the program itself only reads them.
std::string BuildDatTrackBytes(std::span<const TrackPointRecord> points, bool withAltitude,
                               std::uint32_t modulus = kDatValidationModulus);
