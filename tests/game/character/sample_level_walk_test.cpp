// The player of the sample level walks, stops and turns on the sample collision map through placeholder
// actions, driven by a controller that draws its timing from the game's rand: the same seed gives the same
// run, step for step.
#include <gtest/gtest.h>

#include "game/framework/game_rand.h"
#include "tests/game/character/character_fixture.h"

namespace character_test {
namespace {

// Walks ahead, rests, turns; how long each lasts comes from the game's rand.
class WanderingController : public Controller {
 public:
  void Apply(EntityRoot& entity) override {
    const auto& c = static_cast<const Character&>(entity);
    if (left_ == 0) {
      phase_ = (phase_ + 1) % 3;
      left_ = 20 + GameRand() % 40;
      pressed_ = false;
    }
    --left_;
    if (phase_ == 1) entity.SetCommand(static_cast<uint32_t>((c.facing - 1) & 3));  // ahead
    if (phase_ == 0 && !pressed_) {
      entity.SetCommand(static_cast<uint32_t>((c.facing + 1) & 3));  // behind: a turn
      pressed_ = true;
    }
  }

 private:
  int phase_ = 0;
  int left_ = 0;
  bool pressed_ = true;
};

class SampleLevelWalkTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    ActionTransition go_walk{&Character::GoToAction, 1, 0, 0};
    ActionTransition go_stand{&Character::GoToAction, 0, 0, 0};
    ActionTransition go_turn{&Character::GoToAction, 2, 0, 1};
    Scripts()[0].setup = [=](CharacterAction& a) {
      a.SetAnimation("Stand", 0x10000);
      a.flags = kActionRootMotion | kActionEdgeSlide;
      a.commandTransitions[0] = go_walk;
      a.commandTransitions[2] = go_turn;
    };
    Scripts()[1].setup = [=](CharacterAction& a) {
      a.SetAnimation("Walk", 0x10000);
      a.flags = kActionRootMotion | kActionEdgeSlide;
      a.commandEndTransitions[0] = go_stand;  // not held: stop
      a.endTransition = go_walk;
    };
    Scripts()[2].setup = [=](CharacterAction& a) {
      a.SetAnimation("Turn", 0x10000);
      a.flags = kActionRootMotion;
      a.endTransition = go_stand;
    };
    Scripts()[2].before_exit = [](CharacterAction& a) { a.character->facing = -a.character->facing; };
  }

  std::vector<StepRecord> Play(uint32_t seed, int steps) {
    if (!started_) {
      StartCharacters([this](archive_builder::ArchiveBuilder& b) {
        b.Add(character_files::kSampleCharacterPartName, character_files::SampleCharacterPart(runner_id_),
              archive_builder::kStored, 7);
      });
      started_ = true;
    }
    FinishLevel(LoadWorld({Id(character_files::kSampleCharacterPartName)}));
    Character* hero = world_->FindPlayerCharacter();
    EXPECT_NE(hero, nullptr);
    if (hero == nullptr) return {};
    EXPECT_STREQ(hero->name, "hero");
    WanderingController controller;
    hero->SetTimeOrLink(&controller);
    SeedGameRand(seed);
    std::vector<StepRecord> trace = Run(*hero, steps);
    hero->SetTimeOrLink(nullptr);
    return trace;
  }

  bool started_ = false;
};

TEST_F(SampleLevelWalkTest, ThePlayerWalksStopsAndTurnsTheSameWayForTheSameSeed) {
  const std::vector<StepRecord> first = Play(7, 400);
  ASSERT_EQ(first.size(), 400u);
  const std::vector<StepRecord> again = Play(7, 400);
  EXPECT_EQ(first, again);
  EXPECT_NE(Play(8, 400), first) << "the run follows the seed";

  // What happened: walks to the right, stops, turns, and walks back to the left.
  bool walked_right = false, stopped = false, turned = false, walked_left = false;
  for (size_t i = 1; i < first.size(); ++i) {
    const StepRecord& s = first[i];
    const StepRecord& before = first[i - 1];
    if (s.action == 1 && s.facing == 1 && s.x > before.x) walked_right = true;
    if (walked_right && s.action == 0 && s.x == before.x) stopped = true;
    if (stopped && before.action == 2 && s.facing == -1) turned = true;
    if (turned && s.action == 1 && s.x < before.x) walked_left = true;
    EXPECT_EQ(s.y, 0) << "nothing lifts the player off the floor";
    EXPECT_EQ(s.drawX, s.x);
  }
  EXPECT_TRUE(walked_right);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(turned);
  EXPECT_TRUE(walked_left);
}

}  // namespace
}  // namespace character_test
