// An AI opponent on the sample level's first floor, driven by the AI controller over a table file's row,
// meets the player driven by commands: one that never fought engages the player in reach at once, one that
// has fought comes on at the player running at it and engages it when the player stops. The characters run the built action classes; one seed
// always gives the same run.
#include <gtest/gtest.h>

#include "game/character/ai_controller.h"
#include "game/character/ai_table.h"
#include "game/data/memory_stream.h"
#include "game/framework/game_rand.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

struct Step {
  int32_t hero_action, hero_x, foe_action, foe_x;
  bool foe_engaged;
  bool operator==(const Step&) const = default;
};

class SampleLevelAiTest : public ActionTest {
 protected:
  // The player at 1.0 facing +1 running ahead for 60 steps; the AI (the table's row 0) at 4.5 facing it.
  std::vector<Step> Meet(uint8_t engaged_once, uint32_t seed) {
    if (hero_ != nullptr) Retire();
    hero_ = &Actor(Commands({{{1}, 60}}), 1 * kUnit, 0, 4);
    foe_ = &Actor({}, 4 * kUnit + kUnit / 2, 0, 3, 0);
    const archive_builder::Bytes bytes = character_files::AiTableBytes({character_files::EagerAiRow()});
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    AiTable table;
    EXPECT_TRUE(ReadAiTable(stream, &table));
    ai_ = std::make_unique<AiController>(std::move(table));
    foe_->side = 1;
    foe_->sideIndex = 0;
    foe_->recordOption = 1;
    foe_->engagedOnce = engaged_once;
    foe_->SetTimeOrLink(ai_.get());
    world_->player = hero_;
    foe_->UpdateRegion(1);
    hero_->UpdateRegion(1);
    SeedGameRand(seed);
    std::vector<Step> trace;
    for (int i = 0; i < 160; ++i) {
      hero_->Update();
      foe_->Update();
      hero_->UpdateRegion(1);  // as the world's step does for a character that moved
      foe_->UpdateRegion(1);
      ++world_->stepCount;
      trace.push_back({hero_->GetCurrentActionId(), hero_->x, foe_->GetCurrentActionId(), foe_->x,
                       foe_->opponent == hero_});
    }
    return trace;
  }
  // Out of play: far away and not shown, so the next pair meets only each other.
  void Retire() {
    for (Character* c : {hero_, foe_}) {
      c->SetTimeOrLink(nullptr);
      c->visible = 0;
      c->x = 40 * kUnit;
    }
  }

  Character* hero_ = nullptr;
  Character* foe_ = nullptr;
  std::unique_ptr<AiController> ai_;
};

TEST_F(SampleLevelAiTest, AnAiThatNeverFoughtEngagesThePlayerItCanReach) {
  const std::vector<Step> first = Meet(0, 3);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first.front().foe_engaged);
  EXPECT_EQ(first.front().foe_action, 115) << "the engagement starts at once";
  EXPECT_EQ(foe_->engagedOnce, 1);
  EXPECT_EQ(first.back().foe_action, 118) << "then it stands ready";
  for (const Step& s : first) EXPECT_EQ(s.foe_x, 4 * kUnit + kUnit / 2) << "it waits where it stood";
  EXPECT_EQ(Meet(0, 3), first) << "one seed, one run";
}

TEST_F(SampleLevelAiTest, AnAiThatHasFoughtComesOnAtThePlayerRunningAtItAndEngages) {
  const std::vector<Step> first = Meet(1, 3);
  size_t moved = 0;
  while (moved < first.size() && first[moved].foe_x == 4 * kUnit + kUnit / 2) ++moved;
  ASSERT_LT(moved, first.size());
  EXPECT_TRUE(first[moved].hero_action == 20 || first[moved].hero_action == 21) << "only once the player runs";
  size_t engaged = moved;
  while (engaged < first.size() && !first[engaged].foe_engaged) ++engaged;
  ASSERT_LT(engaged, first.size());
  for (size_t i = moved + 1; i < engaged; ++i) EXPECT_LT(first[i].foe_x, first[i - 1].foe_x) << i;
  EXPECT_LT(first[engaged].foe_x, 4 * kUnit) << "it came on toward the player";
  ASSERT_LT(engaged + 1, first.size());
  EXPECT_EQ(first[engaged + 1].foe_action, 116) << "the engagement from its run, the step after";
  EXPECT_EQ(first.back().foe_action, 118);
  EXPECT_TRUE(first.back().foe_engaged);
  EXPECT_EQ(Meet(1, 3), first) << "one seed, one run";
}

}  // namespace
}  // namespace action_test
