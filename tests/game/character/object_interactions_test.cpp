// How level objects and the world act on a character: the objects it notes each step, steering onto a
// falling block, being pushed, dropped, crushed, knocked down or defeated, a new region, placement at a
// named entity and the restart at the checkpoint.
#include <gtest/gtest.h>

#include <memory>

#include "game/world/objects/falling_block.h"
#include "tests/game/character/character_world_fixture.h"

namespace object_test {
namespace {

// Places characters in a small level, calls the routines through which objects and the world act
// on them, and reads back the requested action, health, motion and position. A request shows as
// the registry's pending state id, with -1 for none; 0 is a real action. Level objects and
// characters are added first and Finish follows, before any routine is called, while Thing makes
// loose entities that the test itself owns. Many tests run a table of cases over one character, so
// each pass must set again whatever the routine may have changed.
constexpr uint32_t kClimbing = 0x800000;

// Coordinates are fixed-point with 0x10000 to a unit, so kUnit / 4 is 0.25.
class ObjectInteractionsTest : public CharacterWorldTest {
 protected:
  // A plain entity of the type with its box's corner and size.
  std::unique_ptr<Entity> Thing(int32_t type_code, int32_t px, int32_t py, int32_t width = kUnit, int32_t height = kUnit) {
    // The returned pointer is the entity's owner. A character's slot that still names the entity
    // after the pointer goes out of scope is left dangling.
    auto e = std::make_unique<Entity>(type_code, world_.get());
    e->x = px;
    e->y = py;
    e->w = width;
    e->h = height;
    e->visible = 1;
    return e;
  }
  FallingBlock* Block(int32_t px) {
    // The record is a byte stream, so its parts must be appended in the order in which the block
    // reads them: box and model, the two signed values, then the light record.
    Bytes record = level_files::DrawableRecordBytes(Box("block", px, 0), Id(object_files::kBlockModelName));
    object_files::PutSigned(record, -1);
    object_files::PutSigned(record, -1);
    object_files::Append(record, object_files::LightRecordBytes(0, 0, 0, 0x10000, 0x8000, 0));
    return Add<FallingBlock>(kFallingBlockTypeCode, record);
  }
  // The character in action `current` (not one that the routines ask for), moving.
  static void Ready(Character* c, int32_t current, int32_t health) {
    SetAction(c, current);
    c->health = health;
    // Both velocities start away from zero, so Stopped can only hold if the routine under test
    // cleared them.
    c->velocityX = 0x123;
    c->velocityY = -0x456;
  }
  static int32_t Pending(const Character* c) { return c->registry->GetPendingStateId(); }
  static bool Stopped(const Character* c) { return c->velocityX == 0 && c->velocityY == 0; }
};

TEST_F(ObjectInteractionsTest, TheNotedObjectsFillTheirSlotsByTypeAndReach) {
  Character* c = AddCharacter(4, 2 * kUnit, 0);
  Finish(room_a_);
  // A usable object 0.5 wide: its centre is x + 0.25. Reach runs from 1.0 behind to 1.2 ahead (0x13332).
  struct Case {
    int32_t facing;
    // Counted along the facing: a positive value lies in front whichever way the character looks.
    int32_t centre_ahead;  // along the facing
    bool in_reach;
  } reach[] = {{1, 0x13332, true},   {1, 0x13333, false},  {1, -0x10000, true}, {1, -0x10001, false},
               {-1, 0x13332, true},  {-1, 0x13333, false}, {-1, -0x10000, true}, {-1, 0, true}};
  for (int32_t type : {22, 23}) {
    for (const Case& k : reach) {
      c->facing = k.facing;
      // Both slots are emptied first, so a result can't be left over from the case before.
      c->useCandidate = c->reachObject = nullptr;
      // Half the object's width is taken off to turn the wanted centre into a left edge. Facing -1
      // from 2.0 with 0x13332 ahead, the centre is 0xCCCE and the edge 0x8CCE.
      auto usable = Thing(type, c->x + k.centre_ahead * k.facing - kUnit / 4, 0, kUnit / 2);
      c->NoteObject(usable.get());
      // The candidate slot takes the object at any of these distances; only reachObject depends on
      // the reach.
      EXPECT_EQ(c->useCandidate, usable.get());
      EXPECT_EQ(c->reachObject, k.in_reach ? usable.get() : nullptr) << type << " " << k.facing << " " << k.centre_ahead;
      // The object is destroyed at the end of this pass, so neither slot may keep its address.
      c->useCandidate = c->reachObject = nullptr;
    }
  }
  c->facing = 1;
  auto exit = Thing(24, 0, 0);
  auto trap = Thing(17, 0, 0);
  auto gate_on = Thing(31, 0, 0);
  auto gate_off = Thing(31, 0, 0);
  gate_off->visible = 0;
  auto other = Thing(25, c->x, 0);
  c->NoteObject(exit.get());
  c->NoteObject(trap.get());
  c->NoteObject(gate_on.get());
  // Noted after the visible one of the same type, so a hidden object that was accepted would show
  // by replacing it.
  c->NoteObject(gate_off.get());
  c->NoteObject(other.get());
  EXPECT_EQ(c->exitObject, exit.get());
  EXPECT_EQ(c->type17Object, trap.get());
  EXPECT_EQ(c->type31Object, gate_on.get());
  EXPECT_EQ(c->frameObject, nullptr);
  // Type 25 stands right at the character and still fills neither of these slots.
  EXPECT_EQ(c->useCandidate, nullptr);

  // Type 18 under the feet (0.25 wide, x - 0.125 to x + 0.125): the first noted, replaced only by one
  // strictly nearer in x; one that misses the feet is not noted.
  auto far = Thing(18, c->x - kUnit / 2 + kUnit / 16, -kUnit / 2, kUnit / 2, kUnit / 2);  // centre 0.1875 left
  auto same = Thing(18, c->x - kUnit / 16, -kUnit / 2, kUnit / 2, kUnit / 2);  // centre 0.1875 right
  auto nearer = Thing(18, c->x - kUnit / 4 + kUnit / 32, -kUnit / 2, kUnit / 2, kUnit / 2);  // 1/32 right
  auto missed = Thing(18, c->x + kUnit, -kUnit / 2, kUnit / 2, kUnit / 2);
  c->NoteObject(missed.get());
  EXPECT_EQ(c->frameObject, nullptr);
  c->NoteObject(far.get());
  EXPECT_EQ(c->frameObject, far.get());
  c->NoteObject(same.get());
  EXPECT_EQ(c->frameObject, far.get()) << "as near: the first stays";
  c->NoteObject(nearer.get());
  EXPECT_EQ(c->frameObject, nearer.get());
  c->NoteObject(far.get());
  // Offering the farther object again changes nothing, so the result doesn't depend on the order
  // of the calls: 0.1875 is not less than 0.03125.
  EXPECT_EQ(c->frameObject, nearer.get());
  c->NoteObject(nullptr);
  c->frameObject = nullptr;
}

TEST_F(ObjectInteractionsTest, OnAFallingBlockTheCharacterSteersOntoItsCentre) {
  FallingBlock* block = Block(3 * kUnit);
  ASSERT_NE(block, nullptr);
  Character* c = AddCharacter(4, 2 * kUnit, 0);
  Finish(room_a_);
  c->model = Runner();
  c->model->PlayAnimation(c->model->FindAnimation("Walk"), 0.0f, true);
  // Set by hand instead of through NoteObject, so only the steering is tested here.
  c->frameObject = block;
  c->actionFlags = 0x1;
  c->actionVelocityX = 0;
  // A block that isn't falling is refused with 0, and neither the flags nor the speed are touched.
  EXPECT_EQ(c->MoveToObjectFrame(), 0) << "a block at rest";
  EXPECT_EQ(c->actionFlags, 0x1u);
  EXPECT_EQ(c->actionVelocityX, 0);
  block->state = kBlockFalling;
  int32_t cx = 0, cy = 0;
  block->GetCenter(&cx, &cy);
  for (int32_t facing : {1, -1}) {
    c->facing = facing;
    // The expected speed comes from the character's own helper, which takes the distance along the
    // facing. The centre lies to the right, so the distance is positive facing 1 and negative
    // facing -1.
    c->SetSpeedToCoverDistance((cx - c->x) * facing);
    const int32_t expected = c->actionVelocityX;
    // Cleared again, so the speed compared below is the one set by MoveToObjectFrame.
    c->actionVelocityX = 0;
    c->actionFlags = 0x1;
    EXPECT_EQ(c->MoveToObjectFrame(), 1);
    EXPECT_EQ(c->actionVelocityX, expected);
    EXPECT_GT(c->actionVelocityX, 0) << "towards the block, whichever way the character faces";
    // Flag 0x40 is added and the flag already there is kept.
    EXPECT_EQ(c->actionFlags, 0x1u | 0x40u);
  }
  block->state = kBlockAtRest;
  c->frameObject = nullptr;
  c->model = nullptr;
}

TEST_F(ObjectInteractionsTest, APushStepsForwardBackOrTakesTheObjectsActionAtOnce) {
  Character* c = AddCharacter(4, 2 * kUnit, 0);  // body from -0.25 to 0.25
  Finish(room_a_);
  // Differs from 16 and 18, so the pending request tells which of the three ways was taken.
  constexpr int32_t kAction = 100;
  struct Case {
    const char* what;
    int32_t facing;
    int32_t centre;  // of the object, from x
    int32_t offset;
    // The centre's distance along the facing less the offset. Facing -1 with the centre at -0.75
    // and an offset of 0.5 gives 0.75 - 0.5 = 0.25, a step forward; with the centre at 0.375 it
    // gives -0.375 - 0.5 = -0.875.
    int32_t step;
    // A positive step asks for 16. Otherwise the back edge at -0.25 decides: a centre in front of
    // it takes the object's action at once, one behind it asks for 18 and keeps the action in
    // followAction2 for afterwards.
    int32_t request, follow2;
  } cases[] = {
      {"already at the offset", 1, Fx(0.5), Fx(0.5), 0, kAction, -1},
      {"short of it: a step forward", 1, Fx(0.75), Fx(0.5), Fx(0.25), 16, -1},
      {"short of it by the least", 1, Fx(0.5) + 1, Fx(0.5), 1, 16, -1},
      {"past it by the least, inside the back edge", 1, Fx(0.5) - 1, Fx(0.5), -1, kAction, -1},
      {"past it, the object inside the back edge: its action", 1, Fx(0.25), Fx(0.5), -Fx(0.25), kAction, -1},
      {"past it, the object behind the back edge: a step back", 1, -Fx(0.375), Fx(0.5), -Fx(0.875), 18, kAction},
      {"facing -1, short of it", -1, -Fx(0.75), Fx(0.5), Fx(0.25), 16, -1},
      {"facing -1, behind the back edge", -1, Fx(0.375), Fx(0.5), -Fx(0.875), 18, kAction},
      {"facing -1, inside the back edge", -1, -Fx(0.125), Fx(0.5), -Fx(0.375), kAction, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Ready(c, 5, 3);
    c->facing = k.facing;
    c->followAction = c->followAction2 = -1;
    // The object is one unit wide, so half a unit is taken off to put its centre at k.centre.
    auto object = Thing(22, c->x + k.centre - kUnit / 2, 0);
    EXPECT_EQ(c->PushedByObject(object.get(), k.offset, kAction), 1);
    EXPECT_EQ(c->followAction, kAction);
    EXPECT_EQ(c->stepDistance, k.step);
    EXPECT_EQ(Pending(c), k.request);
    EXPECT_EQ(c->followAction2, k.follow2);
  }
  // No object: nothing asked for.
  Ready(c, 5, 3);
  EXPECT_EQ(c->PushedByObject(nullptr, 0, kAction), 0);
  EXPECT_EQ(Pending(c), -1);
}

TEST_F(ObjectInteractionsTest, FallingCrushingKnockingDownAndDefeatTakeTheHealthAndAskForTheirActions) {
  Character* c = AddCharacter(4, 2 * kUnit, 0);
  Finish(room_a_);
  auto object = Thing(17, 3 * kUnit, kUnit / 2, kUnit / 2);  // centre x 3.25, y 0.5
  enum Routine { kFall, kCrush, kKnockdown, kDefeat };
  // With health left, a fall asks for 165 and a crushing for 164. With none left each repeats only
  // from certain actions: a fall from 74, 75 or 168, a crushing from 178 when 164 or 179 came
  // before, which asks for 179. A maximum of 0 leaves the character untouched by a fall, a
  // crushing or a defeat.
  struct Case {
    const char* what;
    Routine routine;
    int32_t max_health, health, current, previous;
    int32_t request;  // -1: nothing
    int32_t health_after;
    bool stops;
    bool placed;  // at the object's centre x (and, falling, its y)
  } cases[] = {
      {"a fall with health left", kFall, 3, 2, 5, 0, 165, 0, true, true},
      {"a fall in action 74 with none", kFall, 3, 0, 74, 0, 165, 0, true, true},
      {"a fall in action 75 with none", kFall, 3, 0, 75, 0, 165, 0, true, true},
      {"a fall in action 168 with none", kFall, 3, 0, 168, 0, 165, 0, true, true},
      {"no fall in another action with none", kFall, 3, 0, 5, 0, -1, 0, false, false},
      {"no fall without a maximum", kFall, 0, 2, 5, 0, -1, 2, false, false},
      {"crushed with health left", kCrush, 3, 1, 5, 0, 164, 0, true, true},
      {"crushed again after 164", kCrush, 3, 0, 178, 164, 179, 0, false, false},
      {"crushed again after 179", kCrush, 3, 0, 178, 179, 179, 0, false, false},
      {"not crushed again after another", kCrush, 3, 0, 178, 5, -1, 0, false, false},
      {"not crushed again outside 178", kCrush, 3, 0, 5, 164, -1, 0, false, false},
      {"not crushed without a maximum", kCrush, 0, 2, 5, 0, -1, 2, false, false},
      {"crushed with a maximum of 1", kCrush, 1, 1, 5, 0, 164, 0, true, true},
      {"a fall with a maximum of 1", kFall, 1, 1, 5, 0, 165, 0, true, true},
      {"defeated with a maximum of 1", kDefeat, 1, 1, 5, 0, 169, 0, false, false},
      {"knocked down from 182", kKnockdown, 3, 2, 182, 0, 184, 0, true, false},
      {"knocked down from 183", kKnockdown, 3, 2, 183, 0, 185, 0, true, false},
      {"knocked down from another", kKnockdown, 3, 2, 5, 0, 168, 0, true, false},
      {"defeated", kDefeat, 3, 2, 5, 0, 169, 0, false, false},
      {"not defeated without a maximum", kDefeat, 0, 2, 5, 0, -1, 2, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A fall or a crushing moves the character, so every case starts from the same place.
    c->x = 2 * kUnit;
    c->y = 0;
    c->maxHealth = k.max_health;
    Ready(c, k.current, k.health);
    c->previousAction = k.previous;
    switch (k.routine) {
      case kFall: c->FallFromObject(object.get()); break;
      case kCrush: c->CrushedByObject(object.get()); break;
      case kKnockdown: c->Knockdown(); break;
      case kDefeat: c->DefeatByObject(); break;
    }
    EXPECT_EQ(Pending(c), k.request);
    EXPECT_EQ(c->health, k.health_after);
    EXPECT_EQ(Stopped(c), k.stops);
    EXPECT_EQ(c->x, k.placed ? 3 * kUnit + kUnit / 4 : 2 * kUnit);
    // A crushing leaves y alone. A fall takes the object's own y, 0.5, and not the middle of its
    // one-unit height.
    EXPECT_EQ(c->y, k.placed && k.routine == kFall ? kUnit / 2 : 0);
  }
  // A knockdown while 165 is asked for only takes the health and the motion.
  Ready(c, 5, 2);
  // From action 5 a knockdown would ask for 168, as in the table; the request already waiting
  // wins.
  c->RequestAction(165);
  c->Knockdown();
  EXPECT_EQ(Pending(c), 165);
  EXPECT_EQ(c->health, 0);
  EXPECT_TRUE(Stopped(c));
}

TEST_F(ObjectInteractionsTest, ANewRegionFindsTheOpposingContactThere) {
  Character* c = AddCharacter(4, 2 * kUnit, 0);
  Character* friend_ = AddCharacter(3, 3 * kUnit, 0, "friend");  // before the foe: the side decides
  Character* foe = AddCharacter(3, 3 * kUnit, 0, "foe");
  Character* old_contact = AddCharacter(3, 10 * kUnit, 0, "old");
  Finish(room_a_);
  // Hidden characters are passed over as contacts, so all four are shown before the region
  // changes.
  for (Character* ch : {c, foe, friend_, old_contact}) ch->visible = 1;
  c->side = 1;
  friend_->side = 1;
  foe->side = -1;
  old_contact->side = -1;
  foe->region = friend_->region = room_a_;
  old_contact->region = room_b_;
  c->region = room_b_;
  c->contact = old_contact;
  // A contact is held at both ends, so the old one is linked both ways to show that leaving the
  // region releases the other end too.
  old_contact->contact = c;
  c->RegionChanged(room_a_);
  EXPECT_EQ(c->region, room_a_);
  EXPECT_EQ(old_contact->contact, nullptr);
  EXPECT_EQ(c->contact, foe);
  EXPECT_EQ(foe->contact, c);
  EXPECT_EQ(c->entryPlaced, 1);

  // A defeated or hidden one is no contact.
  for (auto spoil : {+[](Character* f) { f->health = 0; }, +[](Character* f) { f->visible = 0; }}) {
    // Undoes what the previous pass spoiled, so each pass has a single reason to refuse the foe.
    foe->health = 3;
    foe->visible = 1;
    foe->contact = nullptr;
    spoil(foe);
    // Put back in the other region, so that entering room_a_ is a change again.
    c->region = room_b_;
    c->RegionChanged(room_a_);
    EXPECT_EQ(c->contact, nullptr);
    EXPECT_EQ(foe->contact, nullptr);
  }
  foe->health = 3;
  foe->visible = 1;

  // Climbing into a region of its own height keeps everything else: no new contact is looked for.
  c->contact = nullptr;
  // The foe still stands in room_a_, alive and visible, so only the climbing flag can keep it from
  // being found.
  c->region = room_b_;
  c->actionFlags |= kClimbing;
  c->RegionChanged(room_a_);
  EXPECT_EQ(c->region, room_a_);
  EXPECT_EQ(c->contact, nullptr);
  // One a whole unit higher is a new region like any other.
  auto high = Thing(1, 0, kUnit, 5 * kUnit, 5 * kUnit);
  foe->region = high.get();
  c->RegionChanged(high.get());
  EXPECT_EQ(c->contact, foe);
  c->actionFlags &= ~kClimbing;
  c->contact = foe->contact = nullptr;
  // `high` is a local, so neither character may keep it as a region.
  foe->region = nullptr;
  c->region = room_a_;
}

TEST_F(ObjectInteractionsTest, AKind7CharacterIsPutAtTheEntryOnItsFirstRegionOnly) {
  ASSERT_NE(AddObject(0, level_files::RecordBytes(Box(guest_data::kKind7EntryName, 4 * kUnit, kUnit))), nullptr);
  Character* c = AddCharacter(7, 2 * kUnit, 0);
  // A kind 3 character goes through the same steps, to show that being placed at the entry belongs
  // to kind 7.
  Character* plain = AddCharacter(3, 2 * kUnit, 0, "plain");
  Finish(room_a_);
  for (Character* ch : {c, plain}) {
    Ready(ch, 5, 3);
    // Turned away from the expected result, so facing 1 afterwards must come from the placement.
    ch->facing = -1;
    ch->RegionChanged(room_a_);
    // Both are marked as placed, though only the kind 7 character is moved.
    EXPECT_EQ(ch->entryPlaced, 1);
  }
  EXPECT_EQ(c->x, 4 * kUnit);
  EXPECT_EQ(c->y, kUnit);
  EXPECT_EQ(c->facing, 1);
  EXPECT_EQ(Pending(c), 190);
  EXPECT_TRUE(Stopped(c));
  EXPECT_EQ(plain->x, 2 * kUnit);
  EXPECT_EQ(Pending(plain), -1);
  // Once placed, not again.
  Ready(c, 5, 3);
  c->x = 2 * kUnit;
  // The mark set on the first region blocks a second placement, so the character stays where it
  // was put.
  c->RegionChanged(room_b_);
  EXPECT_EQ(c->x, 2 * kUnit);
  EXPECT_EQ(Pending(c), -1);
}

TEST_F(ObjectInteractionsTest, PlacingAtANamedEntityShowsTheCharacterAndKeepsItsClimbingFlag) {
  ASSERT_NE(AddObject(0, level_files::RecordBytes(Box("spot", 3 * kUnit, 2 * kUnit))), nullptr);
  Character* c = AddCharacter(3, kUnit, 0);
  Finish(room_a_);
  Ready(c, 5, 3);
  c->visible = 0;
  c->actionFlags |= kClimbing;
  // A name that no entity has leaves position, request and visibility as they were.
  c->PlaceAtEntity("nowhere", -1);
  EXPECT_EQ(c->x, kUnit);
  EXPECT_EQ(Pending(c), -1);
  EXPECT_EQ(c->visible, 0);
  c->PlaceAtEntity("spot", -1);
  EXPECT_EQ(c->x, 3 * kUnit);
  EXPECT_EQ(c->y, 2 * kUnit);
  EXPECT_EQ(c->facing, -1);
  // Action 0 is really asked for here, unlike the -1 after the unknown name.
  EXPECT_EQ(Pending(c), 0);
  EXPECT_EQ(c->visible, 1);
  EXPECT_NE(c->actionFlags & kClimbing, 0u);
}

TEST_F(ObjectInteractionsTest, TheCheckpointRestartPutsThePlayerAtTheMiddleOfItsBoxOnAWholeUnit) {
  Character* c = AddCharacter(4, kUnit, 0);
  Finish(room_a_);
  c->maxHealth = 3;
  struct Case {
    int32_t left, width, bottom;
    // x is half the sum of the left and right edges, y the bottom rounded to the nearest unit. A
    // left of 0x10000 with a width of 3 gives 131075 / 2 = 65537, or 1.0 + 1; a bottom of 0.6
    // gives one unit and 0.4 gives 0.
    int32_t x, y;
  } cases[] = {
      {Fx(1.25), Fx(0.5), Fx(0.6), Fx(1.5), kUnit},
      {Fx(1.25), Fx(0.5), Fx(0.4), Fx(1.5), 0},
      {Fx(1.0), 3, Fx(2.6), Fx(1.0) + 1, 3 * kUnit},   // half of an odd sum, toward zero
      {-0x10001, 0x10001, -Fx(0.6), -0x8000, -kUnit},  // toward zero also below it
  };
  for (const Case& k : cases) {
    auto restart = Thing(0, k.left, k.bottom, k.width, kUnit);
    // Points at this pass's local entity, so it has to be set anew for each case.
    world_->checkpoint = restart.get();
    Ready(c, 5, 1);
    // A queued action left from before the restart must not run after it.
    c->queuedAction = 7;
    c->RestartAtCheckpoint();
    EXPECT_EQ(c->health, 3);
    EXPECT_EQ(c->x, k.x) << k.left;
    EXPECT_EQ(c->y, k.y) << k.bottom;
    EXPECT_EQ(c->queuedAction, -1);
    EXPECT_EQ(Pending(c), 0);
  }
  // Without a restart point only the health comes back.
  world_->checkpoint = nullptr;
  Ready(c, 5, 1);
  // A position that none of the restarts above produces, so any placement would show.
  c->x = 7;
  c->RestartAtCheckpoint();
  EXPECT_EQ(c->health, 3);
  EXPECT_EQ(c->x, 7);
  EXPECT_EQ(Pending(c), -1);
}

}  // namespace
}  // namespace object_test
