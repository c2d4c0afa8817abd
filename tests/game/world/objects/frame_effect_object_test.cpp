/*
 * Checks an object that carries a point effect on a named frame of its mesh. Reading the object
 * looks for the frame and, if it is there, binds an effect whose points are spread over the
 * frame's vertices. The level's model pass later hands the effect to the scene, once, and the
 * effect draws itself as a blended point list. The drawing test reads the device's recorded draws
 * for the current frame and compares render states before and after.
 */
#include "game/world/objects/frame_effect_object.h"

#include <gtest/gtest.h>

#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/model/static_model.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_renderer.h"
#include "game/world/objects/frame_effect.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfxutil/gfxutil_frame.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

class FrameEffectObjectTest : public ObjectWorldTest {
 protected:
  // The model name decides whether there is an effect: the slab has the frame the object looks
  // for, sample.mdl does not.
  FrameEffectObject* MakeObject(int32_t code, const char* model) {
    return Add<FrameEffectObject>(code, level_files::DrawableRecordBytes(Box("glow", 2 * kUnit, kUnit), Id(model)));
  }
  // Collects the point lists from the current frame's record. Earlier draws of the frame stay in
  // it, so a count that does not grow means that nothing more was drawn.
  std::vector<gfx::control::DrawRecord> PointDraws() {
    std::vector<gfx::control::DrawRecord> draws;
    for (const auto& e : gfx::control::CurrentFrame(GetEngine()->renderer()->mainDevice))
      if (e.kind == gfx::control::EventKind::kDraw && e.draw.primitive == kGfxPointList) draws.push_back(e.draw);
    return draws;
  }
};

TEST_F(FrameEffectObjectTest, TheEffectIsBoundToTheMeshFrameAndSpreadOverItsVertices) {
  const struct {
    int32_t code;
    uint8_t additive;
    float setting;
  } cases[] = {{kFrameEffectObjectTypeCode, 1, guest_data::kFrameEffectSettingObject},
               {kFrameEffectObjectTypeCodeB, 1, guest_data::kFrameEffectSettingObject}};
  for (const auto& c : cases) {
    FrameEffectObject* object = MakeObject(c.code, object_files::kSlabModelName);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->typeCode, c.code);
    EXPECT_EQ(object->flags, 0u);
    FrameEffect* effect = object->effect;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->elementCount, 1024);
    EXPECT_EQ(effect->additive, c.additive);
    EXPECT_FLOAT_EQ(effect->setting, c.setting);
    // The frame tree belongs to StaticModel, so the object's mesh has to be one before its frames
    // can be searched.
    auto* model = dynamic_cast<StaticModel*>(object->mesh);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(effect->frame, GfxUtil_FrameFind(model->frameRoot, guest_data::kFrameEffectFrameName));
    // The frame lends its vertices to the effect and is itself hidden.
    EXPECT_EQ(effect->frame->visible, 0);
    // The effect mesh's four corners in turn, each point with its own phase.
    const FrameEffectVertex& second = effect->vertices[1];
    // With four corners in turn, point 5 falls on corner 5 % 4 = 1, the same as point 1.
    const FrameEffectVertex& sixth = effect->vertices[5];
    EXPECT_FLOAT_EQ(second.y, 0.5f);
    EXPECT_FLOAT_EQ(sixth.x, second.x);
    EXPECT_FLOAT_EQ(sixth.y, second.y);
    EXPECT_FLOAT_EQ(effect->vertices[3].x, 0.5f);
    // The phase is the point's share of the total: 512 / 1024 = 0.5.
    EXPECT_FLOAT_EQ(effect->vertices[512].phase, 0.5f);
  }
}

TEST_F(FrameEffectObjectTest, AMeshWithoutTheFrameCarriesNoEffect) {
  // A missing frame is no read error: the object is still made and keeps its mesh, with a null
  // effect that the model pass must skip.
  FrameEffectObject* object = MakeObject(kFrameEffectObjectTypeCode, "sample.mdl");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->effect, nullptr);
  EXPECT_NE(object->mesh, nullptr);
  Finish(room_a_);
  // The scene may hold other drawables already, so the test compares with this count instead of 0.
  const int32_t drawables = world_->scene->drawableCount;
  level().DrawModelTypes(world_->scene);
  EXPECT_EQ(world_->scene->drawableCount, drawables);
}

TEST_F(FrameEffectObjectTest, TheModelPassHandsTheEffectsToTheSceneOnce) {
  FrameEffectObject* a = MakeObject(kFrameEffectObjectTypeCode, object_files::kSlabModelName);
  FrameEffectObject* b = MakeObject(kFrameEffectObjectTypeCodeB, object_files::kSlabModelName);
  // One that is never handed over goes with its object.
  auto* lone = new FrameEffectObject(kFrameEffectObjectTypeCode, world_.get());
  const Bytes record = level_files::DrawableRecordBytes(Box("lone", 0, 0), Id(object_files::kSlabModelName));
  // This object is read by hand and not through Add, so the test destroys it itself and the
  // level's model pass does not meet it.
  MemoryStream stream(kStreamRead, static_cast<int>(record.size()), record.data());
  ASSERT_TRUE(lone->Read(stream));
  ASSERT_NE(lone->effect, nullptr);
  lone->Destroy(1);
  Finish(room_a_);
  const int32_t drawables = world_->scene->drawableCount;
  level().DrawModelTypes(world_->scene);
  // The second pass must add nothing: two effects give two more drawables, not four, in the order
  // the objects were added.
  level().DrawModelTypes(world_->scene);
  ASSERT_EQ(world_->scene->drawableCount, drawables + 2);
  EXPECT_EQ(world_->scene->drawables[drawables], a->effect);
  EXPECT_EQ(world_->scene->drawables[drawables + 1], b->effect);
  EXPECT_TRUE(a->effect->IsInListB());
}

TEST_F(FrameEffectObjectTest, TheEffectDrawsItsPointsBlendedAndRestoresTheDevice) {
  FrameEffectObject* object = MakeObject(kFrameEffectObjectTypeCode, object_files::kSlabModelName);
  FrameEffect* effect = object->effect;
  Renderer* renderer = GetEngine()->renderer();
  GfxDevice* device = renderer->mainDevice;
  // Taken before the draw, because the effect must put back what it found, not some fixed default.
  const uint32_t blend = Gfx_GetRenderState(device, kGfxRsAlphaBlendEnable);
  const uint32_t z_write = Gfx_GetRenderState(device, kGfxRsZWriteEnable);
  effect->Draw(renderer);
  std::vector<gfx::control::DrawRecord> draws = PointDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertex_count, 1024u);
  EXPECT_EQ(draws[0].stride, sizeof(FrameEffectVertex));
  EXPECT_EQ(draws[0].render_states[kGfxRsAlphaBlendEnable], 1u);
  EXPECT_EQ(draws[0].render_states[kGfxRsSrcBlend], 2u);  // additive
  EXPECT_EQ(draws[0].render_states[kGfxRsDestBlend], 2u);
  // With depth writes off, overlapping points do not hide one another. The record holds the states
  // at the time of the draw, while the device queried below shows them afterwards.
  EXPECT_EQ(draws[0].render_states[kGfxRsZWriteEnable], 0u);
  EXPECT_EQ(Gfx_GetRenderState(device, kGfxRsAlphaBlendEnable), blend);
  EXPECT_EQ(Gfx_GetRenderState(device, kGfxRsZWriteEnable), z_write);
  // A hidden effect draws nothing; so does one without points.
  effect->visible = 0;
  effect->Draw(renderer);
  // Still the one draw from before; the hidden effect added none.
  EXPECT_EQ(PointDraws().size(), 1u);
  FrameEffect empty;
  // Init reports failure here, and drawing the effect afterwards must still be harmless.
  EXPECT_FALSE(empty.Init(renderer, effect->frame, -1, 0, 0, 1.0f));
  empty.Draw(renderer);
  EXPECT_EQ(PointDraws().size(), 1u);
}

}  // namespace
}  // namespace object_test
