// The link driver against a calculator that answers on the same thread.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "support/scripted_calc_port.h"
#include "ui/ttdlg.h"

namespace lp {
namespace {

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActivePort(&calc);
    dlg->Linking = 1;
  }
  void TearDown() override { SetActivePort(nullptr); }

  char spec[80] = "*.8??";
  std::unique_ptr<TTDlg> dlg = std::make_unique<TTDlg>(spec);
  test::ScriptedCalcPort calc;
  HeadlessBackend backend;
};

TEST_F(DriverTest, SendingA5WritesTheHandshakeLeastSignificantBitFirst) {
  calc.delay = 1;
  dlg->Put82(0xA5);
  EXPECT_EQ(calc.outs, (std::vector<uint8_t>{2, 3, 1, 3, 2, 3, 1, 3, 1, 3, 2, 3, 1, 3, 2, 3}));
  EXPECT_EQ(calc.received, std::vector<uint8_t>{0xA5});
}

TEST_F(DriverTest, ReceivesBytesAsTheCalculatorSendsThem) {
  struct Case {
    uint8_t byte;
    bool zero_as_both;
  };
  for (const Case c : {Case{0x00, false}, Case{0xFF, false}, Case{0x5A, false}, Case{0x81, false},
                       Case{0x00, true}, Case{0x6C, true}}) {
    SCOPED_TRACE(testing::Message() << "byte " << int(c.byte) << " both wires for 0: " << c.zero_as_both);
    calc.to_send = {c.byte};
    calc.zero_as_both = c.zero_as_both;
    calc.outs.clear();
    EXPECT_EQ(dlg->Get82(), c.byte);
    // Each bit: acknowledge on the other wire, then release.
    ASSERT_EQ(calc.outs.size(), 16u);
    for (int bit = 0; bit < 8; ++bit) {
      EXPECT_EQ(calc.outs[2 * bit], ((c.byte >> bit) & 1) ? 1 : 2);
      EXPECT_EQ(calc.outs[2 * bit + 1], 3);
    }
  }
}

TEST_F(DriverTest, RunsOfBytesMoveInOrder) {
  const std::vector<uint8_t> bytes = {0x06, 0x00, 0xFF, 0x80, 0x01, 0x92};
  dlg->PutBytes(bytes.data(), static_cast<int16_t>(bytes.size()));
  EXPECT_EQ(calc.received, bytes);

  calc.to_send.assign(bytes.begin(), bytes.end());
  std::vector<uint8_t> got(bytes.size());
  dlg->GetBytes(got.data(), static_cast<int16_t>(got.size()));
  EXPECT_EQ(got, bytes);
}

TEST_F(DriverTest, AStateAlreadyPresentTakesNoPumpStep) {
  calc.delay = 0;
  dlg->Put82(0x3C);
  calc.to_send = {0xC3};
  EXPECT_EQ(dlg->Get82(), 0xC3);
  EXPECT_EQ(backend.pump_steps, 0);

  // Each read that does not find the awaited state is followed by exactly one pump step.
  calc.delay = 3;
  const long reads_before = calc.reads;
  dlg->Put82(0x3C);
  EXPECT_EQ(backend.pump_steps, (calc.reads - reads_before) - 16);
}

TEST_F(DriverTest, WithLinkingClearedNoPortIsTouched) {
  dlg->Linking = 0;
  calc.to_send = {0x12};
  dlg->Put82(0x55);
  EXPECT_EQ(dlg->Get82(), 0xFF);
  std::vector<uint8_t> buf(8, 0);
  dlg->GetBytes(buf.data(), 8);
  EXPECT_EQ(buf, std::vector<uint8_t>(8, 0xFF));
  EXPECT_TRUE(calc.outs.empty());
  EXPECT_EQ(calc.reads, 0);
  EXPECT_EQ(backend.pump_steps, 0);
}

TEST_F(DriverTest, StopInTheThirdByteOfGetBytesFillsTheRestWithFillerAndReturnsAtOnce) {
  calc.delay = 2;
  calc.to_send = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  size_t outs_at_stop = 0;
  long reads_at_stop = 0;
  backend.pump_hook = [&] {
    // Stop as the Stop button does it: release the wires, then clear Linking.
    if (calc.to_send.size() == 6 && calc.outs.size() >= 2 * 8 * 2 + 6 && dlg->Linking) {
      PortOut(dlg->lpt_out, 3);
      dlg->Linking = 0;
      outs_at_stop = calc.outs.size();
      reads_at_stop = calc.reads;
    }
  };
  std::vector<uint8_t> buf(8, 0);
  dlg->GetBytes(buf.data(), 8);
  EXPECT_EQ(buf, (std::vector<uint8_t>{0x11, 0x22, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_NE(outs_at_stop, 0u);
  // Giving up writes nothing, not even the release, and reads no further.
  EXPECT_EQ(calc.outs.size(), outs_at_stop);
  EXPECT_EQ(calc.reads, reads_at_stop);
}

TEST_F(DriverTest, StopInTheMiddleOfASentByteWritesNothingMore) {
  calc.delay = 2;
  size_t outs_at_stop = 0;
  backend.pump_hook = [&] {
    if (calc.outs.size() == 5 && dlg->Linking) {
      dlg->Linking = 0;
      outs_at_stop = calc.outs.size();
    }
  };
  const uint8_t bytes[] = {0xF0, 0x0F};
  dlg->PutBytes(bytes, 2);
  EXPECT_EQ(outs_at_stop, 5u);
  EXPECT_EQ(calc.outs.size(), 5u);
  EXPECT_TRUE(calc.received.empty());
}

TEST_F(DriverTest, NoPauseOrAnyPauseReceivesTheSameBytes) {
  for (const int16_t speed : {int16_t{-5}, int16_t{0}, int16_t{1}, int16_t{500}}) {
    dlg->iSpeed = speed;
    calc.to_send = {0x9D};
    EXPECT_EQ(dlg->Get82(), 0x9D) << "iSpeed " << speed;
  }
}

}  // namespace
}  // namespace lp
