/*
 * Follows a strike trap through its cycle: rest, strike, hold and back to rest, with the way
 * blocked during the hold alone. The cycle counter starts at a value taken from the trap's place
 * and phase, and runs on even while the player is too far above or below for the trap to be on.
 * Each step moves the counter, the animation, the hold countdown and the collision block together,
 * so the tests step the world and compare these with each other. Saving and loading has to bring
 * the same set back in agreement.
 */
#include "game/world/objects/strike_trap.h"

#include <gtest/gtest.h>

#include "game/render/light.h"
#include "game/render/model/animated_model.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

class StrikeTrapTest : public ObjectWorldTest {
 protected:
  // The fields go into the record in the order the trap reads them: model, second model, phase in
  // milliseconds, light, two textures. Moving one shifts all that follow it.
  StrikeTrap* MakeTrap(int32_t bx, int32_t phase_ms = 0, const char* name = "trap") {
    Bytes record = level_files::DrawableRecordBytes(Box(name, bx, kUnit), Id(object_files::kTrapModelName));
    object_files::PutSigned(record, Id(object_files::kSlabModelName));
    object_files::PutSigned(record, phase_ms);
    object_files::Append(record, object_files::LightRecordBytes(0, 0, 0));
    object_files::PutSigned(record, Id("object_a.dds"));
    object_files::PutSigned(record, Id("object_b.dds"));
    return Add<StrikeTrap>(kStrikeTrapTypeCode, record);
  }
  bool Blocking(const StrikeTrap* trap) { return map().IsBlockEnabled(trap->collisionBlock) != 0; }
  // A player in the trap's row.
  Character* AddPlayer() {
    Character* player = AddCharacter(4, kUnit, kUnit, "player");
    world_->player = player;
    return player;
  }
};

TEST_F(StrikeTrapTest, TrapsOfARegionAreStaggeredByTheirPlaceInIt) {
  const struct {
    int32_t x;
    int32_t phase_ms;
    int32_t start;
  } cases[] = {{0, 0, 0}, {kUnit, 0, 30}, {3 * kUnit, 0, 92}, {4 * kUnit, 0, 15}, {3 * kUnit, 1000, 152}};
  // The third and fifth traps share x = 3 units and differ in phase alone: 1000 ms is 60 steps,
  // and 92 + 60 = 152. So the start comes from x and phase, not from the index in the list. It
  // does not simply grow with x either, since 4 units gives 15.
  for (const auto& c : cases) MakeTrap(c.x, c.phase_ms);
  Finish(room_a_);
  for (int32_t i = 0; i < 5; ++i) {
    auto* trap = dynamic_cast<StrikeTrap*>(level().typeLists[kStrikeTrapTypeCode][i]);
    EXPECT_EQ(trap->cycleCounter, cases[i].start) << cases[i].x;
  }
}

TEST_F(StrikeTrapTest, ReadMakesATwoUnitBlockAndThePlacesOfItsCentreAndLight) {
  StrikeTrap* trap = MakeTrap(3 * kUnit);
  Finish(room_a_);
  ASSERT_NE(trap, nullptr);
  // Comparing the masked value with both bits demands both; a plain nonzero test would pass with
  // one of them.
  EXPECT_EQ(trap->flags & (kEntityInteractionTarget | kEntityNearCameraOnly),
            kEntityInteractionTarget | kEntityNearCameraOnly);
  const CollisionSegment& block = map().blocks[trap->collisionBlock];
  EXPECT_EQ(block.key, 3 * kUnit);
  EXPECT_EQ(block.low, kUnit);
  EXPECT_EQ(block.high, 3 * kUnit);
  int32_t cx = 0, cy = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  trap->GetCenter(&cx, &cy);
  trap->GetBox(&x0, &x1, &y0, &y1);
  EXPECT_EQ(cx, 3 * kUnit);
  EXPECT_EQ(cy, 2 * kUnit);
  // 0x28F is 655, about a hundredth of a unit to each side, so the box is a thin upright strip
  // around the trap's x.
  EXPECT_EQ(x0, 3 * kUnit - 0x28F);
  EXPECT_EQ(x1, 3 * kUnit + 0x28F);
  EXPECT_EQ(y1, 3 * kUnit);
  EXPECT_FLOAT_EQ(trap->light->position.x, 3.0f);
  EXPECT_FLOAT_EQ(trap->light->position.y, 2.0f);
  EXPECT_EQ(trap->currentAnimation, trap->restAnimation);
  EXPECT_GE(trap->strikeAnimation, 0);
  // The model is clipped by two pairs: at the trap's foot, then at its top.
  ASSERT_EQ(trap->model->clipPlaneCount, 2);
  EXPECT_EQ(trap->model->clipPlaneKinds[0], 2);
  EXPECT_FLOAT_EQ(trap->model->clipPlaneHeights[0], 1.0f);
  EXPECT_EQ(trap->model->clipPlaneKinds[1], 1);
  EXPECT_FLOAT_EQ(trap->model->clipPlaneHeights[1], 3.0f);
}

TEST_F(StrikeTrapTest, ATrapStrikesOnItsCycleWhileThePlayerIsAtItsHeightAndThenBlocksTheWay) {
  StrikeTrap* trap = MakeTrap(3 * kUnit);
  Character* player = AddPlayer();
  Finish(room_a_);
  player->ResolveLinks();
  Step(16);  // switched on in the first of them, 92 on the counter
  EXPECT_EQ(trap->visible, 1);
  EXPECT_EQ(trap->currentAnimation, trap->restAnimation);
  // At rest it meets the player without striking.
  EXPECT_EQ(trap->struck, 0);
  EXPECT_EQ(player->health, 3);
  EXPECT_EQ(trap->model->drawParam, nullptr);
  EXPECT_NE(trap->flags & kEntityNearCameraOnly, 0u);
  // Sixteen steps leave the trap at rest; the seventeenth starts the strike and drops the
  // near-camera flag with it.
  Step();
  EXPECT_EQ(trap->currentAnimation, trap->strikeAnimation);
  EXPECT_EQ(trap->flags & kEntityNearCameraOnly, 0u);
  // The player takes part in the interaction: struck while the strike lasts.
  Step();
  EXPECT_EQ(trap->struck, 1);
  EXPECT_EQ(trap->model->drawParam, reinterpret_cast<const TextureSubstitutionList*>(trap->textureSet));
  // Sounds() hands over what was played since its last call, so this clears the list and the 9
  // expected below has to come from the rest of the strike.
  Sounds();
  int strike_steps = 0;
  // The limit of 100 keeps a strike that does not end from hanging the test; the hold check after
  // the loop then fails instead.
  while (trap->currentAnimation == trap->strikeAnimation && strike_steps < 100) {
    EXPECT_FALSE(Blocking(trap));
    Step();
    ++strike_steps;
  }
  EXPECT_EQ(trap->currentAnimation, trap->holdAnimation);
  EXPECT_EQ(trap->holdCountdown, kStrikeHoldSteps);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{9});
  int blocking = 0;
  float first_parameter = trap->firstRenderObject->colourScale;
  for (int step = 0; step < 60 && trap->currentAnimation == trap->holdAnimation; ++step) {
    // Blocking is sampled before each step, so the state right after the strike counts as the
    // first of the kStrikeHoldSteps blocked steps.
    if (Blocking(trap)) ++blocking;
    Step();
  }
  EXPECT_EQ(blocking, kStrikeHoldSteps);
  EXPECT_EQ(trap->currentAnimation, trap->restAnimation);
  EXPECT_FALSE(Blocking(trap));
  EXPECT_FLOAT_EQ(first_parameter, 1.0f);  // the sine starts at its low end
  EXPECT_FLOAT_EQ(trap->firstRenderObject->colourScale, guest_data::kTrapRestParameter);
}

TEST_F(StrikeTrapTest, ATrapAwayFromThePlayerKeepsCountingButStrikesNoMore) {
  StrikeTrap* trap = MakeTrap(3 * kUnit);
  Character* player = AddPlayer();
  Finish(room_a_);
  player->ResolveLinks();
  Step();
  player->y = 4 * kUnit;  // three rows up
  Step();
  EXPECT_EQ(trap->visible, 0);
  const int32_t counter = trap->cycleCounter;
  Step(120);
  // The counter gains exactly one a step while the trap is off: it is neither stopped nor wrapped
  // in these 120 steps.
  EXPECT_EQ(trap->cycleCounter, counter + 120);
  EXPECT_EQ(trap->currentAnimation, trap->restAnimation);
  // Without a player the trap stays off.
  world_->player = nullptr;
  Step();
  EXPECT_EQ(trap->visible, 0);
  // Coming back on, it starts its cycle afresh with no hold left over.
  trap->holdCountdown = 5;
  world_->player = player;
  player->y = kUnit;
  Step();
  EXPECT_EQ(trap->visible, 1);
  EXPECT_EQ(trap->holdCountdown, 0);
  EXPECT_EQ(map().IsBlockEnabled(trap->collisionBlock), 0);
}

TEST_F(StrikeTrapTest, ARestoredHoldGoesOnWithItsCountdownAndBlock) {
  StrikeTrap* trap = MakeTrap(3 * kUnit);
  Character* player = AddPlayer();
  Finish(room_a_);
  player->ResolveLinks();
  MemoryStream before(kStreamReadWrite, 0, nullptr);
  trap->SaveState(before);
  while (trap->currentAnimation != trap->holdAnimation) Step();
  // Ten steps into the hold, so the saved countdown is neither full nor zero and a load that
  // merely restarted the hold would show.
  Step(10);
  MemoryStream saved(kStreamReadWrite, 0, nullptr);
  trap->SaveState(saved);
  // The other save tests find the same 26 bytes in front. The 13 of the trap fit three 4-byte
  // values, the countdown, the counter and the animation, and the struck byte.
  EXPECT_EQ(saved.size(), 26 + 13);
  const int32_t countdown = trap->holdCountdown, counter = trap->cycleCounter;
  // Long enough to outlast the hold. With the block off here, the blocking seen at the end has to
  // come from the loaded state.
  Step(40);
  ASSERT_FALSE(Blocking(trap));
  const auto* struck_textures = reinterpret_cast<const TextureSubstitutionList*>(trap->textureSet);
  ASSERT_NE(struck_textures, nullptr);
  // A state from before the strike takes the struck textures off.
  before.Seek(0, kSeekSet);
  trap->LoadState(before);
  EXPECT_EQ(trap->struck, 0);
  EXPECT_EQ(trap->model->drawParam, nullptr);
  saved.Seek(0, kSeekSet);
  trap->LoadState(saved);
  EXPECT_EQ(trap->holdCountdown, countdown);
  EXPECT_EQ(trap->cycleCounter, counter);
  EXPECT_EQ(trap->currentAnimation, trap->holdAnimation);
  EXPECT_EQ(trap->struck, 1);
  EXPECT_EQ(trap->model->drawParam, struck_textures);  // it had struck
  Step();
  EXPECT_TRUE(Blocking(trap));
  EXPECT_EQ(trap->holdCountdown, countdown - 1);
}

}  // namespace
}  // namespace object_test
