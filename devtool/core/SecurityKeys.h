#pragma once
// The keys of the device tool's two integrity marks: the security record (G record) of the IGC
// files it writes and the hash of its KML track files. Both marks are integrity marks, not
// signatures: they show that a file is unchanged since a program holding the same key wrote
// it, so they catch accidental edits and casual tampering. They prove nothing about who wrote
// the file, since anyone who has the program (or reads its settings) has the key.
//
// The keys live in the settings (texts below); until the settings give others, the defaults
// are used. Writer and checker must use the same key.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Settings text of the security record's constant bytes: 16 hexadecimal digits (8 bytes).
inline constexpr const char kIgcSecurityConstantsDefault[] = "27BB23FFA7118710";
// Settings text of its bit permutation: 64 bytes as 128 hexadecimal digits, byte i = the bit of
// the 64-bit checksum value that becomes bit i of the record; each of 0..63 exactly once.
inline constexpr const char kIgcSecurityPermutationDefault[] =
    "0532271B200B0E1E0F1F2419073D2B103F2F1618152C1A2E2D083609311D21"
    "0035012A0A1702033E2533223814340630260D13281C2329390C113A3B3C371204";
// Settings text of the KML track hash key: 17 printable ASCII characters.
inline constexpr const char kKmlHashKeyDefault[] = "aHpicWiLBpdrXniwv";

struct IgcSecurityKey {
  std::array<std::uint8_t, 8> constants{};
  std::array<std::uint8_t, 64> permutation{};  // a permutation of 0..63
};

// Reads the two settings texts (hexadecimal digits in either case). Gives 0, or -1 when a text
// is malformed or the bytes are no permutation of 0..63 (key is unchanged then).
int ParseIgcSecurityKey(std::string_view constantsHex, std::string_view permutationHex,
                        IgcSecurityKey& key);

// The key in use: the default until SetIgcSecurityKey gives another. Thread-safe.
IgcSecurityKey CurrentIgcSecurityKey();
// Sets the key from the settings texts; gives 0, or -1 (the key in use stays) when they are bad.
int SetIgcSecurityKey(std::string_view constantsHex, std::string_view permutationHex);

// The KML hash key in use: the default until SetKmlHashKey gives another. Thread-safe.
std::string KmlHashKey();
// Gives 0, or -1 (the key in use stays) unless key is 17 printable ASCII characters.
int SetKmlHashKey(std::string_view key);
