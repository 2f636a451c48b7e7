// What the virtual calculator does beyond the plain exchanges: turning a variable down while the PC
// sends, backups in four sections on the TI-86, the TI-85's EOT after a backup, and DATA sent with a
// wrong checksum on purpose.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <iterator>

#include "calc/calculator.h"
#include "calc/cli.h"
#include "calc/var_files.h"
#include "pc_script.h"
#include "varfile/format.h"

namespace lp {
namespace {

using test::PcScript;
using Kind = TranscriptEntry::Kind;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

const CalcModel kTi83 = *CalcModel::Of(83);

// TI-83 reals A, B and C.
Bytes Header83(char name) { return {0x09, 0x00, 0x00, static_cast<uint8_t>(name), 0, 0, 0, 0, 0, 0, 0}; }
Bytes Real(uint8_t digit) { return {0x00, 0x80, digit, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}; }

// Backup headers: the lengths of the memory sections at bytes 0-1, 3-4, 5-6 and 7-8, type 0x1D.
Bytes BackupHeader(uint8_t s1, uint8_t s2, uint8_t s3, uint8_t s4) { return {s1, 0, 0x1D, s2, 0, s3, 0, s4, 0}; }
Bytes Section(uint8_t size, uint8_t first) {
  Bytes b(size);
  for (uint8_t k = 0; k < size; ++k) b[k] = static_cast<uint8_t>(first + k);
  return b;
}

CalcOptions Short(bool strict = true) {
  CalcOptions o;
  o.timeout = 300ms;
  o.screen_ack_wait = 200ms;
  o.strict = strict;
  return o;
}

// The PC sends one ordinary variable the calculator takes: VAR, its ACK and CTS, the ACK, DATA, its ACK.
void SendAccepted(PcScript& pc, const CalcModel& m, const Bytes& header, const Bytes& data) {
  pc.PutPacket(m.from_pc, VAR, header);
  EXPECT_EQ(pc.Get(8), (Bytes{m.machine, ACK, 0, 0, m.machine, CTS, 0, 0}));
  pc.PutBare(m.from_pc, ACK);
  pc.PutPacket(m.from_pc, DATA, data);
  EXPECT_EQ(pc.Get(4), (Bytes{m.machine, ACK, 0, 0}));
}

void EndGroup(PcScript& pc, const CalcModel& m) {
  pc.PutBare(m.from_pc, EOT);
  EXPECT_EQ(pc.Get(4), (Bytes{m.machine, ACK, 0, 0}));
}

std::vector<std::string> Names(const VirtualCalculator& calc) {
  std::vector<std::string> names;
  for (const auto& v : calc.memory()) names.push_back(DisplayName(calc.model(), v));
  return names;
}

// ---- Refusals

struct RefusalCase {
  const char* name;
  uint8_t code;
  bool once;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CalcRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The PC sends A, B, C; the calculator turns B down. Skip and memory: C follows in the same group.
// Exit: the exchange ends at the PC's ACK, and C comes in an exchange of its own. Then the PC sends
// B again: refused again, unless the refusal counted once.
TEST_P(CalcRefusalTest, SendsTheRefusalAndGoesOnAsItsCodeSays) {
  const RefusalCase& c = GetParam();
  CalcOptions options = Short();
  options.refuse = {{"B", c.code, c.once}};
  MemoryCable cable;
  VirtualCalculator calc(kTi83, cable.End(CableEnd::kCalc), options);
  const bool exit = c.code == kRefusalExit;
  const Bytes refusal = {0x83, SKIP, 1, 0, c.code, c.code, 0};
  PcScript pc(cable.End(CableEnd::kPc), 10s);

  auto served = std::async(std::launch::async, [&] { return calc.ServeOne(5s); });
  SendAccepted(pc, kTi83, Header83('A'), Real(1));
  pc.PutPacket(0x03, VAR, Header83('B'));
  EXPECT_EQ(pc.Get(4), (Bytes{0x83, ACK, 0, 0}));
  EXPECT_EQ(pc.Get(7), refusal);
  pc.PutBare(0x03, ACK);
  if (exit) {
    const Outcome o = served.get();
    EXPECT_TRUE(o.ok) << o.error;
    served = std::async(std::launch::async, [&] { return calc.ServeOne(5s); });
  }
  SendAccepted(pc, kTi83, Header83('C'), Real(3));
  EndGroup(pc, kTi83);
  Outcome o = served.get();
  EXPECT_TRUE(o.ok) << o.error;
  EXPECT_EQ(Names(calc), (std::vector<std::string>{"A", "C"}));

  // B once more, alone.
  served = std::async(std::launch::async, [&] { return calc.ServeOne(5s); });
  if (c.once) {
    SendAccepted(pc, kTi83, Header83('B'), Real(2));
    EndGroup(pc, kTi83);
  } else {
    pc.PutPacket(0x03, VAR, Header83('B'));
    EXPECT_EQ(pc.Get(4), (Bytes{0x83, ACK, 0, 0}));
    EXPECT_EQ(pc.Get(7), refusal);
    pc.PutBare(0x03, ACK);
    if (!exit) EndGroup(pc, kTi83);
  }
  o = served.get();
  EXPECT_TRUE(o.ok) << o.error;
  EXPECT_TRUE(pc.alive());
  EXPECT_EQ(calc.memory().size(), c.once ? 3u : 2u);
  EXPECT_EQ(calc.transcript().Find(Kind::kEvent, "refused 'B' (" + RefusalName(c.code) + ")").size(),
            c.once ? 1u : 2u);
  EXPECT_TRUE(calc.transcript().Find(Kind::kFinding).empty());
}

INSTANTIATE_TEST_SUITE_P(Codes, CalcRefusalTest,
                         ::testing::Values(RefusalCase{"Skip", kRefusalSkip, false},
                                           RefusalCase{"Memory", kRefusalMemory, false},
                                           RefusalCase{"Exit", kRefusalExit, false},
                                           RefusalCase{"SkipOnce", kRefusalSkip, true},
                                           RefusalCase{"ExitOnce", kRefusalExit, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The PC's answer to a refusal is checked like every other packet.
struct RefusalFault {
  const char* name;
  std::function<void(PcScript&)> answer;
  Kind kind;
  const char* text;
};

void PrintTo(const RefusalFault& c, std::ostream* os) { *os << c.name; }

class CalcRefusalFaultTest : public ::testing::TestWithParam<RefusalFault> {};

TEST_P(CalcRefusalFaultTest, EndsWithItsReport) {
  CalcOptions options = Short();
  options.refuse = {{"A", kRefusalSkip, false}};
  MemoryCable cable;
  VirtualCalculator calc(kTi83, cable.End(CableEnd::kCalc), options);
  auto served = std::async(std::launch::async, [&] { return calc.ServeOne(5s); });
  {
    PcScript pc(cable.End(CableEnd::kPc), 10s);
    pc.PutPacket(0x03, VAR, Header83('A'));
    pc.Get(11);
    GetParam().answer(pc);
  }
  const Outcome o = served.get();
  EXPECT_FALSE(o.ok);
  const auto found = calc.transcript().Find(GetParam().kind, GetParam().text);
  ASSERT_EQ(found.size(), 1u) << "no entry with '" << GetParam().text << "'; the outcome: " << o.error;
  EXPECT_EQ(o.error, found[0].text);
  EXPECT_TRUE(calc.memory().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalcRefusalFaultTest,
    ::testing::Values(
        RefusalFault{"AckWithLength", [](PcScript& pc) { pc.PutBare(0x03, ACK, 1, 0); }, Kind::kFinding,
                     "length 1 in the PC's ACK after the refusal of 'A', expected 0"},
        RefusalFault{"AckWithWrongMachineByte", [](PcScript& pc) { pc.PutBare(0x06, ACK); }, Kind::kFinding,
                     "machine byte 0x06 in the PC's ACK after the refusal of 'A'"},
        RefusalFault{"DataAsIfAccepted", [](PcScript& pc) { pc.PutPacket(0x03, DATA, Real(1)); }, Kind::kFinding,
                     "DATA instead of the PC's ACK after the refusal of 'A'"},
        RefusalFault{"Silence", [](PcScript&) {}, Kind::kTimeout,
                     "timed out waiting for the PC's ACK after the refusal of 'A' (no answer)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Backups by model: the TI-86 sends and takes a fourth section when the third is not empty;
// the TI-85's header bytes 5-8 are no section lengths, so it always has three.

struct BackupCase {
  const char* name;
  int model;
  Bytes header;
  std::vector<Bytes> blocks;
};

void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.name; }

const BackupCase kBackups[] = {
    {"Ti86FourSections", 86, BackupHeader(4, 3, 2, 5), {Section(4, 0x10), Section(3, 0x20), Section(2, 0x30), Section(5, 0x40)}},
    {"Ti86EmptyThirdSection", 86, BackupHeader(4, 3, 0, 5), {Section(4, 0x10), Section(3, 0x20), Section(5, 0x40)}},
    {"Ti85", 85, BackupHeader(4, 3, 0, 5), {Section(4, 0x10), Section(3, 0x20), Section(5, 0x40)}},
};

class CalcBackupTest : public ::testing::TestWithParam<BackupCase> {
 protected:
  CalcModel model_ = *CalcModel::Of(GetParam().model);
  MemoryCable cable_;
};

TEST_P(CalcBackupTest, SendsEverySection) {
  VirtualCalculator calc(model_, cable_.End(CableEnd::kCalc), Short());
  calc.Store({GetParam().header, GetParam().blocks});
  auto sent = std::async(std::launch::async, [&] { return calc.SendBackup(); });
  PcScript pc(cable_.End(CableEnd::kPc), 10s);
  EXPECT_EQ(pc.GetPacket().data, GetParam().header);
  pc.PutBare(model_.from_pc, ACK);
  pc.PutBare(model_.from_pc, CTS);
  pc.Get(4);
  for (const Bytes& block : GetParam().blocks) {
    const auto data = pc.GetPacket();
    EXPECT_EQ(data.command, DATA);
    EXPECT_EQ(data.data, block);
    pc.PutBare(model_.from_pc, ACK);
  }
  const Outcome o = sent.get();
  EXPECT_TRUE(o.ok) << o.error;
  EXPECT_TRUE(pc.alive());
}

TEST_P(CalcBackupTest, TakesEverySectionAndSavesThem) {
  VirtualCalculator calc(model_, cable_.End(CableEnd::kCalc), Short());
  auto served = std::async(std::launch::async, [&] { return calc.ServeOne(5s); });
  {
    PcScript pc(cable_.End(CableEnd::kPc), 10s);
    pc.PutPacket(model_.from_pc, VAR, GetParam().header);
    EXPECT_EQ(pc.Get(8), (Bytes{model_.machine, ACK, 0, 0, model_.machine, CTS, 0, 0}));
    pc.PutBare(model_.from_pc, ACK);
    for (const Bytes& block : GetParam().blocks) {
      pc.PutPacket(model_.from_pc, DATA, block);
      EXPECT_EQ(pc.Get(4), (Bytes{model_.machine, ACK, 0, 0}));
    }
    if (model_.number == 85) pc.PutBare(model_.from_pc, EOT);
  }
  const Outcome o = served.get();
  ASSERT_TRUE(o.ok) << o.error;
  ASSERT_NE(calc.Backup(), nullptr);
  EXPECT_EQ(calc.Backup()->blocks, GetParam().blocks);

  // Saved and loaded again, every section stays.
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("calc_backup_" + std::string(GetParam().name));
  std::filesystem::create_directories(dir);
  std::string path, error;
  ASSERT_TRUE(SaveVariableFile(model_, *calc.Backup(), dir.string(), path, error)) << error;
  std::vector<Variable> loaded;
  ASSERT_TRUE(LoadVariableFile(model_, path, loaded, error)) << error;
  std::filesystem::remove_all(dir);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].header, GetParam().header);
  EXPECT_EQ(loaded[0].blocks, GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(Models, CalcBackupTest, ::testing::ValuesIn(kBackups),
                         [](const auto& info) { return std::string(info.param.name); });

// A backup whose blocks are not what its header calls for is not sent at all.
TEST(CalcBackupSendTest, RefusesToSendABackupMissingASection) {
  MemoryCable cable;
  VirtualCalculator calc(*CalcModel::Of(86), cable.End(CableEnd::kCalc), Short());
  calc.Store({BackupHeader(4, 3, 2, 5), {Section(4, 0x10), Section(3, 0x20), Section(5, 0x40)}});
  const Outcome o = calc.SendBackup();
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, "'backup' holds 3 data blocks; its header calls for 4");
  EXPECT_TRUE(calc.transcript().Find(Kind::kPacket).empty());
}

// ---- The TI-85's EOT after a backup

struct EotCase {
  const char* name;
  bool pc_sends_eot;
  bool strict;
  bool ok;
};

void PrintTo(const EotCase& c, std::ostream* os) { *os << c.name; }

class CalcTi85BackupEotTest : public ::testing::TestWithParam<EotCase> {};

TEST_P(CalcTi85BackupEotTest, WaitsForTheEotAndAnswersNothing) {
  const CalcModel ti85 = *CalcModel::Of(85);
  const BackupCase& backup = kBackups[2];
  MemoryCable cable;
  VirtualCalculator calc(ti85, cable.End(CableEnd::kCalc), Short(GetParam().strict));
  auto served = std::async(std::launch::async, [&] { return calc.ServeOne(5s); });
  {
    PcScript pc(cable.End(CableEnd::kPc), 10s);
    pc.PutPacket(0x05, VAR, backup.header);
    pc.Get(8);
    pc.PutBare(0x05, ACK);
    for (const Bytes& block : backup.blocks) {
      pc.PutPacket(0x05, DATA, block);
      pc.Get(4);
    }
    if (GetParam().pc_sends_eot) pc.PutBare(0x05, EOT);
  }
  const Outcome o = served.get();
  EXPECT_EQ(o.ok, GetParam().ok) << o.error;
  EXPECT_NE(calc.Backup(), nullptr);  // stored before the EOT is due
  const auto missing = calc.transcript().Find(Kind::kFinding, "no EOT from the PC after the backup");
  EXPECT_EQ(missing.size(), GetParam().pc_sends_eot ? 0u : 1u);
  EXPECT_EQ(calc.transcript().Find(Kind::kFinding).size(), missing.size());

  // The last packet is the PC's: the calculator sent nothing after the last DATA's ACK.
  const auto packets = calc.transcript().Find(Kind::kPacket);
  ASSERT_FALSE(packets.empty());
  if (GetParam().pc_sends_eot) {
    EXPECT_EQ(packets.back().dir, TranscriptEntry::Dir::kFromPc);
    EXPECT_EQ(packets.back().command, EOT);
    EXPECT_EQ(calc.transcript().Find(Kind::kEvent, "the PC closed the backup with EOT").size(), 1u);
  } else {
    EXPECT_EQ(packets.back().dir, TranscriptEntry::Dir::kToPc);
    EXPECT_EQ(packets.back().command, ACK);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CalcTi85BackupEotTest,
                         ::testing::Values(EotCase{"WithEot", true, true, true},
                                           EotCase{"WithoutEotStrict", false, true, false},
                                           EotCase{"WithoutEotLenient", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- DATA with a wrong checksum

struct CorruptCase {
  const char* name;
  Corruption corrupt;
  bool backup;          // send the TI-86 four-section backup, else the TI-86 real 'A'
  std::vector<bool> wrong;  // per DATA packet, whether its checksum arrives wrong
};

void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CalcCorruptTest : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CalcCorruptTest, SendsTheChecksumWrongAndTheDataAsItIs) {
  const CalcModel ti86 = *CalcModel::Of(86);
  const Variable a = {{0x0A, 0x00, 0x00, 0x01, 'A'}, {Section(10, 0x01)}};
  const Variable backup = {kBackups[0].header, kBackups[0].blocks};
  const Variable& v = GetParam().backup ? backup : a;
  CalcOptions options = Short();
  options.corrupt = {GetParam().corrupt};
  MemoryCable cable;
  VirtualCalculator calc(ti86, cable.End(CableEnd::kCalc), options);
  calc.Store(v);
  auto sent = std::async(std::launch::async, [&] { return GetParam().backup ? calc.SendBackup() : calc.SendVariable("A"); });
  PcScript pc(cable.End(CableEnd::kPc), 10s);
  EXPECT_TRUE(pc.GetPacket().sum_ok);  // VAR
  pc.PutBare(0x06, ACK);
  pc.PutBare(0x06, CTS);
  pc.Get(4);
  ASSERT_EQ(v.blocks.size(), GetParam().wrong.size());
  for (size_t k = 0; k < v.blocks.size(); ++k) {
    const auto head = pc.Get(4);
    const auto data = pc.Get(v.blocks[k].size());
    const auto sum = pc.Get(2);
    EXPECT_EQ(data, v.blocks[k]) << "DATA " << k + 1;
    const uint16_t right = Checksum(v.blocks[k].data(), v.blocks[k].size());
    EXPECT_EQ(sum[0] | sum[1] << 8, GetParam().wrong[k] ? (right + 1) & 0xFFFF : right) << "DATA " << k + 1;
    pc.PutBare(0x06, ACK);
  }
  if (!GetParam().backup) {
    EXPECT_EQ(pc.Get(4), (Bytes{0x86, EOT, 0, 0}));
    pc.PutBare(0x06, ACK);
  }
  const Outcome o = sent.get();
  EXPECT_TRUE(o.ok) << o.error;

  size_t marked = 0;
  for (const auto& e : calc.transcript().Find(Kind::kPacket, "checksum sent wrong on purpose")) {
    EXPECT_EQ(e.command, DATA);
    EXPECT_EQ(e.sum, TranscriptEntry::Sum::kWrong);
    ++marked;
  }
  EXPECT_EQ(marked, size_t(std::count(GetParam().wrong.begin(), GetParam().wrong.end(), true)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalcCorruptTest,
    ::testing::Values(CorruptCase{"EveryDataOfA", {"A", 0}, false, {true}},
                      CorruptCase{"OtherVariable", {"B", 0}, false, {false}},
                      CorruptCase{"SecondSectionOfBackup", {"backup", 2}, true, {false, true, false, false}},
                      CorruptCase{"EverySectionOfBackup", {"backup", 0}, true, {true, true, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The command line's words for them

TEST(CalcCliTest, ParsesRefusalsAndCorruptions) {
  const char* argv[] = {"linkpad-calc", "--refuse", "A:skip",   "--refuse", "My:Var:exit", "--refuse",
                        "backup:memory", "--corrupt", "B",      "--corrupt", "backup:3"};
  CliOptions o;
  std::string error;
  ASSERT_TRUE(ParseCli(static_cast<int>(std::size(argv)), argv, o, error)) << error;
  ASSERT_EQ(o.refuse.size(), 3u);
  EXPECT_EQ(o.refuse[0].name, "A");
  EXPECT_EQ(o.refuse[0].code, kRefusalSkip);
  EXPECT_EQ(o.refuse[1].name, "My:Var");
  EXPECT_EQ(o.refuse[1].code, kRefusalExit);
  EXPECT_EQ(o.refuse[2].name, "backup");
  EXPECT_EQ(o.refuse[2].code, kRefusalMemory);
  ASSERT_EQ(o.corrupt.size(), 2u);
  EXPECT_EQ(o.corrupt[0].name, "B");
  EXPECT_EQ(o.corrupt[0].block, 0);
  EXPECT_EQ(o.corrupt[1].name, "backup");
  EXPECT_EQ(o.corrupt[1].block, 3);

  for (const char* bad : {"A", "A:later", ":skip"}) {
    const char* args[] = {"linkpad-calc", "--refuse", bad};
    EXPECT_FALSE(ParseCli(3, args, o, error)) << bad;
    EXPECT_NE(error.find("give NAME:skip"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace lp
