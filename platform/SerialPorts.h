#pragma once
// The machine's serial ports and the names programs give them. A port is a device path
// ("/dev/ttyUSB0"); the names "COM3" and "\\.\COM12" still work and mean the third and the
// twelfth port of ListSerialPorts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The serial ports, in the order "COM n" counts them: the links of /dev/serial/by-id (sorted by
// name; they keep their name when a cable is plugged in elsewhere), then the ttyUSB, ttyACM and
// ttyS devices no such link points to, each kind by number. A ttyS device counts only when the
// kernel knows a UART behind it (/sys/class/tty/ttySn/type is not 0). root replaces "/" (tests
// build a small tree). Gives an empty list when nothing is found.
std::vector<std::string> ListSerialPorts(const std::string& root = "/");

// The highest port number the programs accept.
constexpr int kMaxComPort = 50;

// "COM3" for ports 1 to 9, "\\.\COM12" from 10 on.
std::string ComPortName(int number);

// The number of "COM3", "\\.\COM12" (letters in any case); 0 for any other name.
int ComPortNumber(std::string_view name);

// The device to open for a port name: for "COM n" the n-th of ports (empty when there are fewer),
// any other name as it is.
std::string SerialDevicePath(std::string_view name, const std::vector<std::string>& ports);

// The "Set COM port" dialog's own entry: blank or empty text means "take the list's choice"
// (nullopt, no error); otherwise a whole number from 1 to kMaxComPort. On a bad entry gives
// nullopt and sets error to "User port input error" (not a whole number) or "User port out of
// range (1-50)".
std::optional<int> ParseUserPort(std::string_view text, std::string* error);

// The automatic switch to a port that has just appeared (called once a second while it is
// switched on, no transfer runs and no unsaved track log is loaded). The first call only takes
// the list. Later calls compare with the list taken before: when that list was empty, the last
// port found is chosen; otherwise the first port that was not there before. The new list is
// kept either way. Gives the port to select, or nullopt.
struct PortWatch {
  bool taken = false;
  std::vector<std::string> known;
};
std::optional<std::string> AutoSwitchPort(PortWatch& watch, const std::vector<std::string>& ports);

}  // namespace platform
