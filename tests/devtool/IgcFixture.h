#pragma once
// The bytes of an IGC file in tests/fixtures/igc/ (empty when it cannot be read).

#include <fstream>
#include <sstream>
#include <string>

inline std::string Fixture(const char* name) {
  std::ifstream in(std::string(ODYSSA_FIXTURES "/igc/") + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
