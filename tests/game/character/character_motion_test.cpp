// The motion step (velocities from the flags, the contact push, the edge slide) and the model placement
// with the body and feet boxes.
#include <gtest/gtest.h>

#include "game/data/fixed_point.h"
#include "game/render/model/animated_model.h"
#include "game/world/solid_block.h"
#include "tests/game/character/character_fixture.h"

namespace character_test {
namespace {

class CharacterMotionTest : public CharacterTest {};

// 16.16 of a decimal value, truncated toward zero as the boxes are.
int32_t F(double v) { return static_cast<int32_t>(v * 65536.0); }

TEST_F(CharacterMotionTest, TheFlagsChooseWhereTheVelocityComesFrom) {
  struct Case {
    const char* what;
    const char* animation;  // null: none
    uint32_t flags;
    uint32_t record_facing;
    int32_t vx, vy;  // expected velocity after the step
  };
  // Walk moves 1 along z a second: 1092 (1/60 unit) a step; Step moves 0.25 along z and 0.5 up in 0.5 s.
  const Case cases[] = {
      {"root motion, facing +1", "Walk", kActionRootMotion, 1, 1092, 0},
      {"root motion, facing -1", "Walk", kActionRootMotion, 0, -1092, 0},
      {"root motion without an animation stops", nullptr, kActionRootMotion, 1, 0, 0},
      {"root motion up with the action's horizontal speed", "Step", kActionRootMotion | kActionUseVelocityX, 1, 0x300, 1092},
      {"the action's speeds", "Stand", kActionUseVelocityX | kActionUseVelocityY, 1, 0x300, -0x200},
      {"no source keeps the earlier velocity", "Stand", 0, 1, 0x55, 0x66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scripts()[0].setup = [&c](CharacterAction& a) {
      if (c.animation != nullptr) a.SetAnimation(c.animation, 0x10000);
      a.flags = c.flags;
    };
    CharacterRecord record = PlainRecord();
    record.facing = c.record_facing;
    Character& ch = Fresh({}, 2 * kUnit, 0, record);
    ch.actionVelocityX = 0x300;
    ch.actionVelocityY = -0x200;
    ch.velocityX = 0x55;
    ch.velocityY = 0x66;
    const int32_t x = ch.x;
    const int32_t y = ch.y;
    ch.Update();
    EXPECT_EQ(ch.velocityX, c.vx);
    EXPECT_EQ(ch.velocityY, c.vy);
    EXPECT_EQ(ch.x, x + c.vx);
    EXPECT_EQ(ch.y, y + c.vy);
    // Moving against the facing marks the action's flags, for the rest of the action.
    EXPECT_EQ((ch.actionFlags & kActionBackwards) != 0, c.vx * ch.facing < 0);
  }
}

TEST_F(CharacterMotionTest, AContactSharingTheCellPushesTheCharacterAwayByAShareOfTheOverlap) {
  struct Case {
    const char* what;
    int32_t action;        // the pushed character's current action
    uint32_t extra_flags;  // on the pushed character's flags
    int32_t health, contact_health, contact_side;  // side value of the contact's record
    int32_t contact_facing_word;
    int32_t push;
    int32_t half_width = kUnit / 4;
    int32_t contact_dx = kUnit / 4;
  };
  // The bodies are half a unit wide; the contact stands 0.25 to the right: an overlap of 0.25.
  const Case cases[] = {
      {"facing the pushed one, it goes left at the plain rate", 0, 0, 3, 3, 2, 0, -3276},
      {"from a contact on its left it goes right", 0, 0, 3, 3, 2, 0, 3276, kUnit / 4, -kUnit / 4},
      {"from a contact on its left facing away", 0, 0, 3, 3, 2, 1, 3276, kUnit / 4, -kUnit / 4},
      {"facing away, the direction is still from the contact", 0, 0, 3, 3, 2, 1, -3276},
      {"in the engaged actions at the slow rate, whatever the contact", 120, 0, 3, 3, -1, 0, -1638},
      {"after a wall contact at the slow rate", 0, kActionForceObjectTest | kActionWallResponse, 3, 3, 2, 0, -1638},
      {"no push with 0x100000", 0, kActionNoContactPush, 3, 3, 2, 0, 0},
      {"no push when dead", 0, 0, 0, 3, 2, 0, 0},
      {"no push from a dead contact", 0, 0, 3, 0, 2, 0, 0},
      {"no push from a contact without a side index outside the engaged actions", 0, 0, 3, 3, -1, 0, 0},
      {"no push when the bodies do not overlap", 0, 0, 3, 3, 2, 0, 0, kUnit / 16},
      {"narrower bodies overlap less", 0, 0, 3, 3, 2, 0, -1638, kUnit / 16 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterRecord other_record = PlainRecord();
    other_record.side = c.contact_side;
    other_record.facing = static_cast<uint32_t>(c.contact_facing_word);
    Character& pushed = Fresh({}, 2 * kUnit);
    Character& contact = Fresh({}, 2 * kUnit + c.contact_dx, 0, other_record);
    pushed.Update();
    contact.Update();
    if (c.action != 0) {
      pushed.RequestAction(c.action);
      pushed.Update();
    }
    for (Character* ch : {&pushed, &contact}) {
      ch->bodyBoxLeft = -c.half_width;
      ch->bodyBoxRight = c.half_width;
    }
    pushed.contact = &contact;
    pushed.health = c.health;
    contact.health = c.contact_health;
    pushed.actionFlags |= c.extra_flags;
    pushed.objectTestResult = (c.extra_flags & kActionForceObjectTest) != 0 ? 1 : 0;
    pushed.velocityX = 0;
    const int32_t x = pushed.x;
    pushed.UpdateMotion();
    EXPECT_EQ(pushed.contactPush, c.push);
    EXPECT_EQ(pushed.x, x + c.push);
  }
}

// After the move: the support test (three actions count as unsupported whatever lies below), the wall
// flags' forced object test, and root motion that a missing animation does not supply.
TEST_F(CharacterMotionTest, TheMoveEndsWithTheSupportAndWallTestsOfItsFlags) {
  const struct {
    int32_t action;
    int32_t x;
    uint8_t supported;
  } support[] = {{0, 2 * kUnit, 1}, {38, 2 * kUnit, 0}, {57, 2 * kUnit, 0}, {67, 2 * kUnit, 0}, {0, F(6.5), 0}};
  for (const auto& k : support) {
    Character& ch = Fresh({}, k.x);
    ch.Update();
    if (k.action != 0) {
      ch.RequestAction(k.action);
      ch.Update();
    }
    ch.actionFlags = 0;
    ch.velocityX = ch.velocityY = 0;
    ch.supported = 7;
    ch.UpdateMotion();
    EXPECT_EQ(ch.supported, k.supported) << k.action << " at " << k.x;
  }
  // On open floor the wall test finds nothing; with the wall response the forcing flag sets the result.
  const struct {
    uint32_t flags;
    uint8_t result;
  } walls[] = {{kActionWallResponse | kActionForceObjectTest, 1}, {kActionWallResponse, 0}, {kActionForceObjectTest, 0}};
  for (const auto& k : walls) {
    Character& ch = Fresh({}, 2 * kUnit);
    ch.Update();
    ch.actionFlags = k.flags;
    ch.velocityX = ch.velocityY = 0;
    ch.UpdateMotion();
    EXPECT_EQ(ch.objectTestResult, k.result) << k.flags;
  }
  // Root motion without an animation stops the character, whatever motion the model still holds.
  Scripts()[0].setup = [](CharacterAction& a) { a.flags = kActionRootMotion; };
  Character& ch = Fresh({}, 2 * kUnit);
  ch.Update();
  ASSERT_NE(ch.model, nullptr);
  ch.model->motion = {0.0f, 0.5f, 1.0f};
  ch.velocityX = ch.velocityY = 0x55;
  ch.UpdateMotion();
  EXPECT_EQ(ch.velocityX, 0);
  EXPECT_EQ(ch.velocityY, 0);
}

TEST_F(CharacterMotionTest, OnTheUnflooredHalfOfACellTheBodySlidesOffTheEdge) {
  // The sample map's floor runs from -1 to 5 (cell 5 is floored on its left half only) and from 8 on
  // (cell 8 on its right half only).
  struct Case {
    int32_t x;
    int32_t slide;
  };
  const Case cases[] = {
      {F(5.1), 0x2000},   // right of the centre, the box across it: a quarter of its width
      {F(4.9), 0},        // left of the centre: on the floored half
      {F(5.4), 0},        // the box no longer crosses the centre
      {F(7.9), -0x2000},  // cell 8: left of the centre, floored on the right
      {F(2.0), 0},        // a floored cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Character& ch = Fresh({}, c.x);
    ch.Update();
    ch.bodyBoxLeft = -kUnit / 4;
    ch.bodyBoxRight = kUnit / 4;
    ch.actionFlags = kActionEdgeSlide;
    ch.velocityX = 0;
    ch.UpdateMotion();
    EXPECT_EQ(ch.velocityX, c.slide);
  }
}

// In the engaged actions (115 to 162 but 121) the region's wall behind the character stands for its own
// wall test: its left wall facing +1, its right wall facing -1. The wall test looks behind only while the
// character moves backwards, so only a backwards step meets it; the wall ahead is never put up.
TEST_F(CharacterMotionTest, InTheEngagedActionsTheRegionsWallBehindStandsForTheCharactersWallTest) {
  // room_a runs from 0 to 5 over the sample floor (from -1 to 5); its wall columns stand at 0 and 5.
  struct Case {
    const char* what;
    int32_t action, health;
    int32_t wall_x;  // the wall the step comes to
    int32_t facing;
    bool backwards;
    uint8_t hit;
  };
  const Case cases[] = {
      {"facing +1, backwards onto the left wall", 120, 3, 0, 1, true, 1},
      {"facing -1, backwards onto the right wall", 120, 3, 5 * kUnit, -1, true, 1},
      {"facing +1, forwards onto the right wall", 120, 3, 5 * kUnit, 1, false, 0},
      {"facing -1, forwards onto the left wall", 120, 3, 0, -1, false, 0},
      {"outside the engaged actions", 0, 3, 0, 1, true, 0},
      {"in action 121", 121, 3, 0, 1, true, 0},
      {"with no health left", 120, 0, 0, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Character& ch = Fresh({}, 2 * kUnit);
    ch.Update();
    if (c.action != 0) {
      ch.RequestAction(c.action);
      ch.Update();
    }
    ASSERT_EQ(ch.GetCurrentActionId(), c.action);
    auto* room = dynamic_cast<SolidBlock*>(world_->FindEntityByName("room_a"));
    ASSERT_NE(room, nullptr);
    ch.region = room;
    ch.health = c.health;
    ch.facing = c.facing;
    ch.actionFlags = 0;
    // The step's direction: backwards is against the facing. The body edge it leads with ends a little past
    // the wall, the reference point short of it.
    const int32_t direction = c.backwards ? -c.facing : c.facing;
    const int32_t past = kUnit / 16;
    ch.velocityX = direction * 0x100;
    ch.UpdateModelAndBoxes();
    const int32_t lead = direction > 0 ? ch.bodyBoxRight : ch.bodyBoxLeft;
    ASSERT_GT((lead - ch.referenceOffsetX) * direction, past) << "a body too narrow for the fixture";
    ch.x = c.wall_x - lead + direction * past - ch.velocityX;
    ch.UpdateMotion();
    EXPECT_EQ(ch.objectTestResult, c.hit);
    // Up only for the test.
    EXPECT_EQ(world_->collisionMap->IsBlockEnabled(room->leftWall), 0);
    EXPECT_EQ(world_->collisionMap->IsBlockEnabled(room->rightWall), 0);
  }
}

TEST_F(CharacterMotionTest, TheBodyAndFeetBoxesComeFromTheModelsFrames) {
  Scripts()[0].setup = [](CharacterAction& a) { a.SetAnimation("Stand", 0x10000); };
  for (uint32_t facing_word : {1u, 0u}) {
    SCOPED_TRACE(facing_word);
    CharacterRecord record = PlainRecord();
    record.facing = facing_word;
    Character& c = Fresh({}, 2 * kUnit, 0, record);
    c.Update();
    const int f = c.facing;
    // Facing +1 the body spans -0.2 to 0.3; facing -1 it is mirrored. The hand frame is left out.
    EXPECT_NEAR(c.bodyBoxLeft, f > 0 ? F(-0.2) : F(-0.3), 2);
    EXPECT_NEAR(c.bodyBoxRight, f > 0 ? F(0.3) : F(0.2), 2);
    EXPECT_NEAR(c.bodyBoxBottom, 0, 2);
    EXPECT_NEAR(c.bodyBoxTop, F(1.4), 2);
    EXPECT_NEAR(c.feetBoxLeft, c.bodyBoxLeft, 2);
    EXPECT_NEAR(c.feetBoxRight, c.bodyBoxRight, 2);
    EXPECT_NEAR(c.feetBoxTop, F(0.04), 2);
    EXPECT_NEAR(c.referenceOffsetX, f > 0 ? F(0.05) : F(-0.05), 2);
    int32_t l, r, b, t, cx, cy;
    c.GetBox(&l, &r, &b, &t);
    c.GetCenter(&cx, &cy);
    EXPECT_EQ(l, c.x + c.bodyBoxLeft);
    EXPECT_EQ(t, c.y + c.bodyBoxTop);
    EXPECT_EQ(cx, c.x + (c.bodyBoxLeft + c.bodyBoxRight) / 2);
    EXPECT_EQ(cy, c.y + (c.bodyBoxBottom + c.bodyBoxTop) / 2);
  }

  // Off the floor height no frame is in the foot band: the feet box keeps its values; so it does with
  // 0x02000000.
  Character& c = Fresh();
  c.Update();
  const int32_t feet_top = c.feetBoxTop;
  const int32_t feet_left = c.feetBoxLeft;
  c.y = F(0.3);
  c.UpdateModelAndBoxes();
  EXPECT_EQ(c.feetBoxTop, feet_top);
  EXPECT_NEAR(c.bodyBoxTop, F(1.4), 2);
  c.y = 0;
  c.x += kUnit;
  c.actionFlags = kActionKeepFeetBox;
  c.UpdateModelAndBoxes();
  EXPECT_EQ(c.feetBoxLeft, feet_left);
  // Feet just below the floor are lifted onto it, their top at least one 16.16 unit above it.
  c.actionFlags = 0;
  c.y = F(-0.045);
  c.UpdateModelAndBoxes();
  EXPECT_EQ(c.y + c.feetBoxBottom, 0);
  EXPECT_EQ(c.y + c.feetBoxTop, 1);
  // In the grab actions the floor is the grab cell's row.
  c.RequestAction(90);
  c.Update();
  c.grabCellY = 1;
  c.y = F(0.96);
  c.UpdateModelAndBoxes();
  EXPECT_EQ(c.y + c.feetBoxBottom, kUnit);
}

TEST_F(CharacterMotionTest, ClippingKeepsABoxWithinTheCellOfItsFrontOrBackEdge) {
  struct Case {
    const char* what;
    uint32_t facing_word;
    uint32_t flags;
    int32_t x;
    int32_t left, right;  // absolute; kNone: as the frames give it
  };
  constexpr int32_t kNone = INT32_MIN;
  // Facing +1 at 3.1 the body spans 2.9 to 3.4; facing -1 at 3.2 it spans 2.9 to 3.4 too.
  const Case cases[] = {
      {"front rule, facing +1: the left edge to 0.01 before the right edge's cell", 1, kActionBodyClipFront, F(3.1),
       3 * kUnit - 655, kNone},
      {"front rule, facing +1, a left edge inside the cell stays", 1, kActionBodyClipFront, F(3.25), kNone, kNone},
      {"back rule, facing -1 clips the left edge too", 0, kActionBodyClipBack, F(3.2), 3 * kUnit - 655, kNone},
      {"front rule, facing -1: the right edge to 0.01 past the left edge's cell", 0, kActionBodyClipFront, F(3.2), kNone,
       3 * kUnit + 655},
      {"both rules: only the left edge", 1, kActionBodyClipFront | kActionBodyClipBack, F(3.1), 3 * kUnit - 655, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterRecord record = PlainRecord();
    record.facing = c.facing_word;
    Character& ch = Fresh({}, c.x, 0, record);
    ch.Update();
    const int32_t free_left = ch.x + ch.bodyBoxLeft;
    const int32_t free_right = ch.x + ch.bodyBoxRight;
    ch.actionFlags = c.flags;
    ch.UpdateModelAndBoxes();
    EXPECT_EQ(ch.x + ch.bodyBoxLeft, c.left != kNone ? c.left : free_left);
    EXPECT_EQ(ch.x + ch.bodyBoxRight, c.right != kNone ? c.right : free_right);
  }

  // The feet box stops one 16.16 unit inside the cell, and its reference point is taken before.
  Character& ch = Fresh({}, F(3.1));
  ch.Update();
  const int32_t reference = ch.referenceOffsetX;
  ch.actionFlags = kActionFeetClipFront;
  ch.UpdateModelAndBoxes();
  EXPECT_EQ(ch.x + ch.feetBoxLeft, 3 * kUnit + 1);
  EXPECT_EQ(ch.referenceOffsetX, reference);
  ch.actionFlags = kActionFeetClipBack;  // facing +1: the back rule clips the right edge
  ch.x = F(2.9);
  ch.UpdateModelAndBoxes();
  EXPECT_EQ(ch.x + ch.feetBoxRight, 3 * kUnit - 1);
}

TEST_F(CharacterMotionTest, TheFeetOverlapAndThePositionTestCountTouchingEdges) {
  Character& c = Fresh({}, 2 * kUnit);
  c.Update();
  c.feetBoxLeft = -kUnit / 4;
  c.feetBoxRight = kUnit / 4;
  c.feetBoxBottom = 0;
  c.feetBoxTop = kUnit / 8;
  struct Case {
    int32_t x, y, w, h;
    uint8_t overlaps, holds_position;
  };
  const Case cases[] = {
      {2 * kUnit + kUnit / 4, 0, kUnit, kUnit, 1, 0},  // touches the feet's right edge
      {2 * kUnit + kUnit / 4 + 1, 0, kUnit, kUnit, 0, 0},
      {kUnit, -kUnit, kUnit, kUnit, 1, 1},             // ends at the feet's left edge and at the position
      {kUnit, kUnit / 8 + 1, 2 * kUnit, kUnit, 0, 0},  // above the feet
      {kUnit, kUnit / 8, 2 * kUnit, kUnit, 1, 0},
  };
  for (const Case& k : cases) {
    Entity box(0, world_.get());
    box.x = k.x;
    box.y = k.y;
    box.w = k.w;
    box.h = k.h;
    EXPECT_EQ(c.OverlapsEntityBox(&box), k.overlaps) << k.x << " " << k.y;
    EXPECT_EQ(c.IsPositionInEntityBox(&box), k.holds_position) << k.x << " " << k.y;
  }
}

}  // namespace
}  // namespace character_test
