// What hangs on a character and what it keeps: the held object, the model's placement each frame, and
// the state record of the world's snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "game/data/memory_stream.h"
#include "game/render/frame_tree.h"
#include "game/render/model/animated_model.h"
#include "tests/game/character/character_fixture.h"

namespace character_test {
namespace {

class CharacterControlTest : public CharacterTest {
 protected:
  // An object of the type code with the runner model as its first render object, added to the level.
  Entity& Object(int32_t type_code) {
    auto* e = new Entity(type_code, world_.get());
    EXPECT_NE(e->AddModelObject(Id(character_files::kRunnerModelName)), nullptr);
    e->flags = kEntityInteractionTarget;
    EXPECT_TRUE(world_->level->AddEntity(e));
    return *e;
  }

  static std::vector<uint8_t> Saved(Character& c) {
    MemoryStream out(kStreamReadWrite, 4096, nullptr);
    c.SaveState(out);
    const auto* bytes = out.buffer();
    return {bytes, bytes + out.Tell()};
  }
};

void ExpectRow(const GfxMatrix& m, int row, float a, float b, float c) {
  SCOPED_TRACE(row);
  EXPECT_NEAR(m.m[row][0], a, 1e-5f);
  EXPECT_NEAR(m.m[row][1], b, 1e-5f);
  EXPECT_NEAR(m.m[row][2], c, 1e-5f);
}

TEST_F(CharacterControlTest, TheModelIsPlacedAtTheDrawnPositionTurnedToTheFacing) {
  Character& c = Fresh();
  struct Case {
    int32_t facing;
    float forward;  // the model looks along +z: facing +1 turns it to +x
  };
  for (const Case k : {Case{1, 1.0f}, Case{-1, -1.0f}}) {
    SCOPED_TRACE(k.facing);
    c.facing = k.facing;
    c.drawX = 3 * kUnit + kUnit / 4;  // 3.25
    c.drawY = -kUnit / 2;
    c.model->matrixValid = 1;
    c.SyncRender(nullptr);
    c.model->UpdateMatrix();
    // Scale 1, a quarter turn about y, then the translation.
    ExpectRow(c.model->world, 0, 0, 0, -k.forward);
    ExpectRow(c.model->world, 1, 0, 1, 0);
    ExpectRow(c.model->world, 2, k.forward, 0, 0);
    ExpectRow(c.model->world, 3, 3.25f, -0.5f, 0);
  }
}

TEST_F(CharacterControlTest, AHeldObjectFollowsTheHandUntilItIsLetGo) {
  Character& c = Fresh({}, 2 * kUnit);
  Entity& thing = Object(5);
  Drawable* drawn = thing.firstRenderObject;
  ASSERT_NE(drawn, nullptr);

  const int32_t bound = c.model->bindingCount;  // the character's own attachments
  // Nothing in reach: nothing taken.
  EXPECT_EQ(c.AttachHeldObject(), 0);
  EXPECT_EQ(c.heldObject, nullptr);
  c.DetachHeldObject();  // nothing held: nothing happens
  EXPECT_EQ(c.model->bindingCount, bound);

  c.reachObject = &thing;
  EXPECT_EQ(c.AttachHeldObject(), 1);
  EXPECT_EQ(c.heldObject, &thing);
  EXPECT_EQ(thing.flags, 0u);  // out of the interactions while held
  EXPECT_EQ(c.model->bindingCount, bound + 1);

  // Drawn: in the hand (0, 1.2, 0.4 in the model), a quarter turn to +x from (2, 0).
  c.facing = 1;
  c.drawX = 2 * kUnit;
  c.drawY = 0;
  c.SyncRender(nullptr);
  EXPECT_NEAR(drawn->position.x, 2.4f, 1e-4f);
  EXPECT_NEAR(drawn->position.y, 1.2f, 1e-4f);
  EXPECT_NEAR(drawn->position.z, 0.0f, 1e-4f);

  // A take with nothing in reach keeps what is held.
  c.reachObject = nullptr;
  EXPECT_EQ(c.AttachHeldObject(), 0);
  EXPECT_EQ(c.heldObject, &thing);

  c.DetachHeldObject();
  EXPECT_EQ(c.heldObject, nullptr);
  EXPECT_EQ(thing.shown, 0);
  EXPECT_EQ(c.model->bindingCount, bound);
}

TEST_F(CharacterControlTest, ATypeTwentyTwoObjectIsLetGoWhenDrawnOutsideTheTakeAction) {
  Character& c = Fresh();
  Entity& pickup = Object(22);
  const int32_t bound = c.model->bindingCount;
  c.reachObject = &pickup;
  ASSERT_EQ(c.AttachHeldObject(), 1);
  c.DetachHeldObject();  // stays in the hand
  EXPECT_EQ(c.heldObject, &pickup);
  c.registry->SwitchStateNow(0);
  c.SyncRender(nullptr);
  EXPECT_EQ(c.heldObject, nullptr);
  EXPECT_EQ(pickup.shown, 0);
  EXPECT_EQ(c.model->bindingCount, bound);
}

TEST_F(CharacterControlTest, AStateRecordRestoresTheSameRecord) {
  // Both in the level before it is finished, so that a reference to the other can be saved.
  World& world = StartCharacters();
  Character& c = *AddCharacterAt(world, 2 * kUnit, 0);
  Character& other = *AddCharacterAt(world, 5 * kUnit, 0);
  FinishLevel(world);
  CommandScript commands({{0}, {0, 1}, {}, {2}});
  c.SetTimeOrLink(&commands);
  c.health = 2;
  c.facing = -1;
  c.actionFlags = 0x80000201;
  c.aiCountdownA = 7;
  c.engagedOnce = 1;
  c.Update();
  c.opponent = &other;
  const std::vector<uint8_t> before = Saved(c);
  const int32_t action = c.GetCurrentActionId();

  // Steps change the record; the restore takes it back.
  for (int i = 0; i < 20; ++i) c.Update();
  c.opponent = nullptr;
  c.health = 1;
  c.facing = 1;
  c.aiCountdownA = 0;
  c.x += 3 * kUnit;
  c.registry->SwitchStateNow(action + 1);
  ASSERT_NE(Saved(c), before);

  MemoryStream in(kStreamRead, static_cast<int>(before.size()), before.data());
  c.LoadState(in);
  EXPECT_EQ(in.Tell(), static_cast<int>(before.size()));
  EXPECT_EQ(Saved(c), before);
  EXPECT_EQ(c.opponent, &other);
  EXPECT_EQ(c.GetCurrentActionId(), action);
  EXPECT_EQ(c.health, 2);
}

TEST_F(CharacterControlTest, FieldsTheRecordDoesNotHoldKeepTheirValuesAcrossARestore) {
  Character& c = Fresh();
  const std::vector<uint8_t> before = Saved(c);
  const int32_t max_health = c.maxHealth;
  c.maxHealth = max_health + 4;  // in the record
  c.side = 1;                    // not in the record
  MemoryStream in(kStreamRead, static_cast<int>(before.size()), before.data());
  c.LoadState(in);
  EXPECT_EQ(c.maxHealth, max_health);
  EXPECT_EQ(c.side, 1);
}

}  // namespace
}  // namespace character_test
