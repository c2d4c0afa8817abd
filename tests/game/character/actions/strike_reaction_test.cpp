// The AI's answer to a strike coming at it: one roll per strike, made within the strike's last 16 steps,
// on the chance that its alertness picks, with a buffered strike back unless the strike is the long one.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/character/ai_controller.h"
#include "game/character/ai_table.h"
#include "game/data/memory_stream.h"
#include "tests/game/character/actions/engaged_fixture.h"

namespace action_test {
namespace {

using character_files::AiRow;

AiTable TableOf(const std::vector<AiRow>& rows) {
  const archive_builder::Bytes bytes = character_files::AiTableBytes(rows);
  MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
  AiTable table;
  EXPECT_TRUE(ReadAiTable(stream, &table));
  return table;
}

// A row whose reaction chances are `calm` (no alert countdown running) and `alert`, and whose chance of
// a buffered strike back is `back` (0 never, 255 always).
AiRow ReactionRow(int32_t calm, int32_t alert, int32_t back) {
  AiRow row = character_files::EagerAiRow();
  row[kAiReactCalm] = calm;
  row[kAiReactAlert] = alert;
  row[kAiBufferAfterReaction] = back;
  return row;
}

// What one call left.
struct Answer {
  int32_t remaining;  // the strike's steps left when asked
  bool reacted;
  uint8_t strikeReacted;
  bool pressed;      // command 13
  int32_t buffered;  // the buffered command, -1 none
};

class StrikeReactionTest : public EngagedTest {
 protected:
  // `b` strikes `a` (1.0 apart) at a slower speed, so that the strike lasts well over 16 steps; `a` is
  // asked after every step of the strike.
  std::vector<Answer> Answers(int32_t side_index, int32_t alert_countdown, int32_t strike_arg = 0) {
    Pair p = Engaged(kUnit, -1, 125);
    ActionOf(p.b, 125).speed = 0.5f;
    AiController ai(TableOf({ReactionRow(255, 0, 255), ReactionRow(0, 255, 0), ReactionRow(0, 0, 255)}));
    p.a.sideIndex = side_index;
    p.a.aiCountdownA = alert_countdown;
    std::vector<Answer> out;
    for (int i = 0; i < 200; ++i) {
      p.b.Update();
      if (p.b.GetCurrentActionId() != 125) break;
      if (strike_arg != 0) p.b.exchangeArg = strike_arg;
      p.a.LatchCommands();
      p.a.bufferedCommand = -1;
      const int32_t remaining = p.b.GetAnimationStepLength() - p.b.GetAnimationStep();
      const bool reacted = ai.ReactToStrike(p.a);
      out.push_back({remaining, reacted, p.a.strikeReacted, p.a.IsCommandActive(13) != 0, p.a.bufferedCommand});
    }
    return out;
  }
};

TEST_F(StrikeReactionTest, OneRollPerStrikeWithinItsLastSixteenSteps) {
  const std::vector<Answer> answers = Answers(0, 0);
  size_t at = 0;
  while (at < answers.size() && answers[at].remaining >= 16) {
    const Answer& a = answers[at];
    EXPECT_FALSE(a.reacted) << a.remaining << " steps left";
    EXPECT_EQ(a.strikeReacted, 0) << a.remaining << " steps left";
    EXPECT_FALSE(a.pressed) << a.remaining << " steps left";
    ++at;
  }
  // The strike was asked about with 20 steps left and more.
  ASSERT_FALSE(answers.empty());
  EXPECT_GE(answers.front().remaining, 20);
  ASSERT_LT(at, answers.size()) << "the strike never came within 16 steps of its end";
  const Answer& first = answers[at];
  EXPECT_EQ(first.remaining, 15);
  EXPECT_TRUE(first.reacted);
  EXPECT_EQ(first.strikeReacted, 1);
  EXPECT_TRUE(first.pressed);
  EXPECT_EQ(first.buffered, 14);
  // The rest of the strike rolls no more.
  ASSERT_LT(at + 1, answers.size());
  for (size_t i = at + 1; i < answers.size(); ++i) {
    EXPECT_FALSE(answers[i].reacted) << answers[i].remaining;
    EXPECT_EQ(answers[i].strikeReacted, 1);
    EXPECT_FALSE(answers[i].pressed) << answers[i].remaining;
    EXPECT_EQ(answers[i].buffered, -1) << answers[i].remaining;
  }
}

TEST_F(StrikeReactionTest, TheAlertCountdownPicksTheChanceAndTheLongStrikeIsNotStruckBack) {
  struct Case {
    const char* what;
    int32_t side_index;
    int32_t alert_countdown;
    int32_t strike_arg;  // 0: the strike's own
    bool reacted;
    int32_t buffered;
  };
  const Case cases[] = {
      {"calm on the calm chance", 0, 0, 0, true, 14},
      {"alert on the calm chance", 0, 3, 0, false, -1},
      {"calm on the alert chance", 1, 0, 0, false, -1},
      {"alert on the alert chance, never striking back", 1, 3, 0, true, -1},
      {"the long strike", 0, 0, 0x3C000, true, -1},
      {"no chance to react, the strike back never asked", 2, 0, 0, false, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<Answer> answers = Answers(k.side_index, k.alert_countdown, k.strike_arg);
    size_t rolled = 0;
    while (rolled < answers.size() && answers[rolled].strikeReacted == 0) ++rolled;
    ASSERT_LT(rolled, answers.size());
    EXPECT_EQ(answers[rolled].remaining, 15);
    EXPECT_EQ(answers[rolled].reacted, k.reacted);
    EXPECT_EQ(answers[rolled].pressed, k.reacted);
    EXPECT_EQ(answers[rolled].buffered, k.buffered);
  }
}

TEST_F(StrikeReactionTest, OnlyTheOpponentsStrikeInReachIsAnsweredAndAnyOtherClearsTheRoll) {
  struct Case {
    const char* what;
    int32_t gap;
    int32_t a_action, b_action;  // a is the one asked
  };
  const Case cases[] = {
      // Its own strike has the opponent in reach, but the opponent does not strike.
      {"striking itself", kUnit, 125, 118},
      {"the strike out of reach", 3 * kUnit, 118, 125},
      {"no strike", kUnit, 118, 118},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Pair p = Engaged(k.gap, k.a_action, k.b_action);
    p.a.Update();
    p.b.Update();
    ASSERT_EQ(p.a.GetCurrentActionId(), k.a_action);
    ASSERT_EQ(p.b.GetCurrentActionId(), k.b_action);
    AiController ai(TableOf({ReactionRow(255, 255, 255)}));
    p.a.sideIndex = 0;
    p.a.LatchCommands();
    for (int i = 0; i < 40; ++i) {
      p.a.strikeReacted = 1;
      EXPECT_FALSE(ai.ReactToStrike(p.a));
      EXPECT_EQ(p.a.strikeReacted, 0);
      EXPECT_EQ(p.a.IsCommandActive(13), 0);
      p.b.Update();
    }
  }
}

}  // namespace
}  // namespace action_test
