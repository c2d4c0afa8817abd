/*
 * Feeds lists of command words to a screen manager whose services are fakes, and compares three
 * traces: the returned bool, the text of the queued screen operations and the log of calls that
 * reached the services. The first word of a list is the code, the next ones are its operands, and
 * some codes hand the words left over on as a further command. Later tests turn to the conditions
 * that disable an element whose press command cannot run, and to the wait made before screens are
 * popped. Service state has to be set before the command or push under test, since that is when it
 * is read.
 */
#include "game/states/frontend/front_end_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/game/states/frontend/command_fixture.h"

namespace {

using command_test::CommandBench;
using command_test::CommandTest;
using command_test::QueueText;
using command_test::FakeServices;
namespace gd = guest_data;

// Command words are unsigned, so an operand of -1 travels as all ones.
constexpr uint32_t kMinus1 = 0xFFFFFFFFu;
// File number for rows that only need to see an operand come through unchanged: {1, 77, 4} queues
// push:77:4.
constexpr uint32_t kF = 77;

// One row of a command table. The setup changes the fakes before the words run; the other fields
// are compared afterwards. An empty queue or log text is itself a check: nothing may have been
// queued or called.
struct Case {
  const char* what;
  std::vector<uint32_t> words;
  std::function<void(FakeServices&)> setup;
  bool result;
  std::string queue;
  std::string log;
};

// The returned bool does not tell whether a code was carried out: 7, 12, 17 and 19 act and still
// return false, the same answer as the unknown codes 24 and 28.
TEST_F(CommandTest, EachCodeActsAndAnswersAsItsRowSays) {
  // Serves only to look up file numbers for the expected texts. The rows run on benches of their
  // own, so the comparison relies on every bench giving a file the same number.
  const CommandBench names;
  const std::string slot0_confirm = std::to_string(names.services.File(gd::kScreenFileSlot0Confirm));
  const std::string slot1_confirm = std::to_string(names.services.File(gd::kScreenFileSlot1Confirm));
  const std::string saved = std::to_string(names.services.File(gd::kScreenFileSavedCheckpoint));
  const std::string after_exit = std::to_string(names.services.File(gd::kScreenFileAfterExit));
  auto none = [](FakeServices&) {};
  // Code 2 uses the language as an index into its operands: language 1 of {10, 11, 12} pushes 11,
  // while 2 of {10, 11} lies past the end and pushes nothing. Code 9 takes one word and runs the
  // remainder, so {9, 0, 1, 77, 7} ends as a push of 77 with argument 7. Codes 10 and 11 run their
  // remainder only when no confirmation is needed.
  const Case cases[] = {
      {"3 then 13: the base pops, the game exits the level", {3, 13}, none, true, "pop", "exit"},
      {"1: the base's push", {1, kF, 4}, none, true, "push:77:4", ""},
      {"2: the file of the options' language", {2, 10, 11, 12}, [](FakeServices& s) { s.options.language = 1; },
       true, "push:11:0", ""},
      {"2: no file for the language pushes nothing", {2, 10, 11}, [](FakeServices& s) { s.options.language = 2; },
       true, "", ""},
      {"2: a negative language pushes nothing", {2, 10}, [](FakeServices& s) { s.options.language = -1; }, true, "",
       ""},
      {"6: select the level", {6, 9}, none, true, "", "select:9"},
      {"7: a new run in slot 0", {7}, none, false, "", "new:0:empty"},
      {"7: a new run in slot 2, the record corrupt", {7, 2},
       [](FakeServices& s) { s.front_end.corrupt_on_load = 1; }, false, "", "new:2 state:1 message:2"},
      {"8: leave the game", {8}, none, true, "", "game-exit"},
      {"9: option byte 3 cleared, then the rest", {9, 0, 1, kF, 7}, none, true, "push:77:7", ""},
      {"10: slot 0 empty: the rest", {10, 1, kF, 0}, none, true, "push:77:0", "load:0"},
      {"10: slot 0 used: the confirmation", {10, 1, kF, 0},
       [](FakeServices& s) { command_test::UseRows(s.front_end.progress, 3); }, true, "push:" + slot0_confirm + ":-1",
       "load:0"},
      {"11: slot 1 used, header 21: the confirmation", {11, 1, kF, 0},
       [](FakeServices& s) {
         // Used rows alone do not decide for slot 1. With header 21 they bring the confirmation
         // and the remainder is dropped; the next row has the same rows used with header 22 and
         // goes straight on to push 77.
         command_test::UseRows(s.front_end.progress, 1);
         s.front_end.progress.header_word = 21;
       },
       true, "push:" + slot1_confirm + ":-1", "load:1"},
      {"11: slot 1 used, header 22: the rest", {11, 1, kF, 0},
       [](FakeServices& s) {
         command_test::UseRows(s.front_end.progress, 1);
         s.front_end.progress.header_word = 22;
       },
       true, "push:77:0", "load:1"},
      {"12: save and pop", {12}, none, false, "pop", "save-worker"},
      {"13", {13}, none, true, "", "exit"},
      {"14", {14}, none, true, "", "restart-level"},
      {"15", {15}, none, true, "", "restart-checkpoint"},
      {"16", {16}, none, true, "", "restart-run"},
      {"17: a checkpoint: push the file", {17, kF, 14}, [](FakeServices& s) { s.gameplay.checkpoint = true; }, false,
       "push:77:-1", ""},
      {"17: no checkpoint: the rest", {17, kF, 14}, none, false, "", "restart-level"},
      {"19: front end, saved checkpoint, no snapshot", {19, 6, 5},
       [](FakeServices& s) { s.front_end.checkpoint_level = 5; }, false, "push:" + saved + ":-1", "queue:6,5"},
      {"19: a world snapshot held", {19, 6, 5},
       [](FakeServices& s) {
         // The saved checkpoint matches level 5 here as in the row before, yet a held snapshot
         // takes precedence and the other screen is pushed. The level request is queued in both
         // cases.
         s.front_end.checkpoint_level = 5;
         s.gameplay.snapshot = true;
       },
       false, "push:" + after_exit + ":-1", "queue:6,5"},
      {"19: in play", {19, 6, 5},
       [](FakeServices& s) {
         s.front_end.checkpoint_level = 5;
         // State 2 is play, the one whose pops wait for gameplay in the last test. It too
         // overrides a matching checkpoint.
         s.top_state = 2;
       },
       false, "push:" + after_exit + ":-1", "queue:6,5"},
      {"19: no checkpoint for the level", {19, 6, 4}, [](FakeServices& s) { s.front_end.checkpoint_level = 5; },
       false, "push:" + after_exit + ":-1", "queue:6,4"},
      {"20: save into slot 0", {20}, none, true, "popall", "save:0"},
      {"21: the slot given", {21, 1}, none, true, "popall", "save:1"},
      {"22: continue from the slot", {22, 2}, none, true, "", "continue:2"},
      {"23: load and continue", {23, 1}, none, true, "", "load:1 run"},
      {"23: a corrupt record: back to the front end", {23},
       [](FakeServices& s) { s.front_end.corrupt_on_load = 1; }, true, "", "load:0 state:1 message:2"},
      {"25", {25}, none, true, "", "achievements-ui"},
      {"26", {26}, none, true, "", "device-selector"},
      {"27", {27}, none, true, "", "achievement-thread"},
      {"24 is no code", {24}, none, false, "", ""},
      {"28 is no code", {28}, none, false, "", ""},
      {"no gameplay state: a request does nothing", {13}, [](FakeServices& s) { s.has_gameplay = false; }, true, "",
       ""},
      {"no front-end state: nothing is saved", {20}, [](FakeServices& s) { s.has_front_end = false; }, true,
       "popall", ""},
  };
  // A new bench for each row keeps flags, queue and log of one command from reaching the next.
  for (const Case& c : cases) {
    CommandBench b;
    c.setup(b.services);
    EXPECT_EQ(b.manager.HandleCommand(c.words.data(), static_cast<int32_t>(c.words.size()), nullptr), c.result)
        << c.what;
    EXPECT_EQ(QueueText(b.manager), c.queue) << c.what;
    EXPECT_EQ(b.log.Text(), c.log) << c.what;
  }
}

TEST_F(CommandTest, OptionByteThreeFollowsTheValueWord) {
  for (uint32_t value : {0u, 1u, 5u}) {
    CommandBench b;
    // Starts from the opposite of the expected value, so a command that wrote nothing would fail
    // in each round.
    b.services.options.option_byte3 = value == 0 ? 1 : 0;
    const uint32_t words[] = {9, value};
    EXPECT_TRUE(b.manager.HandleCommand(words, 2, nullptr));
    // Any nonzero word is stored as 1: the value 5 must not end up in the byte as 5.
    EXPECT_EQ(b.services.options.option_byte3, value != 0 ? 1 : 0) << value;
    // The list ends after the value word, so there is no remainder to run and nothing may be
    // queued.
    EXPECT_EQ(b.manager.queued_count(), 0);
  }
}

// A slot word of -1 is replaced by the argument of the screen that issued the command: with
// argument 2, {21, -1} saves slot 2 and then pops every screen.
TEST_F(CommandTest, SaveSlotMinusOneIsTheIssuersArgument) {
  const uint32_t words[] = {21, kMinus1};
  {
    CommandBench b;
    // Declared after the bench and so destroyed before it, as it is given the address of the
    // bench's manager.
    Screen issuer(0, &b.manager, nullptr);
    issuer.set_argument(2);
    EXPECT_TRUE(b.manager.HandleCommand(words, 2, &issuer));
    EXPECT_EQ(b.log.Text(), "save:2");
    EXPECT_EQ(QueueText(b.manager), "popall");
  }
  // Without an issuer no slot is guessed: nothing is saved and the screens stay.
  CommandBench b;
  // The command still counts as handled although it did nothing, so the true result is no proof of
  // a save.
  EXPECT_TRUE(b.manager.HandleCommand(words, 2, nullptr));
  EXPECT_EQ(b.log.Text(), "");
  EXPECT_EQ(QueueText(b.manager), "");
}

// Code 1 has a side effect for this one file: pushing it also loads slot 0. The load belongs to
// the file number, not to the code, which the last part shows with file 77.
TEST_F(CommandTest, OpeningTheSlotZeroScreenLoadsSlotZero) {
  for (uint8_t corrupt : {0, 1}) {
    CommandBench b;
    b.services.front_end.corrupt_on_load = corrupt;
    const uint32_t slot0 = b.services.File(gd::kScreenFileSlot0);
    const uint32_t words[] = {1, slot0, 3};
    EXPECT_TRUE(b.manager.HandleCommand(words, 3, nullptr));
    const std::string push = "push:" + std::to_string(slot0) + ":3";
    // A corrupt record does not take back the push already queued; a pop is queued behind it, so
    // the order of the two matters. Unlike code 23 with a corrupt record, no state change is
    // logged.
    EXPECT_EQ(QueueText(b.manager), corrupt ? push + " pop" : push);
    EXPECT_EQ(b.log.Text(), corrupt ? "load:0 message:2" : "load:0");
  }
  CommandBench b;
  const uint32_t other[] = {1, kF, 3};
  b.manager.HandleCommand(other, 3, nullptr);
  EXPECT_EQ(b.log.Text(), "");
}

}  // namespace

namespace {

// Code 18 tries its steps in a fixed order and stops at the first that applies: first notice,
// second notice, new achievement, then the return level. Showing a notice also sets its B flag and
// starts a save, which is what keeps it from coming up again.
TEST_F(CommandTest, TheEndOfALevelTakesTheFirstStepThatApplies) {
  const CommandBench names;
  const std::string notice = std::to_string(names.services.File(gd::kScreenFileNotice));
  const std::string achievement = std::to_string(names.services.File(gd::kScreenFileAchievement));
  const std::string mode4 = std::to_string(names.services.File(gd::kScreenFileMode4));
  // Together with a clear B flag 1, these two values make the first notice due. Other rows start
  // from them and change one thing.
  auto first_notice = [](FakeServices& s) {
    s.gameplay.description_word = 4;
    s.front_end.progress.saved_slot = 0;
  };
  const Case cases[] = {
      {"the first notice", {18}, first_notice, true, "push:" + notice + ":0", "flag-b:1=1 save-worker"},
      {"the first notice already seen; the second due",
       {18},
       [&](FakeServices& s) {
         // B flag 1 marks the first notice as seen, so the check moves on to the second, which A
         // flag 1 makes due.
         first_notice(s);
         s.flag_b[1] = 1;
         s.flag_a[1] = 1;
       },
       true, "push:" + notice + ":1", "flag-b:2=1 save-worker"},
      {"a level of another kind; the second due by slot 0's flag", {18},
       [](FakeServices& s) {
         // Kind 3 rules out the first notice without its B flag being set. The second is due here
         // through A flag 0, so either A flag is enough.
         s.gameplay.description_word = 3;
         s.flag_a[0] = 1;
       },
       true, "push:" + notice + ":1", "flag-b:2=1 save-worker"},
      {"a saved slot other than 0 and no notice: the lowest new achievement", {18},
       [&](FakeServices& s) {
         // The helper has to run first, because it sets the saved slot to 0 and would undo the 1
         // written on the next line.
         first_notice(s);
         s.front_end.progress.saved_slot = 1;
         // Bits 2 and 4 are set; the lower one wins and its index becomes the argument of the
         // pushed screen. The earned mask 0x31 appears in the log in decimal, as baseline:49.
         s.gameplay.achievement_bits = 0b10100;
         s.earned_mask = 0x31;
       },
       true, "push:" + achievement + ":2", "achievement-thread baseline:49"},
      {"no return level: every screen goes", {18}, [](FakeServices&) {}, true, "popall", ""},
      {"back to the level the world was built from", {18},
       [](FakeServices& s) {
         // Return level and world level are equal, so the level is exited and no screen operation
         // is queued. The next row makes them differ, 6 against 7, and gets a pop of all screens
         // with no exit.
         s.front_end.return_level = 6;
         s.gameplay.world_level = 6;
       },
       true, "", "exit"},
      {"another return level", {18},
       [](FakeServices& s) {
         s.front_end.return_level = 6;
         s.gameplay.world_level = 7;
       },
       true, "popall", ""},
      {"the player in mode 4", {18},
       [](FakeServices& s) {
         // The same equal levels that led to an exit above; mode 4 alone turns the outcome into a
         // pushed screen.
         s.front_end.return_level = 6;
         s.gameplay.world_level = 6;
         s.gameplay.mode4 = true;
       },
       true, "push:" + mode4 + ":-1", ""},
  };
  for (const Case& c : cases) {
    CommandBench b;
    c.setup(b.services);
    EXPECT_EQ(b.manager.HandleCommand(c.words.data(), 1, nullptr), c.result) << c.what;
    EXPECT_EQ(QueueText(b.manager), c.queue) << c.what;
    EXPECT_EQ(b.log.Text(), c.log) << c.what;
  }
  // The achievement taken is cleared: the next end of level shows the next one.
  CommandBench b;
  // Only the bit shown is removed: 0b10100 loses bit 2 and becomes 0b10000, leaving bit 4 for the
  // following end of level.
  b.services.gameplay.achievement_bits = 0b10100;
  const uint32_t words[] = {18};
  b.manager.HandleCommand(words, 1, nullptr);
  EXPECT_EQ(b.services.gameplay.achievement_bits, 0b10000u);
}

// A list that matches no rule counts as available, as does an empty one, so a new code stays
// enabled until it is given a condition.
TEST_F(CommandTest, ElementsAreDisabledWhenTheirPressCommandCannotRun) {
  struct Condition {
    const char* what;
    std::vector<uint32_t> words;
    std::function<void(FakeServices&)> setup;
    bool available;
  };
  const CommandBench names;
  const uint32_t progress1 = names.services.File(gd::kScreenFileProgress1);
  const uint32_t progress2 = names.services.File(gd::kScreenFileProgress2);
  const uint32_t checkpoint = names.services.File(gd::kScreenFileCheckpoint);
  const uint32_t results = names.services.File(gd::kScreenFileResults);
  auto none = [](FakeServices&) {};
  auto used = [](FakeServices& s) { command_test::UseRows(s.front_end.progress, 2); };
  // The header row with 0x80000000 guards the comparison's type: read as signed it would be
  // negative and pass an upper limit that 23 already fails. In the last row the erased file looks
  // up as -1 and so equals the command's word; the checkpoint rule then applies, and with none
  // held the element is disabled.
  const Condition cases[] = {
      {"an empty press list", {}, none, true},
      {"19 6: the level available", {19, 6, 3}, [](FakeServices& s) { s.front_end.available_level = 3; }, true},
      {"19 6: the level locked", {19, 6, 3}, none, false},
      {"19 23 0: header 22", {19, 23, 0}, [](FakeServices& s) { s.front_end.progress.header_word = 22; }, true},
      {"19 23 0: header 23", {19, 23, 0}, [](FakeServices& s) { s.front_end.progress.header_word = 23; }, false},
      {"19 23 0: a header above the signed range", {19, 23, 0},
       [](FakeServices& s) { s.front_end.progress.header_word = 0x80000000u; }, false},
      {"19 23 1: used rows", {19, 23, 1}, used, true},
      {"19 23 1: none used", {19, 23, 1}, none, false},
      {"19 7 2: slot 2's flag B", {19, 7, 2}, [](FakeServices& s) { s.flag_b[2] = 1; }, true},
      {"19 7 2: clear", {19, 7, 2}, none, false},
      {"19 7 1 is no rule", {19, 7, 1}, none, true},
      {"11: slot 1's flag B", {11}, [](FakeServices& s) { s.flag_b[1] = 1; }, true},
      {"11: clear", {11}, none, false},
      {"1 progress 1: used rows", {1, progress1, 0}, used, true},
      {"1 progress 2: none used", {1, progress2, 0}, none, false},
      {"1 checkpoint: held", {1, checkpoint, 0}, [](FakeServices& s) { s.gameplay.checkpoint = true; }, true},
      {"1 checkpoint: none", {1, checkpoint, 0}, none, false},
      {"15: none", {15}, none, false},
      {"15 without a gameplay state", {15}, [](FakeServices& s) { s.has_gameplay = false; }, false},
      {"1 results: saved slot 1", {1, results, 0}, [](FakeServices& s) { s.front_end.progress.saved_slot = 1; }, true},
      {"1 results: saved slot 2", {1, results, 0}, [](FakeServices& s) { s.front_end.progress.saved_slot = 2; },
       false},
      {"1 of another file", {1, 9, 0}, none, true},
      {"a file not in the archive matches -1", {1, 0xFFFFFFFFu, 0},
       [](FakeServices& s) { s.files.erase(gd::kScreenFileCheckpoint); }, false},
  };
  for (const Condition& c : cases) {
    CommandBench b;
    // Has to come before the push, since loading the screen is what evaluates the condition and
    // sets the disabled state.
    c.setup(b.services);
    screen_files::Element e = screen_files::Leaf(0, "button");
    e.commands[0] = c.words;
    // With no checkpoint held, 15 is unavailable, so a row expected to be enabled would fail if
    // this second list were consulted.
    e.commands[1] = {15};  // only the press list counts
    const bool pushed = b.manager.PushScreenFromStream(StreamOf(e), 0);
    ASSERT_TRUE(pushed) << c.what;
    // The same answer is checked twice, as the state left on the loaded element and as the
    // manager's direct reply, so the two paths cannot drift apart.
    EXPECT_EQ(b.manager.GetTopScreen()->disabled(), !c.available) << c.what;
    EXPECT_EQ(b.manager.IsCommandAvailable(c.words.data(), static_cast<int32_t>(c.words.size())), c.available)
        << c.what;
  }
}

// The disabled state is worked out at load and kept. Once a checkpoint appears, the element
// follows only when the screens are reapplied.
TEST_F(CommandTest, ReapplyingScreensRunsTheConditionsAgain) {
  CommandBench b;
  screen_files::Element e = screen_files::Leaf(0, "menu");
  e.has_children = true;
  e.children = {screen_files::Leaf(0, "resume")};
  e.children[0].commands[0] = {15};
  ASSERT_TRUE(b.manager.PushScreenFromStream(StreamOf(e), 0));
  // This pointer is used again after the reapply, so the test depends on elements being updated in
  // place and not rebuilt.
  Screen* resume = b.manager.FindInTopScreen("resume");
  EXPECT_TRUE(resume->disabled());
  b.services.gameplay.checkpoint = true;
  b.manager.ReapplyScreens();
  EXPECT_FALSE(resume->disabled());
}

// Popping while a state may still be drawing the screens must first wait for that state: 2 waits
// for gameplay, 1 for the front end, and 0 needs no wait.
TEST_F(CommandTest, PoppingWaitsForTheStateThatMayDrawTheScreens) {
  for (int32_t state : {0, 1, 2}) {
    CommandBench b;
    b.services.top_state = state;
    ASSERT_TRUE(b.manager.PushScreenFromStream(StreamOf(screen_files::Leaf(0, "a")), 0));
    b.manager.Pop();
    const char* expected = state == 2 ? "gameplay-wait" : state == 1 ? "front-end-wait" : "";
    EXPECT_EQ(b.log.Text(), expected) << state;
    // The pop above emptied the stack, and popping everything waits only when there is a screen to
    // remove, so another one is pushed.
    ASSERT_TRUE(b.manager.PushScreenFromStream(StreamOf(screen_files::Leaf(0, "b")), 0));
    b.log.Clear();
    b.manager.PopAll();
    EXPECT_EQ(b.log.Text(), expected) << state;
    b.log.Clear();
    // With no screens left neither call may wait, whatever the top state is.
    b.manager.PopAll();
    b.manager.Pop();
    EXPECT_EQ(b.log.Text(), "") << state;
  }
}

}  // namespace
