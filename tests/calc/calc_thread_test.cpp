// The calculator on its own thread: it serves the PC and runs posted jobs between exchanges.

#include <gtest/gtest.h>

#include "calc/calc_thread.h"
#include "pc_script.h"

namespace lp {
namespace {

using test::PcScript;
using namespace std::chrono_literals;

TEST(CalcThreadTest, ServesThePcAndRunsPostedSendsBetweenExchanges) {
  const CalcModel ti85 = *CalcModel::Of(85);
  const std::vector<uint8_t> header = {0x0A, 0x00, 0x00, 0x01, 'X'};
  const std::vector<uint8_t> data = {0x08, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
  MemoryCable cable;
  VirtualCalculator calc(ti85, cable.End(CableEnd::kCalc));
  CalcThread thread(calc);
  thread.Start();
  PcScript pc(cable.End(CableEnd::kPc));

  // The PC sends X; the thread serves it.
  pc.PutPacket(0x05, VAR, header);
  pc.Get(8);
  pc.PutBare(0x05, ACK);
  pc.PutPacket(0x05, DATA, data);
  pc.Get(4);
  pc.PutBare(0x05, EOT);
  EXPECT_EQ(pc.Get(4), (std::vector<uint8_t>{0x85, ACK, 0, 0}));

  // The user sends it back from the calculator: the job runs on the calculator's thread.
  auto sent = thread.Post([](VirtualCalculator& c) { return c.SendVariable("X"); });
  const auto var = pc.GetPacket();
  EXPECT_EQ(var.data, header);
  pc.PutBare(0x05, ACK);
  pc.PutBare(0x05, CTS);
  pc.Get(4);
  EXPECT_EQ(pc.GetPacket().data, data);
  pc.PutBare(0x05, ACK);
  EXPECT_EQ(pc.Get(4), (std::vector<uint8_t>{0x85, EOT, 0, 0}));
  pc.PutBare(0x05, ACK);
  const Outcome o = sent.get();
  EXPECT_TRUE(o.ok) << o.error;

  size_t in_memory = 0;
  thread.Post([&](VirtualCalculator& c) {
          in_memory = c.memory().size();
          return Outcome::Ok();
        }).get();
  EXPECT_EQ(in_memory, 1u);
  thread.Stop();
  EXPECT_FALSE(thread.running());
  EXPECT_TRUE(calc.transcript().Find(TranscriptEntry::Kind::kFinding).empty());
}

TEST(CalcThreadTest, StopsWhileWaitingAndFailsJobsLeftOver) {
  MemoryCable cable;
  VirtualCalculator calc(*CalcModel::Of(83), cable.End(CableEnd::kCalc));
  auto thread = std::make_unique<CalcThread>(calc);
  thread->Start();
  thread->Stop();
  // A job posted to a stopped thread is failed when the thread goes away.
  auto late = thread->Post([](VirtualCalculator&) { return Outcome::Ok(); });
  thread.reset();
  EXPECT_FALSE(late.get().ok);
}

}  // namespace
}  // namespace lp
