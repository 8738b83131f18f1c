/*
 * Tests serial port discovery on a device tree built in a temporary folder. ListSerialPorts lists
 * resolving by-id links by name, then devices that no link names, with ttyUSB before UART-backed
 * ttyS. COM names map into that list by position. Other tests cover COM names and numbers, the
 * user's port entry with its error texts, and AutoSwitchPort, which keeps the last list it saw in
 * a PortWatch.
 */
#include "platform/SerialPorts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Makes the parent folders and a file holding content, empty by default.
void Touch(const fs::path& path, const std::string& content = {}) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

}  // namespace

TEST(SerialPorts, ListsLinksFirstThenUnlinkedDevicesByKindAndNumber) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path root = dir.path().toStdString();
  const fs::path dev = root / "dev";
  for (const char* name :
       {"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS0", "ttyS1", "ttyS12", "ttyUSBx", "tty0"})
    Touch(dev / name);
  // A type of 0 means no UART, so ttyS1 is left out, as is ttyS12 without a type file; ttyUSBx and
  // tty0 are not listed either.
  Touch(root / "sys/class/tty/ttyS0/type", "4\n");
  Touch(root / "sys/class/tty/ttyS1/type", "0\n");  // no UART behind it
  // ttyS12 has no type file at all.
  fs::create_directories(dev / "serial/by-id");
  fs::create_symlink("../../ttyUSB2", dev / "serial/by-id/usb-B_Logger-if00");
  fs::create_symlink("../../ttyACM0", dev / "serial/by-id/usb-A_Vario-if00");
  fs::create_symlink("../../ttyUSB7", dev / "serial/by-id/usb-C_Gone-if00");  // dangling

  const std::vector<std::string> expected = {
      (dev / "serial/by-id/usb-A_Vario-if00").string(),
      (dev / "serial/by-id/usb-B_Logger-if00").string(),
      (dev / "ttyUSB0").string(),
      (dev / "ttyUSB10").string(),
      (dev / "ttyS0").string(),
  };
  // Links come sorted by name, a dangling one is dropped, and devices reached through a link are
  // not listed again.
  const std::vector<std::string> ports = ListSerialPorts(root.string());
  EXPECT_EQ(ports, expected);

  // COM n is the n-th of that list; other names are device paths.
  EXPECT_EQ(SerialDevicePath("COM1", ports), expected[0]);
  EXPECT_EQ(SerialDevicePath("com5", ports), expected[4]);
  EXPECT_EQ(SerialDevicePath("COM6", ports), "");
  EXPECT_EQ(SerialDevicePath("/dev/pts/4", ports), "/dev/pts/4");

  EXPECT_TRUE(ListSerialPorts((root / "nowhere").string()).empty());
}

TEST(SerialPorts, ComNamesAndNumbers) {
  EXPECT_EQ(ComPortName(3), "COM3");
  EXPECT_EQ(ComPortName(9), "COM9");
  EXPECT_EQ(ComPortName(10), "\\\\.\\COM10");
  EXPECT_EQ(ComPortName(12), "\\\\.\\COM12");

  const std::pair<const char*, int> numbers[] = {
      {"COM3", 3},  {"\\\\.\\COM12", 12}, {"Com7", 7},  {"COM0", 0},         {"COM", 0},
      {"COM3x", 0}, {"COMx3", 0},         {"COM-1", 0}, {"/dev/ttyUSB0", 0}, {"", 0},
  };
  for (const auto& [name, number] : numbers)
    EXPECT_EQ(ComPortNumber(name), number) << name;
}

// The error text is written in every case, empty on success and for blank entry, which yields no
// port. 1 to 50 with leading zeros is accepted; any other number, however long, is out of range,
// and anything else is an input error.
TEST(SerialPorts, UserPortEntry) {
  struct Case {
    const char* text;
    std::optional<int> port;
    const char* error;
  };
  const Case cases[] = {
      {"", std::nullopt, ""},  // empty: the list's choice is taken
      {"   ", std::nullopt, ""},
      {"1", 1, ""},
      {" 50 ", 50, ""},
      {"007", 7, ""},
      {"0", std::nullopt, "User port out of range (1-50)"},
      {"51", std::nullopt, "User port out of range (1-50)"},
      {"-3", std::nullopt, "User port out of range (1-50)"},
      {"99999999999999999999", std::nullopt, "User port out of range (1-50)"},
      {"3a", std::nullopt, "User port input error"},
      {"COM3", std::nullopt, "User port input error"},
      {"1 2", std::nullopt, "User port input error"},
      {"-", std::nullopt, "User port input error"},
  };
  for (const Case& c : cases) {
    std::string error = "stale";
    EXPECT_EQ(ParseUserPort(c.text, &error), c.port) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// The first call only stores the list. After that, a port missing from the previous call's list is
// chosen, and each call stores the current list.
TEST(SerialPorts, AutoSwitchChoosesAPortThatHasJustAppeared) {
  PortWatch watch;
  // The first look only takes the list.
  EXPECT_EQ(AutoSwitchPort(watch, {"/dev/ttyS0"}), std::nullopt);
  EXPECT_EQ(AutoSwitchPort(watch, {"/dev/ttyS0"}), std::nullopt);
  // A plugged-in cable: its port is chosen, wherever it sorts.
  EXPECT_EQ(AutoSwitchPort(watch, {"/dev/ttyACM0", "/dev/ttyS0"}), "/dev/ttyACM0");
  EXPECT_EQ(AutoSwitchPort(watch, {"/dev/ttyACM0", "/dev/ttyS0"}), std::nullopt);
  // Unplugged: nothing to choose; the list is remembered without it.
  EXPECT_EQ(AutoSwitchPort(watch, {"/dev/ttyS0"}), std::nullopt);
  EXPECT_EQ(AutoSwitchPort(watch, {"/dev/ttyACM0", "/dev/ttyS0"}), "/dev/ttyACM0");

  // From no ports at all: the last port found.
  PortWatch empty;
  EXPECT_EQ(AutoSwitchPort(empty, {}), std::nullopt);
  EXPECT_EQ(AutoSwitchPort(empty, {}), std::nullopt);
  // With several new ports, the last of them is chosen.
  EXPECT_EQ(AutoSwitchPort(empty, {"/dev/ttyUSB0", "/dev/ttyUSB1"}), "/dev/ttyUSB1");
}
