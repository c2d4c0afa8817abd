// The world's services that read character fields: characters by kind and side, the opponent candidate,
// the faced objects, the camera back on the player and the companion's set-up.
#include <gtest/gtest.h>

#include <memory>

#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/render/scene/scene_renderer.h"
#include "game/render/view_camera.h"
#include "game/world/camera.h"
#include "game/world/level.h"
#include "game/world/plate_switch.h"
#include "game/world/world.h"
#include "tests/game/world/world_motion_fixture.h"

namespace {

// Checks the world queries that pick characters and objects by kind, side, region, row, facing and
// state, along with the camera's return to the player and a companion's set-up. The fixture loads
// the sample level once per test and looks up two rooms; Add and AddObject then put entities
// straight into that level. Positions are 16.16 fixed point, so U is 1.0. The tests that search
// for characters, traps and plates call List once their entities are in, before the first query.
constexpr int32_t U = 0x10000;

using world_test::IdAction;

// A type-16 plate whose answers the test sets.
class Plate : public Entity, public PlateSwitch {
 public:
  using Entity::Entity;
  uint8_t IsClosedPlate() override { return closed; }
  uint8_t IsTargetEngaged() override { return engaged; }
  // Both answers start at 1, so a plate that is also visible counts as a target until a test
  // clears one of them.
  uint8_t closed = 1, engaged = 1;
};

class WorldCharacterQueriesTest : public world_test::WorldTest {
 protected:
  // The parts must be loaded before the rooms can be found by name. A fatal failure here keeps the
  // test body from running, so no test works with missing rooms.
  void SetUp() override {
    world_test::WorldTest::SetUp();
    StartWorld();
    World& world = MakeWorld();
    ASSERT_TRUE(LoadParts(world));
    room_a_ = world.FindEntityByName("room_a");
    room_b_ = world.FindEntityByName("room_b");
  }
  // A character in the level: kind, side, x (row 1 of room_a unless moved), facing +1, alive and visible.
  Character& Add(int32_t kind, int32_t side, int32_t x, Entity* region = nullptr) {
    auto* c = new Character(3, world_.get());
    c->kind = kind;
    c->side = side;
    c->x = x;
    c->y = U;
    c->facing = 1;
    c->visible = 1;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(world_->level->AddEntity(c));
    c->region = region != nullptr ? region : room_a_;
    return *c;
  }
  // Objects are one unit wide and high, and the distance tests depend on that width. The region is
  // not set here; a test that needs one assigns it itself.
  template <class T>
  T& AddObject(int32_t code, int32_t x) {
    auto* o = new T(code, world_.get());
    o->x = x;
    o->y = U;
    o->w = U;
    o->h = U;
    EXPECT_TRUE(world_->level->AddEntity(o));
    return *o;
  }
  // The type lists without resolving links again (which would find the regions anew).
  void List() { world_->level->AllocateTypeLists(); }

  Entity* room_a_ = nullptr;
  Entity* room_b_ = nullptr;
};

TEST_F(WorldCharacterQueriesTest, CharactersAreFoundByKindAndByOpposingSide) {
  World& world = *world_;
  Character& hero = Add(4, -1, U);
  Character& far = Add(5, 1, 2 * U, room_b_);
  Character& dead = Add(5, 1, 3 * U);
  dead.health = 0;
  Character& hidden = Add(6, 1, 3 * U);
  hidden.visible = 0;
  Character& ally = Add(5, -1, 3 * U);
  Character& foe = Add(6, 1, 4 * U);
  Character& companion = Add(14, 0, U);
  List();
  EXPECT_EQ(world.FindCharacterOfKind(5), &far);
  EXPECT_EQ(world.FindKind6Character(), &hidden);
  EXPECT_EQ(world.FindKind14Character(), &companion);
  EXPECT_EQ(world.FindCharacterOfKind(9), nullptr);
  EXPECT_EQ(world.FindOpposingType3Character(&hero), &foe);
  EXPECT_EQ(world.FindOpposingType3Character(&foe), &hero);
  EXPECT_EQ(world.FindOpposingType3Character(&ally), &foe);
  (void)companion;
}

TEST_F(WorldCharacterQueriesTest, TheContactIsACandidateOnlyWhenItCanBeEngaged) {
  World& world = *world_;
  Character& hero = Add(4, -1, U);
  Character& foe = Add(5, 1, 3 * U);
  hero.contact = &foe;
  EXPECT_EQ(world.GetEngageableContact(&hero), &foe);
  // Each case breaks exactly one condition of an otherwise valid pair, so a failure points at the
  // condition named in what.
  struct Case {
    const char* what;
    void (*spoil)(Character& hero, Character& foe, Entity* other_region);
  };
  const Case cases[] = {
      {"the same side", [](Character&, Character& f, Entity*) { f.side = -1; }},
      {"another region", [](Character&, Character& f, Entity* r) { f.region = r; }},
      {"another row", [](Character&, Character& f, Entity*) { f.y = 3 * U; }},
      {"behind", [](Character& h, Character&, Entity*) { h.facing = -1; }},
      {"defeated", [](Character&, Character& f, Entity*) { f.health = 0; }},
      {"invisible", [](Character&, Character& f, Entity*) { f.visible = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new pair for each case keeps one case's damage from leaking into the next.
    Character& h = Add(4, -1, U);
    Character& f = Add(5, 1, 3 * U);
    h.contact = &f;
    c.spoil(h, f, room_b_);
    EXPECT_EQ(world.GetOpponentCandidate(&h), nullptr);
  }
  hero.contact = nullptr;
  EXPECT_EQ(world.GetOpponentCandidate(&hero), nullptr);
}

TEST_F(WorldCharacterQueriesTest, TheNearestFacedTrapOrEngagedPlateIsFound) {
  World& world = *world_;
  Character& hero = Add(4, -1, U);  // x 1, facing right
  Entity& trap = AddObject<Entity>(21, 4 * U);  // 3.0 ahead
  Plate& plate = AddObject<Plate>(16, 4 * U);   // as far
  AddObject<Entity>(21, -3 * U);                // behind
  plate.visible = 1;
  List();
  for (Entity* e : {&trap, static_cast<Entity*>(&plate)}) e->region = room_a_;
  // The object behind was the second of type 21 to be added, so it is entry 1, after the trap. It
  // is reached through the list, which is why List has to run first.
  world.level->typeLists[21][1]->region = room_a_;
  int32_t distance = 0;
  EXPECT_EQ(world.QueryType21And16Objects(&hero, &distance), &trap);  // the trap when equal
  EXPECT_EQ(distance, 3 * U);
  plate.x = 3 * U;
  EXPECT_EQ(world.QueryType21And16Objects(&hero, &distance), &plate);
  EXPECT_EQ(distance, 2 * U);
  // Clearing any one of the three flags is enough to drop the nearer plate at 2.0, and the search
  // falls back to the trap at 3.0. Each flag is restored before the next is tried.
  for (uint8_t* answer : {&plate.closed, &plate.engaged, &plate.visible}) {
    *answer = 0;
    EXPECT_EQ(world.QueryType21And16Objects(&hero, &distance), &trap);
    *answer = 1;
  }
  // Facing left, the object behind is the one faced: its distance is from its right side.
  hero.facing = -1;
  // The object spans -3.0 to -2.0, so from the hero at 1.0 its right side is 3.0 away; measuring
  // to its x would give 4.0.
  EXPECT_EQ(world.QueryType21And16Objects(&hero, &distance), world.level->typeLists[21][1]);
  EXPECT_EQ(distance, 3 * U);
  // With both type 21 objects in another region and the plate invisible nothing qualifies, and the
  // distance is set to -1 rather than keeping its last value.
  trap.region = room_b_;
  world.level->typeLists[21][1]->region = room_b_;
  hero.facing = 1;
  plate.visible = 0;
  EXPECT_EQ(world.QueryType21And16Objects(&hero, &distance), nullptr);
  EXPECT_EQ(distance, -1);
}

TEST_F(WorldCharacterQueriesTest, ThePlayersKindDecidesItsEffectsAndTheCameraReturnsToIt) {
  World& world = *world_;
  Character& hero = Add(4, -1, U);
  world.player = &hero;
  EXPECT_EQ(world.IsPlayerNotKind4(), 0);
  for (int32_t slot = 8; slot <= 15; ++slot) EXPECT_EQ(world.IsEffectUsedInLevel(slot), 0) << slot;
  hero.kind = 6;
  EXPECT_EQ(world.IsPlayerNotInState4(), 1);
  EXPECT_EQ(world.IsEffectUsedInLevel(8), 1);

  world.scene->viewCamera = new ViewCamera;
  world.scene->viewCamera->Init();
  world.camera = new Camera(&world);
  // The camera is first aimed at the room, so the checks below can pass only if the focus call
  // replaces that target. Its argument, 6, becomes the blend length.
  world.camera->SetTarget(room_a_, 3);
  world.FocusCameraOnPlayer(6);
  EXPECT_EQ(world.camera->followedEntity, &hero);
  EXPECT_EQ(world.camera->followMode, 0);
  EXPECT_EQ(world.camera->blendLength, 6);
}

TEST_F(WorldCharacterQueriesTest, ACompanionWithoutACarriedStreamIsSwitchedOffHiddenAndSentAway) {
  World& world = *world_;
  ActionClassTable classes;
  // Only two ids get a class: 0, the state the companion starts in, and 189, the one it is sent
  // to. The switch is checked as pending, not as already made.
  classes.classes[0] = &MakeAction<IdAction<0>>;
  classes.classes[189] = &MakeAction<IdAction<189>>;
  Character& companion = Add(14, 0, U);
  companion.registry = new ActionRegistry(&companion, classes);
  companion.registry->SwitchStateNow(0);
  companion.SetShown(1);
  world.SetUpCompanion();
  EXPECT_EQ(companion.visible, 0);
  EXPECT_EQ(companion.shown, 0);
  EXPECT_EQ(companion.registry->GetPendingStateId(), 189);
}

}  // namespace
