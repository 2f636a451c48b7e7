// The keyboard of the main dialog: Alt letters, Enter, Escape, and keys during a transfer.

#include <gmock/gmock.h>

#include "platform/dialog_keys.h"
#include "platform/message_box.h"
#include "ui_fixture.h"

namespace lp::test {
namespace {

class UiKeysTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Touch("PRGM.82P");
    Start();
  }
};

TEST_F(UiKeysTest, AltLettersPressButtonsAndFollowLabels) {
  ui.Focus(*dlg, ID_DIRLIST);
  ui.Alt(*dlg, 'n');  // " File&name:" moves to the edit after it
  EXPECT_EQ(ui.Focused(), &Ctl(ID_FILENAME));

  ui.Alt(*dlg, 'S');  // Stop is off: Send is the only enabled S, so it is pressed
  EXPECT_EQ(dlg->MulSending, 1);
}

TEST_F(UiKeysTest, TwoEnabledButtonsWithOneLetterTakeTheFocusInTurn) {
  EnableWindow(GetDlgItem(dlg->HWindow, ID_STOP), true);
  ui.Alt(*dlg, 's');
  EXPECT_EQ(ui.Focused(), &Ctl(ID_SEND));
  ui.Alt(*dlg, 's');
  EXPECT_EQ(ui.Focused(), &Ctl(ID_STOP));
  ui.Alt(*dlg, 's');
  EXPECT_EQ(ui.Focused(), &Ctl(ID_SEND));
  EXPECT_EQ(dlg->MulSending, 0);  // nothing pressed
  // Enter on a focused button presses it.
  ui.Key(*dlg, DialogKey::kEnter);
  EXPECT_EQ(dlg->MulSending, 1);
}

TEST_F(UiKeysTest, AltEIsCommandOneAndEscapeCommandTwo) {
  ui.Type(*dlg, ID_FILENAME, "a.82p");
  ui.Alt(*dlg, 'e');
  EXPECT_TRUE(dlg->IsDestroyed());
  EXPECT_EQ(std::string(file_path), Lower(work + "/a.82p"));
}

TEST_F(UiKeysTest, EscapeClosesAtOnce) {
  ui.Type(*dlg, ID_FILENAME, "a.82p");
  ui.Key(*dlg, DialogKey::kEscape);
  EXPECT_TRUE(dlg->IsDestroyed());
  EXPECT_STREQ(file_path, "*.8??");  // CanClose did not run
}

TEST_F(UiKeysTest, DuringATransferKeysDoNotReachTheCommands) {
  bool fired = false;
  ui.pump_hook = [&] {
    if (fired) return;
    fired = true;
    ui.Type(*dlg, ID_FILENAME, "a.82p");  // typing enables command 1 ...
    EXPECT_TRUE(Ctl(IDOK).enabled);
    ui.Key(*dlg, DialogKey::kEnter);  // ... but neither Enter nor Alt+E reaches it
    ui.Alt(*dlg, 'e');
    EXPECT_FALSE(dlg->IsDestroyed());
    ui.Alt(*dlg, 's');  // Send is off, so S presses Stop
  };
  ASSERT_TRUE(ui.PickText(*dlg, ID_FILELIST, "PRGM.82P", true));
  EXPECT_TRUE(fired);
  EXPECT_FALSE(dlg->IsDestroyed());
  EXPECT_EQ(dlg->Linking, 0);
  EXPECT_STREQ(file_path, "*.8??");
}

class UiCloseDuringTransferTest : public UiKeysTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UiCloseDuringTransferTest, StopsTheTransferAndClosesOnceItUnwound) {
  const bool escape = GetParam();
  bool fired = false, destroyed_inside = true;
  ui.pump_hook = [&] {
    if (fired) return;
    fired = true;
    if (escape) ui.Key(*dlg, DialogKey::kEscape);
    else ui.CloseRequest(*dlg);
    destroyed_inside = dlg->IsDestroyed();
    EXPECT_EQ(dlg->Linking, 0);  // stopped as Stop does
  };
  port.outs.clear();
  ASSERT_TRUE(ui.PickText(*dlg, ID_FILELIST, "PRGM.82P", true));
  EXPECT_FALSE(destroyed_inside);
  EXPECT_TRUE(dlg->IsDestroyed());
  EXPECT_EQ(port.outs.back(), (std::pair<uint16_t, uint8_t>(0x378, 3)));
}

INSTANTIATE_TEST_SUITE_P(Ways, UiCloseDuringTransferTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Escape" : "CloseRequest"; });

}  // namespace
}  // namespace lp::test
