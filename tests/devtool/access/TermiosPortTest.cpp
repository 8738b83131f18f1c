/*
 * Runs the termios-backed port opener against a pseudo terminal. It checks that an empty read
 * returns after a short timeout, that bytes pass raw both ways and that a second open of a claimed
 * port fails with EBUSY. It also checks that a cut line makes reads fail, that speeds such as
 * 128000 can be configured, and that a non-terminal or a missing path gives ENOTTY or ENOENT.
 */
#include "devtool/access/TermiosPort.h"
#include "tests/sim/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Views the text's own bytes as unsigned bytes without copying, so the string must outlive the
// span.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

TEST(TermiosPort, AReadWithoutDataReturnsAfterAboutFiftyMilliseconds) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Valid()) << std::strerror(pty.Error());
  TermiosPortOpener opener;
  int error = 0;
  std::unique_ptr<SerialPort> port = opener.Open(pty.SlavePath(), error);
  ASSERT_TRUE(port) << std::strerror(error);
  ASSERT_EQ(port->Configure({57600, true}), 0) << "DTR/RTS on a pty must not fail the set-up";
  ASSERT_EQ(port->Purge(), 0);

  std::uint8_t buffer[100];
  const auto start = std::chrono::steady_clock::now();
  // A 50 ms read with no data must return 0 no sooner than 40 ms and well before a second.
  EXPECT_EQ(port->Read(buffer, 50), 0);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(40));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1000));

  // Bytes both ways, raw: no echo, CR and LF unchanged.
  ASSERT_EQ(port->Write(Bytes("AT\r\n")), 0);
  std::uint8_t seen[16];
  // Exactly the four bytes written must arrive: no echo, and CR and LF unchanged.
  EXPECT_EQ(pty.Read(seen, 1000), 4);
  EXPECT_EQ(std::memcmp(seen, "AT\r\n", 4), 0);
  ASSERT_EQ(pty.Write(Bytes("OK\r\n")), 0);
  EXPECT_EQ(port->Read(buffer, 1000), 4);
  EXPECT_EQ(std::memcmp(buffer, "OK\r\n", 4), 0);

  // A claimed port cannot be opened a second time.
  std::unique_ptr<SerialPort> second = opener.Open(pty.SlavePath(), error);
  EXPECT_FALSE(second);
  EXPECT_EQ(error, EBUSY);

  // A pulled cable: the read fails instead of timing out.
  pty.Cut();
  // Once the other end is gone, the read returns -1 rather than 0 after its timeout.
  EXPECT_EQ(port->Read(buffer, 50), -1);
}

TEST(TermiosPort, SpeedsWithoutAConstantGoThroughTermios2) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Valid());
  TermiosPortOpener opener;
  int error = 0;
  std::unique_ptr<SerialPort> port = opener.Open(pty.SlavePath(), error);
  ASSERT_TRUE(port);
  // 128000 is passed to Configure like any other speed, and the next call, at 4800, must succeed
  // as well.
  EXPECT_EQ(port->Configure({128000, false}), 0) << std::strerror(port->LastError());
  EXPECT_EQ(port->Configure({4800, false}), 0);

  // Not a terminal at all.
  EXPECT_FALSE(opener.Open("/dev/null", error));
  EXPECT_EQ(error, ENOTTY);
  EXPECT_FALSE(opener.Open("/nonexistent/ttyUSB9", error));
  EXPECT_EQ(error, ENOENT);
}
