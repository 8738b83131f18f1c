#include "devtool/access/DebugTrace.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

TEST(DebugTrace, HexLinesEndAfterEverySixteenthByteAndAfterTheLast) {
  const auto bytes = [](std::size_t n) {
    std::vector<std::uint8_t> b(n);
    std::iota(b.begin(), b.end(), std::uint8_t{0xF0});
    return b;
  };
  const std::string row16 = " F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF\r\n";
  EXPECT_EQ(HexTraceText({}), "");
  EXPECT_EQ(HexTraceText(bytes(3)), " F0 F1 F2\r\n");
  EXPECT_EQ(HexTraceText(bytes(16)), row16);  // one line end, not two
  EXPECT_EQ(HexTraceText(bytes(17)), row16 + " 00\r\n");
  EXPECT_EQ(HexTraceText(bytes(32)),
            row16 + " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n");
}

TEST(DebugTrace, KeepsTextBytesAndValuesInOrderAndDropsWhatDoesNotFit) {
  ClearDebugTrace();
  TraceText("USB device name:");
  TraceBytes(std::vector<std::uint8_t>{0x10, 0x03});
  TraceText("API version = ");
  TraceHex32(0x0001A2BF);
  EXPECT_EQ(DebugTraceContents(), "USB device name: 10 03\r\nAPI version = 0001A2BF");

  ClearDebugTrace();
  EXPECT_EQ(DebugTraceContents(), "");
  TraceText(std::string(kDebugTraceCapacity - 2, 'x'));
  TraceText("abcd");  // only "ab" fits
  TraceBytes(std::vector<std::uint8_t>{1});
  const std::string trace = DebugTraceContents();
  EXPECT_EQ(trace.size(), kDebugTraceCapacity);
  EXPECT_EQ(trace.substr(trace.size() - 3), "xab");
  ClearDebugTrace();
}
