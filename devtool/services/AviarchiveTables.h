#pragma once
// The choices of the flight-log upload's parameters dialog as data: the glider classes and the
// countries, each with the service's number, in the order the lists show them.

#include <span>

struct ServiceChoice {
  int id;            // the service's number
  const char* name;  // single-byte (Windows-1252) text; the country row 0 is empty
};

// 1 PG ... 8 Speedflying, 0 Test.
std::span<const ServiceChoice> AviarchiveClasses();
// 241 rows: 0 (empty) first, then by name.
std::span<const ServiceChoice> AviarchiveCountries();
// The row of id in table, the first row when no row has it.
int AviarchiveChoiceRow(std::span<const ServiceChoice> table, int id);
