#pragma once
// The one table of the device families: every protocol type with its name, the access functions
// it serves, the family code its track logs carry, its link and its worker routine. A new family
// is a folder beside garmin/ and its routines in its row here; nothing else lists families.

#include "devtool/access/GpsAccessBlock.h"

#include <cstdint>
#include <span>

enum class FamilyLink { None, Serial, Usb, Hid };

struct DeviceFamily {
  int type;                 // protocol type (AccessTypes.h), the row's index
  const char* name;         // unit family and link
  std::uint16_t functions;  // access functions served, bit f = function f
  int familyCode;           // family_code of its track logs (FamilyCode.h)
  FamilyLink link;
  int (*routine)(GpsAccessBlock&);  // the worker routine of every function; null: not built yet
};

// Every protocol type, in type order (row i is type i).
std::span<const DeviceFamily> DeviceFamilies();
// The row of a protocol type; null for a type out of range.
const DeviceFamily* FindDeviceFamily(int type);

// The family a protocol type's track-log reader reports; family_code::kNone for a type out of
// range and for the unused type 18.
int FamilyCodeOf(int protocolType);

// Hands the table to the access layer: the access functions of every type, and the routine of
// every pair whose family has one. Called once at start-up, before any transfer.
void InstallDeviceTable();
