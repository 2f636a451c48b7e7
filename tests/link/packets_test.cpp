#include "link/packets.h"

#include <gtest/gtest.h>

namespace lp {
namespace {

TEST(PacketsTest, ChecksumIsTheDataSumModulo65536) {
  const uint8_t example[] = {0xFF, 0xFF, 0x02};
  EXPECT_EQ(Checksum(example, 3), 0x0200);
  EXPECT_EQ(Checksum(example, 0), 0);
  std::vector<uint8_t> many(300, 0xFF);  // 76500 wraps to 10964
  EXPECT_EQ(Checksum(many.data(), many.size()), 76500 % 65536);
  // A running sum continues where the previous piece ended.
  EXPECT_EQ(Checksum(example + 1, 2, Checksum(example, 1)), 0x0200);
}

TEST(PacketsTest, MachineByteFromAFilesModelDigit) {
  struct Case {
    uint8_t digit, pc2ti;
  };
  for (const Case c : {Case{'2', 0x02}, Case{'3', 0x03}, Case{'5', 0x05}, Case{'6', 0x06}, Case{'9', 0x06},
                       Case{'4', 0x06}, Case{0x00, 0x06}, Case{0xFF, 0x06}}) {
    EXPECT_EQ(MachineByteFromModelDigit(c.digit), c.pc2ti) << "digit " << int(c.digit);
  }
}

TEST(PacketsTest, MachineByteFromTheFirstReceivedByte) {
  struct Case {
    uint8_t received, pc2ti;
  };
  for (const Case c : {Case{0x82, 0x02}, Case{0x83, 0x03}, Case{0x85, 0x05}, Case{0x86, 0x06},
                       Case{0x80, 0x80}, Case{0x05, 0x05}, Case{0x81, 0x01}, Case{0xFF, 0x7F}}) {
    EXPECT_EQ(MachineByteFromReceived(c.received), c.pc2ti) << "received " << int(c.received);
  }
}

}  // namespace
}  // namespace lp
