// The player of the sample level runs at the gap in the first room's floor, jumps it, jumps at the ledge
// of the upper floor beyond, and engages and defeats the character waiting there: every choice is made by
// the character's own choosers and handlers over the sample collision map. The actions are stand-ins
// that carry those choices out (their motion is the test's own); a controller presses the commands, with
// a jitter drawn from the game's rand, and one seed always gives the same run.
#include <gtest/gtest.h>

#include <vector>

#include "game/character/action_registry.h"
#include "game/framework/game_rand.h"
#include "game/world/solid_block.h"
#include "tests/game/character/character_fixture.h"

namespace character_test {
namespace {

constexpr int32_t kRunSpeed = 0x2666;  // 0.15 a step

// Ahead until the gap is behind, the jump command near its edge, the jump command again once running on
// the far floor, then the engage command (15) once standing on the upper floor.
class DecidingController : public Controller {
 public:
  void Apply(EntityRoot& entity) override {
    const auto& c = static_cast<const Character&>(entity);
    const uint32_t ahead = static_cast<uint32_t>((c.facing - 1) & 3);
    if (jump_from_ == 0) jump_from_ = 0x44CCC + (GameRand() % 8) * 655;  // 4.3 and up to 0.07 more
    const int32_t action = c.GetCurrentActionId();
    if (c.y == 0) {
      entity.SetCommand(ahead);
      if (c.x >= jump_from_ && c.x < 5 * kUnit) entity.SetCommand(6);
      if (c.x > 8 * kUnit && action == 20) entity.SetCommand(6);
    } else if (c.y == 2 * kUnit && action == 0 && !engaged_) {
      entity.SetCommand(15);
      engaged_ = true;
    }
  }

 private:
  int32_t jump_from_ = 0;
  bool engaged_ = false;
};

struct Step {
  int32_t action, x, y, foe_action;
  bool operator==(const Step&) const = default;
};

class SampleLevelDecisionsTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    auto still = [](CharacterAction& a) {
      a.character->actionVelocityX = 0;
      a.character->actionVelocityY = 0;
    };
    auto run = [](CharacterAction& a) {
      a.character->actionVelocityX = a.character->facing * kRunSpeed;
      a.character->actionVelocityY = 0;
    };
    const uint32_t moved = kActionUseVelocityX | kActionUseVelocityY;
    // 0 stands; ahead starts the run, command 15 engages.
    Scripts()[0].setup = [=](CharacterAction& a) {
      a.SetAnimation("Stand", 0x10000);
      a.flags = moved;
      a.commandTransitions[0] = {&Character::GoToAction, 20, 0, 0};
      a.commandTransitions[15] = {&Character::TryEngageOpponent, 0, 0, 1};
    };
    Scripts()[0].after_enter = still;
    // 20 starts the run and jumps at a ledge ahead; 21 runs on, plans a jump at the edge and carries it out.
    Scripts()[20].setup = [=](CharacterAction& a) {
      a.SetAnimation("Hidden", 0x10000);
      a.flags = moved | kActionGroundResponseA;
      a.commandTransitions[6] = {&Character::ChooseLedgeJumpAction, 56, 100, 0};
      a.endTransition = {&Character::GoToAction, 21, 0, 0};
    };
    Scripts()[21].setup = [=](CharacterAction& a) {
      a.SetAnimation("Walk", 0x10000);
      a.flags = moved | kActionGroundResponseA;
      a.commandTransitions[6] = {&Character::GoToActionUnlessEdgeNear, 66, 0, 0};
      a.commandEndTransitions[0] = {&Character::EngageOrRun, 22, 14, 0};
    };
    for (int id : {20, 21}) {
      Scripts()[id].after_enter = run;
      Scripts()[id].after_update = [](CharacterAction& a) {
        if (a.character->ChooseRunJumpAction(0, 0) != 0) a.character->autoDirection = 0;
      };
    }
    // 24 is the jump across: up at 0.3 a step, down 0.02 a step each step, landing on what it meets.
    Scripts()[24].setup = [=](CharacterAction& a) {
      a.SetAnimation("Walk", 0x10000);
      a.flags = moved | kActionGroundResponseB;
    };
    Scripts()[24].after_enter = [](CharacterAction& a) {
      a.character->actionVelocityX = a.character->facing * kRunSpeed;
      a.character->actionVelocityY = 0x4CCC;
    };
    Scripts()[24].after_update = [](CharacterAction& a) { a.character->actionVelocityY -= 0x51E; };
    // 76 lands; 42 jumps at the ledge, reaching 0.1 past its cell's centre by its end; 96 hangs there and
    // holds on while the ledge is there (97), 97 climbs on top of it.
    for (int id : {76, 96, 97, 115, 134, 162}) {
      Scripts()[id].setup = [=](CharacterAction& a) {
        a.SetAnimation("Hidden", 0x10000);
        a.flags = moved;
      };
      Scripts()[id].after_enter = still;
    }
    Scripts()[76].setup = [=](CharacterAction& a) {
      a.SetAnimation("Hidden", 0x10000);
      a.flags = moved;
      a.endTransition = {&Character::GoToAction, 0, 0, 0};
    };
    Scripts()[42].setup = [=](CharacterAction& a) {
      a.SetAnimation("Turn", 0x10000);
      a.flags = kActionUseVelocityX | kActionUseVelocityY;
      a.endTransition = {&Character::GoToAction, 96, 0, 0};
    };
    Scripts()[42].after_enter = [](CharacterAction& a) {
      a.character->actionVelocityY = 0;
      a.character->SetSpeedToCoverDistance(a.character->GetDistanceToLedge());
    };
    Scripts()[96].setup = [=](CharacterAction& a) {
      a.SetAnimation("Hidden", 0x10000);
      a.flags = moved;
      a.endTransition = {&Character::KeepLedgeOrDrop, 97, 97, 0};
    };
    Scripts()[96].after_enter = [=](CharacterAction& a) {
      still(a);
      a.character->SnapToGrabCell(0x1999, -0x1947A);
    };
    Scripts()[97].setup = [=](CharacterAction& a) {
      a.SetAnimation("Hidden", 0x10000);
      a.flags = moved;
      a.endTransition = {&Character::GoToAction, 0, 0, 0};
    };
    Scripts()[97].after_enter = [=](CharacterAction& a) {
      still(a);
      a.character->SnapToGrabCell(0x1999, 0);
    };
    // The duel: 115 engages, 134 strikes, 162 is the defeat.
    Scripts()[115].setup = [=](CharacterAction& a) {
      a.SetAnimation("Hidden", 0x10000);
      a.flags = moved;
      a.endTransition = {&Character::GoToAction, 134, 0, 0};
    };
    Scripts()[134].setup = [=](CharacterAction& a) {
      a.SetAnimation("Hidden", 0x10000);
      a.flags = moved;
      a.endTransition = {&Character::ResolveExchangeOutcome, 118, 118, 0};
    };
    Scripts()[134].after_enter = [](CharacterAction& a) { a.character->BeginOpponentExchange(0x19999); };
    Scripts()[162].after_enter = [](CharacterAction& a) { a.character->HandleDefeat(); };
  }

  std::vector<Step> Play(uint32_t seed) {
    if (!started_) {
      StartCharacters([this](archive_builder::ArchiveBuilder& b) {
        b.Add(character_files::kSampleCharacterPartName, character_files::SampleCharacterPart(runner_id_),
              archive_builder::kStored, 7);
      });
      started_ = true;
    }
    World& world = LoadWorld({Id(character_files::kSampleCharacterPartName)});
    CharacterRecord r = PlainRecord();
    r.side = 1;
    r.facing = 0;
    foe_ = AddCharacterAt(world, 0x1B333 + 10 * kUnit, 2 * kUnit, r);
    FinishLevel(world);
    // The second room is the sample level's exit; here the run goes on in it.
    auto* room_b = dynamic_cast<SolidBlock*>(world.FindEntityByName("room_b"));
    EXPECT_NE(room_b, nullptr);
    if (room_b != nullptr) room_b->flag = 0;
    hero_ = world.FindPlayerCharacter();
    EXPECT_NE(hero_, nullptr);
    if (hero_ == nullptr) return {};
    hero_->contact = foe_;
    DecidingController controller;
    ScriptedController idle({});
    hero_->SetTimeOrLink(&controller);
    foe_->SetTimeOrLink(&idle);
    SeedGameRand(seed);
    std::vector<Step> trace;
    for (int i = 0; i < 240; ++i) {
      hero_->Update();
      hero_->UpdateRegion(0);  // what the world's step does as the character moves on
      foe_->Update();
      trace.push_back({hero_->GetCurrentActionId(), hero_->x, hero_->y, foe_->GetCurrentActionId()});
    }
    hero_->SetTimeOrLink(nullptr);
    foe_->SetTimeOrLink(nullptr);
    return trace;
  }

  Character* hero_ = nullptr;
  Character* foe_ = nullptr;
  bool started_ = false;
};

TEST_F(SampleLevelDecisionsTest, ThePlayerJumpsTheGapGrabsTheLedgeAndDefeatsTheCharacterBeyond) {
  const std::vector<Step> first = Play(11);
  ASSERT_EQ(first.size(), 240u);
  const int32_t defeats = world_->stats->words[10];
  EXPECT_EQ(defeats, 1) << "the defeat is counted once";
  EXPECT_EQ(hero_->opponent, foe_);
  EXPECT_EQ(foe_->health, 0);

  // In order: the run, the jump from within 0.34 of the edge, the landing beyond the gap, the jump at the
  // ledge from the far floor, the climb onto the upper floor, the engagement and the strike that defeats.
  size_t i = 0;
  auto next = [&first, &i](auto&& holds) {
    while (i < first.size() && !holds(first[i])) ++i;
    return i < first.size();
  };
  ASSERT_TRUE(next([](const Step& s) { return s.action == 21; }));
  ASSERT_TRUE(next([](const Step& s) { return s.action == 24; }));
  EXPECT_GE(first[i - 1].x, 5 * kUnit - 22282) << "taken off within 0.34 of the edge";
  EXPECT_LT(first[i - 1].x, 5 * kUnit);
  ASSERT_TRUE(next([](const Step& s) { return s.action == 76; }));
  EXPECT_GT(first[i].x, 8 * kUnit) << "landed beyond the gap";
  EXPECT_EQ(first[i].y, 0);
  ASSERT_TRUE(next([](const Step& s) { return s.action == 42; }));
  EXPECT_LT(first[i].x, 10 * kUnit);
  ASSERT_TRUE(next([](const Step& s) { return s.action == 0 && s.y == 2 * kUnit; }));
  EXPECT_EQ(first[i].x, 10 * kUnit + 0x1999) << "on the upper floor, 0.1 past the ledge";
  ASSERT_TRUE(next([](const Step& s) { return s.action == 115; }));
  ASSERT_TRUE(next([](const Step& s) { return s.action == 134; }));
  ASSERT_TRUE(next([](const Step& s) { return s.foe_action == 162; }));
  for (const Step& s : first) EXPECT_NE(s.action, 30) << "the player never falls";

  // The same seed gives the same run, step for step.
  EXPECT_EQ(Play(11), first);
}

}  // namespace
}  // namespace character_test
