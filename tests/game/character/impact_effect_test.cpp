// A long strike's impact: the pooled effect at a point of the character's model, wherever the model is.
#include <gtest/gtest.h>

#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/world/objects/falling_block.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

constexpr int32_t kImpactSlot = 17;

class ImpactEffectTest : public ObjectWorldTest {};

TEST_F(ImpactEffectTest, TheEffectStartsAtThePointOfTheModelThroughItsMatrix) {
  Bytes record = level_files::DrawableRecordBytes(Box("block", 2 * kUnit, 3 * kUnit), Id(object_files::kBlockModelName));
  object_files::PutSigned(record, -1);
  object_files::PutSigned(record, -1);
  object_files::Append(record, object_files::LightRecordBytes(0, 0, 0, 0x10000, 0x8000, 0));
  auto* block = Add<FallingBlock>(kFallingBlockTypeCode, record);
  ASSERT_NE(block, nullptr);
  Character* c = AddCharacter(4, 2 * kUnit, kUnit);
  Finish(room_a_);

  // Without a model there is no point to start it at.
  const int32_t idle = EffectTimer(kImpactSlot);
  c->StartImpactEffect();
  EXPECT_EQ(EffectTimer(kImpactSlot), idle);

  // The block's model stands in for the character's: turned a quarter (model z to world x) and moved.
  AnimatedModel* model = block->model;
  ASSERT_NE(model, nullptr);
  c->model = model;
  GfxMatrix& m = model->world;
  GfxUtil_MatrixIdentity(&m);
  m.m[0][0] = 0.0f;
  m.m[0][2] = -1.0f;
  m.m[2][0] = 1.0f;
  m.m[2][2] = 0.0f;
  m.m[3][0] = 3.0f;
  m.m[3][1] = 1.0f;
  c->StartImpactEffect();
  c->model = nullptr;
  EXPECT_EQ(EffectTimer(kImpactSlot), 60);  // the slot's own 1000 ms
  const float* p = world_->effects[kImpactSlot]->position;
  const float* point = guest_data::kImpactPoint;
  EXPECT_NEAR(p[0], 3.0f + point[2], 1e-4f);
  EXPECT_NEAR(p[1], 1.0f + point[1], 1e-4f);
  EXPECT_NEAR(p[2], -point[0], 1e-4f);
}

}  // namespace
}  // namespace object_test
