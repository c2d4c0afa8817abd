// The AI controllers' table file and the choices the controller makes from it.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "game/character/ai_answers.h"
#include "game/character/ai_controller.h"
#include "game/character/ai_table.h"
#include "game/character/special_ai_controller.h"
#include "game/data/data_fault_control.h"
#include "game/data/memory_stream.h"
#include "game/framework/game_rand.h"
#include "tests/game/character/decision_fixture.h"

namespace character_test {
namespace {

using character_files::AiRow;
using character_files::AiTableBytes;

// Builds a table the way the game gets one, by writing the rows out as file bytes and passing them
// through ReadAiTable. A failed read marks the test as failed but still returns the table.
AiTable TableOf(const std::vector<AiRow>& rows) {
  const archive_builder::Bytes bytes = AiTableBytes(rows);
  MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
  AiTable table;
  EXPECT_TRUE(ReadAiTable(stream, &table));
  return table;
}

TEST(AiTableTest, RowsAreReadByColumnWithTheDelayInSteps) {
  AiRow a{};
  AiRow b{};
  // Each cell gets a value of its own, positive in the first row and negative in the second, so a
  // swapped row or column shows up. Column 15 of the first row must read 25, and column 3 of the
  // second -23.
  for (int k = 0; k < kAiColumnCount; ++k) {
    a[k] = 10 + k;
    b[k] = -(20 + k);
  }
  a[kAiDelayColumn] = 1000;
  b[kAiDelayColumn] = 499;  // 29.94 steps, truncated
  // Delays whose product with 60 leaves 32 bits, and negative ones (truncated toward zero).
  const struct {
    // 35791395 * 60 is 2147483700, just 53 above the largest 32-bit value, so the product needs a
    // wider type before it is divided by 1000. For -499 the result is -29.94, which must become
    // -29 and not -30.
    int32_t ms, steps;
  } kDelays[] = {{35791395, 2147483}, {INT32_MAX, 128849018}, {INT32_MIN, -128849018}, {-499, -29}};
  std::vector<AiRow> rows = {a, b};
  for (const auto& d : kDelays) {
    AiRow row{};
    row[kAiDelayColumn] = d.ms;
    rows.push_back(row);
  }
  const AiTable table = TableOf(rows);
  ASSERT_EQ(table.rowCount, 6);
  EXPECT_EQ(table.columns[kAiDelayColumn][0], 60);
  EXPECT_EQ(table.columns[kAiDelayColumn][1], 29);
  // The delay rows follow the two rows a and b, hence the offset of 2. Columns are indexed first
  // and rows second.
  for (size_t i = 0; i < std::size(kDelays); ++i)
    EXPECT_EQ(table.columns[kAiDelayColumn][2 + i], kDelays[i].steps) << kDelays[i].ms << " ms";
  EXPECT_EQ(table.columns[0][0], 10);
  EXPECT_EQ(table.columns[15][0], 25);
  EXPECT_EQ(table.columns[3][1], -23);
}

TEST(AiTableTest, AShortFileIsADataFaultNamingItAndLeavesNoRows) {
  // The handler and the fault count are shared by the whole program, so both are put back at the
  // end of the test to keep later tests unaffected.
  data_fault_control::SetQuitHandler([] {});
  struct Case {
    const char* what;
    archive_builder::Bytes bytes;
    const char* fault;
  };
  archive_builder::Bytes two_rows_one_held = AiTableBytes({AiRow{}, AiRow{}});
  // Dropping one byte leaves the count at 2 while the second row is incomplete. An incomplete row
  // does not count as held, so the fault must say 1.
  two_rows_one_held.resize(two_rows_one_held.size() - 1);
  const Case cases[] = {
      {"empty", {}, "no row count"},
      {"three bytes", {1, 0, 0}, "no row count"},
      {"a row cut short", two_rows_one_held, "names 2 rows; the file holds 1"},
      {"a huge row count", {0xFF, 0xFF, 0xFF, 0xFF}, "names 4294967295 rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The count starts from zero for each case, so exactly one fault can be expected of each read.
    data_fault_control::ResetFaults();
    MemoryStream stream(kStreamRead, static_cast<int>(c.bytes.size()), c.bytes.data());
    stream.set_source_name("ai.tbl");
    AiTable table;
    // A count left over from earlier use. Checking for 0 afterwards shows that a failed read
    // clears the table instead of leaving the old count beside empty columns.
    table.rowCount = 9;
    EXPECT_FALSE(ReadAiTable(stream, &table));
    EXPECT_EQ(table.rowCount, 0);
    EXPECT_TRUE(table.columns[0].empty());
    EXPECT_EQ(data_fault_control::FaultCount(), 1);
    const std::string fault = data_fault_control::LastFault();
    EXPECT_NE(fault.find("ai.tbl"), std::string::npos) << fault;
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
  data_fault_control::ResetFaults();
  data_fault_control::SetQuitHandler(nullptr);
}

// Tests call Build, which makes a new world and replaces all three character pointers, then set
// the fields of the case, put the characters into their actions with Reset, and run the controller
// once. The outcome is read either as a pending action or as an active command.
class AiControllerTest : public DecisionTest {
 protected:
  // An AI character (side index 0) at 4.0 facing -1, the player (the other side) at `player_x` and another
  // character of the player's side at `mate_x`, on one floor.
  void Build(double player_x, double mate_x = 12) {
    World& world = Begin();
    CharacterRecord record = PlainRecord();
    // The side has to be in the record before the character is added from it. The other two are
    // added without a record of their own and so stay on the player's side.
    record.side = 1;
    ai_ = &Add(world, U(4), 0, record);
    hero_ = &Add(world, U(player_x), 0);
    mate_ = &Add(world, U(mate_x), 0);
    world.player = hero_;
    Finish(world, {{0, -10, 30}}, {});
    Place(*ai_, 4, 0, -1);
    Place(*hero_, player_x, 0, 1);
    Place(*mate_, mate_x, 0, 1);
    // All three share one region, which counts as being in the same room. Tests set the player's
    // region to null to put it in another.
    ai_->region = hero_->region = mate_->region = world.level->entities[0];
    ai_->recordOption = 1;  // shown
  }

  Character* ai_ = nullptr;
  Character* hero_ = nullptr;
  Character* mate_ = nullptr;
};

TEST_F(AiControllerTest, ChoosesByTheCurrentActionAndTheTable) {
  AiRow eager = character_files::EagerAiRow();
  AiRow timid = eager;
  timid[kAiReactCalm] = 0;
  struct Case {
    const char* what;
    int32_t action;
    // The AI stands at 4.0 facing -1, so a player at 3 is 1.0 ahead of it, which is near, and one
    // at 8 is 4.0 behind it, which is far.
    double player_x;
    bool opponent;
    double contact_x;  // 0: no contact
    // Selects the table row the controller answers from. With -1 there is no row and nothing may
    // be chosen.
    int32_t side_index;
    int32_t pending;
    // Rows that stop at the pending action use these defaults: shown, no contact flags, a healthy
    // opponent and no fight behind it.
    uint8_t shown = 1;
    uint32_t contact_flags = 0;
    int32_t opponent_health = 3;
    uint8_t engaged_once = 0;
  };
  const Case cases[] = {
      {"stance without an opponent or a contact: on to 163", 118, 8, false, 0, 0, 163},
      {"stance with a contact 1.0 behind: strikes it (114)", 118, 8, false, 5, 0, 114},
      {"standing with a contact 1.0 behind: strikes it", 0, 8, false, 5, 0, 114},
      {"standing with a contact 2.0 behind: nothing", 0, 8, false, 6, 0, -1},
      {"standing with a contact 2.0 behind showing its back: strikes it", 0, 8, false, 6, 0, 114, 1, 0x200},
      {"standing with no contact: nothing", 0, 8, false, 0, 0, -1},
      {"no side index: no choice at all", 118, 8, false, 0, -1, -1},
      {"not shown yet: no choice", 118, 8, false, 0, 0, -1, 0},
      // An opponent at health 0 counts as gone: one that has fought leaves, one that has not stays by it.
      {"stance with a defeated opponent, having fought: on to 163", 118, 8, true, 0, 0, 163, 1, 0, 0, 1},
      {"stance with a defeated opponent, never having fought: stays", 118, 8, true, 0, 0, -1, 1, 0, 0, 0},
      {"guard with the opponent near and no strike: back to the stance", 157, 3, true, 0, 0, 118},
      {"guard with the opponent far: stays", 157, 8, true, 0, 0, -1},
      {"guard without an opponent: stays", 157, 3, false, 0, 0, -1},
      {"an action the controller has no choice for", 20, 3, true, 3, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a contact the second character is parked at 12, well away from the AI.
    Build(c.player_x, c.contact_x != 0 ? c.contact_x : 12);
    AiController ai(TableOf({eager, timid}));
    ai_->sideIndex = c.side_index;
    ai_->recordOption = c.shown;
    ai_->opponent = c.opponent ? hero_ : nullptr;
    hero_->health = c.opponent_health;
    ai_->engagedOnce = c.engaged_once;
    ai_->contact = c.contact_x != 0 ? mate_ : nullptr;
    mate_->actionFlags = c.contact_flags;
    Reset(*ai_, c.action);
    ai.ChooseAction(*ai_);
    EXPECT_EQ(Pending(*ai_), c.pending);
  }
}

TEST_F(AiControllerTest, ADelayedStrikeTakesTheRowsDelayInSteps) {
  Build(3);
  AiController ai(TableOf({character_files::EagerAiRow()}));
  ai_->opponent = hero_;
  Reset(*ai_, 159);
  ai.ChooseAction(*ai_);
  // 500 ms at 60 steps a second: 500 * 60 / 1000 = 30.
  EXPECT_EQ(ai_->aiCountdownB, 30);  // 500 ms
}

TEST_F(AiControllerTest, TheExchangeIsPressedAtTheRowsRate) {
  Build(3);
  // 10 presses a second over 3 s: 30 presses in 180 steps, so 5 by step 30.
  AiController ai(TableOf({character_files::EagerAiRow()}));
  ai_->opponent = hero_;
  Reset(*ai_, 150);
  ai_->exchangeSteps = 30;
  const struct {
    int32_t presses;
    // pressed_before means command 14 was already down in the step before. Even when a press is
    // due, as with 4 of 5 made, the controller then leaves the command up for a step, so that the
    // next one counts as a new press.
    bool pressed_before, press;
  } cases[] = {{4, false, true}, {5, false, false}, {4, true, false}, {0, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presses);
    // Holds the presses made so far. The controller presses only while this is below the number
    // due: 4 is below 5, while 5 is not.
    ai_->opponentCounter = c.presses;
    // One latch moves the current commands into the previous step and the second clears those as
    // well, so nothing carries over from the case before.
    ai_->LatchCommands();
    ai_->LatchCommands();
    if (c.pressed_before) {
      ai_->SetCommand(14);
      // Latching after setting makes 14 a command of the previous step, leaving the current step
      // empty for the controller to fill.
      ai_->LatchCommands();
    }
    ai.ChooseAction(*ai_);
    EXPECT_EQ(ai_->IsCommandActive(14) != 0, c.press);
  }

  // A row of 100 presses a second over 20 ms: 2 presses in one step, so 6 expected after 3 steps. Over
  // 16 ms (no whole step) the 1 press is expected at once.
  AiRow one_step = character_files::EagerAiRow();
  one_step[kAiPressRate] = 100;
  one_step[kAiExchangeLength] = 20;
  AiRow no_step = one_step;
  // 16 ms is 0.96 of a step and 1.6 presses, which truncate to 0 steps and 1 press. With no steps
  // to spread the presses over, the rate cannot be found by dividing, so the whole number is due
  // immediately.
  no_step[kAiExchangeLength] = 16;
  AiController short_rows(TableOf({one_step, no_step}));
  ai_->exchangeSteps = 3;
  const struct {
    int32_t row, presses;
    bool press;
  } short_cases[] = {{0, 5, true}, {0, 6, false}, {1, 0, true}, {1, 1, false}};
  for (const auto& c : short_cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << ", " << c.presses << " presses");
    // The side index picks the row, so one controller serves both kinds of exchange.
    ai_->sideIndex = c.row;
    ai_->opponentCounter = c.presses;
    ai_->LatchCommands();
    ai_->LatchCommands();
    short_rows.ChooseAction(*ai_);
    EXPECT_EQ(ai_->IsCommandActive(14) != 0, c.press);
  }
}

TEST_F(AiControllerTest, TheCharactersAnswersComeFromItsOwnRow) {
  Build(3);
  AiRow second = character_files::EagerAiRow();
  // These values are set on the second row so that an answer taken from the wrong row would
  // differ.
  second[kAiDefeatValue] = 7;
  second[kAiDelayMs] = 125;
  second[kAiPressRate] = 4;
  second[kAiExchangeLength] = 2500;
  second[kAiCounter] = 0;
  AiController ai(TableOf({character_files::EagerAiRow(), second}));
  // Not driven by an AI controller: no answers and no number drawn.
  SeedGameRand(11);
  // The first number of the seed is kept and the seed set again. If any of the calls in between
  // drew a number, the next draw would no longer match it.
  const int32_t first = GameRand();
  SeedGameRand(11);
  EXPECT_EQ(HasAiController(ai_), 0);
  EXPECT_EQ(AiRollCounterChance(ai_), 0);
  EXPECT_EQ(AiDefeatValue(ai_), 0);
  EXPECT_EQ(GameRand(), first);
  // This link is what makes the character count as driven by the controller; until then each
  // answer above is 0, even though the table exists.
  ai_->SetTimeOrLink(&ai);
  ai_->sideIndex = 1;
  EXPECT_EQ(HasAiController(ai_), 1);
  EXPECT_EQ(AiDefeatValue(ai_), 7);
  EXPECT_EQ(AiDefeatBonus(ai_), 2);
  EXPECT_EQ(AiDelayMs(ai_), 125);
  // The target is the rate times the length: 4 presses a second over 2500 ms make 10.
  EXPECT_EQ(AiExchangeTarget(ai_), 10);
  EXPECT_EQ(AiRollCounterChance(ai_), 0);  // a chance of 0 never wins
  EXPECT_EQ(AiRollChance(ai_, kAiReactCalm), 1);
  // A side index beyond the table's rows has none: every value 0.
  ai_->sideIndex = 2;
  EXPECT_EQ(AiDefeatValue(ai_), 0);
  EXPECT_EQ(AiRollChance(ai_, kAiReactCalm), 0);
}

TEST_F(AiControllerTest, AnAiThatHasFoughtWalksTowardAPlayerRunningAtIt) {
  struct Case {
    const char* what;
    uint8_t engaged_once;
    int32_t player_action;
    int32_t player_facing;
    double player_y;
    bool same_region;
    int32_t ai_action;
    bool walks;
  };
  // The first two rows walk. Each later row changes a single condition of the first, so its
  // failure points to the one check that is missing.
  const Case cases[] = {
      {"running at it", 1, 21, 1, 0, true, 0, true},
      {"starting the run at it", 1, 20, 1, 0, true, 0, true},
      {"never fought", 0, 21, 1, 0, true, 0, false},
      {"walking at it", 1, 1, 1, 0, true, 0, false},
      {"running away", 1, 21, -1, 0, true, 0, false},
      {"on the floor above", 1, 21, 1, 2, true, 0, false},
      {"in another room", 1, 21, 1, 0, false, 0, false},
      {"the AI already engaged", 1, 21, 1, 0, true, 118, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The player starts at 1.0, which is 3.0 ahead of the AI. Facing +1 therefore means it comes
    // toward the AI, and -1 that it runs away.
    Build(1);
    AiController ai(TableOf({character_files::EagerAiRow()}));
    ai_->sideIndex = 0;
    ai_->engagedOnce = c.engaged_once;
    // Action 118 is the engaged stance, so that case also needs an opponent; the others must react
    // to the player without having one.
    ai_->opponent = c.ai_action == 118 ? hero_ : nullptr;
    Place(*hero_, 1, c.player_y, c.player_facing);
    if (!c.same_region) hero_->region = nullptr;
    Reset(*hero_, c.player_action);
    Reset(*ai_, c.ai_action);
    ai.UpdateCommands(*ai_);
    // Which command number means ahead depends on the facing, so it is asked of the character
    // instead of being fixed in the test.
    const auto ahead = static_cast<uint32_t>(ai_->MapCommandToFacing(1));
    EXPECT_EQ(ai_->IsCommandActive(ahead) != 0, c.walks);
    EXPECT_EQ(Pending(*ai_), -1) << "no action is asked for on the way";
  }
}

TEST_F(AiControllerTest, TheSpecialControllerDuelsByFloorFacingAndDistance) {
  constexpr int32_t kNone = -1;
  constexpr int32_t kAhead = 100;  // stands for the AI's own forward command
  struct Case {
    const char* what;
    int32_t ai_action;
    bool opponent;
    // With the AI at 4.0, a player at 3 is near (1.0), at 2 in the middle distance (2.0), at 1 far
    // (3.0) and at 0.5 beyond reach of the run-in strike (3.5). A y of -2 is one floor below and
    // -4 is two.
    double player_x, player_y;
    int32_t player_action;
    int32_t ai_facing;
    // Some strikes are tried only on steps divisible by five: 5 allows them and 6 does not, which
    // makes the outcome repeatable without chance.
    uint32_t step;
    int32_t pending;
    int32_t command;  // the one command set, or kNone
    bool other_region = false;
    // The action the opponent fell by. The AI follows one floor down only when this is 82 and the
    // opponent is no longer in the falling action 74.
    int32_t fall_action = 0;
  };
  const Case cases[] = {
      {"no opponent: nothing", 118, false, 3, 0, 0, -1, 5, kNone, kNone},
      {"the opponent left the room: leaves the stance", 118, true, 3, 0, 0, -1, 5, 163, kNone, true},
      {"facing away: turns", 118, true, 3, 0, 0, 1, 5, 158, kNone},
      {"the opponent runs in within 3.0: strikes", 118, true, 2, 0, 21, -1, 6, kNone, 14},
      {"the opponent runs in from beyond 3.0: waits", 118, true, 0.5, 0, 21, -1, 5, kNone, kNone},
      {"near and open on a fifth step: strikes", 118, true, 3, 0, 0, -1, 5, kNone, 14},
      {"near and open on another step: waits", 118, true, 3, 0, 0, -1, 6, kNone, kNone},
      {"near, the opponent in 160: strikes on any step", 118, true, 3, 0, 160, -1, 6, kNone, 14},
      {"middle distance with the path clear: strikes", 118, true, 2, 0, 0, -1, 6, kNone, 14},
      {"far on a fifth step: strikes from afar", 118, true, 1, 0, 0, -1, 5, kNone, 14},
      {"far on another step: nothing", 118, true, 1, 0, 0, -1, 6, kNone, kNone},
      {"the opponent a floor below, fallen by 82: advances", 0, true, 3, -2, 0, -1, 6, kNone, kAhead, false, 82},
      {"the opponent a floor below, still falling: waits", 0, true, 3, -2, 74, -1, 6, kNone, kNone, false, 82},
      {"the opponent a floor below without such a fall: waits", 0, true, 3, -2, 0, -1, 6, kNone, kNone},
      {"the opponent two floors below: leaves", 0, true, 3, -4, 0, -1, 6, 163, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(c.player_x);
    SpecialAiController ai(TableOf({character_files::EagerAiRow()}));
    ai_->sideIndex = 0;
    ai_->opponent = c.opponent ? hero_ : nullptr;
    // Build faces the AI toward -1, so it is placed again for the case where it must turn around.
    Place(*ai_, 4, 0, c.ai_facing);
    Place(*hero_, c.player_x, c.player_y, 1);
    hero_->fallAction = c.fall_action;
    if (c.other_region) hero_->region = nullptr;
    world_->stepCount = c.step;
    Reset(*hero_, c.player_action);
    Reset(*ai_, c.ai_action);
    ai.UpdateCommands(*ai_);
    EXPECT_EQ(Pending(*ai_), c.pending);
    const auto ahead = static_cast<uint32_t>(ai_->MapCommandToFacing(0));
    // Each of the three commands is checked, so an extra one fails the case as much as a missing
    // one. For kNone the expected value is -1, which matches none of them; the 64-bit type keeps
    // it negative beside unsigned command numbers.
    for (uint32_t n : {14u, 17u, ahead}) {
      const int64_t expected = c.command == kAhead ? int64_t{ahead} : c.command;
      EXPECT_EQ(ai_->IsCommandActive(n) != 0, int64_t{n} == expected) << "command " << n;
    }
  }
}

TEST_F(AiControllerTest, TheSpecialControllerKeepsAskingToLeaveOnceLeaving) {
  Build(3);
  SpecialAiController ai(TableOf({character_files::EagerAiRow()}));
  ai_->sideIndex = 0;
  // Here the AI is already in 163 when the controller runs. The request has to be made again from
  // within that action, not just once on the way into it.
  Reset(*ai_, 163);
  ai.UpdateCommands(*ai_);
  EXPECT_EQ(Pending(*ai_), 163);
}

}  // namespace
}  // namespace character_test
