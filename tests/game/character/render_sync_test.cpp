// What hangs on a character, kept in step with it: the model's placement, the named model, the held
// object, the flash and the companion's fade at each drawn frame; the trail at each motion step; and the
// pooled effects and lights at the attachment, the kind frame, the body and the beam.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/data/fixed_point.h"
#include "game/render/frame_tree.h"
#include "game/render/mesh/texture_set.h"
#include "game/render/model/character_model.h"
#include "game/render/particles/particle_system.h"
#include "tests/game/character/character_world_fixture.h"

namespace object_test {
namespace {

// Steps of a pooled effect started for its own time (the test pool's 1000 ms).
constexpr int32_t kPoolSteps = 60;

class RenderSyncTest : public CharacterWorldTest {
 protected:
  void SetUp() override {
    CharacterWorldTest::SetUp();
    c_ = AddCharacter(4, 2 * kUnit, 0, "player");
    Finish(room_a_);
    world_->player = c_;
    c_->model = world_->CreateModelObject(Id(object_files::kSlabModelName));
    c_->region = room_a_;
    c_->visible = c_->shown = 1;
    a1_ = SceneDrawable();
    // The attachment moved to (2, 1, 0): its tip (0.09, -0.15, -0.54) lies at (2.09, 0.85, -0.54).
    GfxUtil_MatrixTranslation(&a1_->world, 2.0f, 1.0f, 0.0f);
  }
  void TearDown() override {
    world_->player = nullptr;
    CharacterWorldTest::TearDown();
  }
  static void ExpectAt(const float* p, float x, float y, float z) {
    EXPECT_NEAR(p[0], x, 1e-3f);
    EXPECT_NEAR(p[1], y, 1e-3f);
    EXPECT_NEAR(p[2], z, 1e-3f);
  }
  static void ExpectAt(const GfxVector3& p, float x, float y, float z) {
    const float v[3] = {p.x, p.y, p.z};
    ExpectAt(v, x, y, z);
  }
  Character* c_ = nullptr;
  Drawable* a1_ = nullptr;
};

TEST_F(RenderSyncTest, TheModelStandsAtThePresentedPositionTurnedByTheFacingAndTheNamedModelIsPlacedAgain) {
  AnimatedModel* named = world_->CreateModelObject(Id(object_files::kBlockModelName));
  c_->namedModel = named;
  named->SetLocation({1.0f, 2.0f, 3.0f});
  float first_front_x = 0.0f;
  for (int32_t facing : {1, -1}) {
    c_->facing = facing;
    c_->drawX = Fx(2.5);
    c_->drawY = Fx(0.75);
    c_->model->matrixValid = 1;
    named->matrixValid = 1;
    c_->namedModelAnimation = facing == 1 ? -1 : 0;
    c_->SyncRenderObjects(renderer_);
    EXPECT_FLOAT_EQ(c_->model->position.x, 2.5f);
    EXPECT_FLOAT_EQ(c_->model->position.y, 0.75f);
    EXPECT_FLOAT_EQ(c_->model->position.z, guest_data::kCharacterDepth);
    EXPECT_FLOAT_EQ(c_->model->rotation.y, guest_data::kTurnAngle * static_cast<float>(-facing));
    EXPECT_FLOAT_EQ(c_->model->rotation.x, guest_data::kRestValue);
    EXPECT_FLOAT_EQ(c_->model->rotation.z, guest_data::kRestValue);
    // The matrix made again from the new placement (the frame bindings need it).
    EXPECT_FLOAT_EQ(c_->model->world.m[3][0], 2.5f);
    EXPECT_FLOAT_EQ(c_->model->world.m[3][1], 0.75f);
    // A quarter turn one way or the other: the model's z axis (its front) along +x or -x.
    const float front_x = c_->model->world.m[2][0];
    EXPECT_NEAR(std::fabs(front_x), 1.0f, 1e-5f);
    if (facing == 1) {
      first_front_x = front_x;
    } else {
      EXPECT_FLOAT_EQ(front_x, -first_front_x);
    }
    // Only while it plays, the named model's matrix goes stale at its own place.
    EXPECT_EQ(named->matrixValid, facing == 1 ? 1 : 0);
    ExpectAt(named->GetLocation(), 1.0f, 2.0f, 3.0f);
  }
}

TEST_F(RenderSyncTest, AHeldType22ObjectIsLetGoUnlessTakenInAction175WithTheModelNotAboveIt) {
  struct Case {
    const char* what;
    int32_t type, action;
    float held_y;  // the model stands at 0.75
    bool kept;
  } cases[] = {
      {"taken, the model below it", 22, 175, 1.0f, true},
      {"taken, the model level with it", 22, 175, 0.75f, true},
      {"taken, the model risen above it", 22, 175, 0.5f, false},
      {"in another action", 22, 5, 1.0f, false},
      {"another type stays in any action", 23, 5, 0.5f, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Entity held(k.type, world_.get());
    held.shown = 1;
    Drawable* render = SceneDrawable();
    held.firstRenderObject = render;
    render->position.y = k.held_y;
    SetAction(c_, k.action);
    c_->drawY = Fx(0.75);
    c_->heldObject = &held;
    // The binding a release drops is the last one made; the held object's own stays where it was put.
    ASSERT_TRUE(c_->model->BindFrame(SceneDrawable(), "Body"));
    const int32_t bound = c_->model->bindingCount;
    c_->SyncRenderObjects(renderer_);
    EXPECT_EQ(c_->heldObject, k.kept ? &held : nullptr);
    EXPECT_EQ(held.shown, k.kept ? 1 : 0);
    EXPECT_EQ(c_->model->bindingCount, k.kept ? bound : bound - 1);
    c_->heldObject = nullptr;
    while (c_->model->bindingCount > 0) c_->model->UnbindLastFrame();
    held.firstRenderObject = nullptr;
  }
}

TEST_F(RenderSyncTest, TheFlashShowsItsThreeFramesAlongTheSegmentAfterEachStart) {
  Frame hand{};
  c_->handFrame = &hand;
  Drawable* flash = SceneDrawable();
  c_->extraRenderObject = flash;
  c_->flashFrameCount = 3;
  for (int i = 0; i < 3; ++i) c_->flashTextureSets[i] = new TextureSet;  // the character deletes them
  c_->attachment1 = a1_;
  // Not started: hidden.
  flash->visible = 1;
  c_->SyncRenderObjects(renderer_);
  EXPECT_EQ(flash->visible, 0);
  // A start puts the segment at the attachment: from (2, 1, 0.59) up 0.59 and back 0.59.
  c_->UpdateAttachmentEffects();
  EXPECT_EQ(c_->flashFrame, 0);
  ExpectAt(c_->attachmentSegment, 2.0f, 1.0f, 0.59f);
  ExpectAt(c_->attachmentSegment + 3, 0.0f, 0.59f, -0.59f);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    c_->shown = frame == 1 ? 0 : 1;
    flash->matrixValid = 1;
    c_->SyncRenderObjects(renderer_);
    EXPECT_EQ(flash->visible, frame == 1 ? 0 : 1) << "shown with the character";
    EXPECT_EQ(flash->drawParam, reinterpret_cast<const TextureSubstitutionList*>(c_->flashTextureSets[frame]));
    ExpectAt(flash->GetLocation(), 2.0f, 1.0f, 0.59f);
    EXPECT_FLOAT_EQ(flash->rotation.z, -std::atan2(0.0f, 0.59f));
    EXPECT_EQ(flash->matrixValid, 0);
    EXPECT_EQ(c_->flashFrame, frame == 2 ? -1 : frame + 1);
  }
  c_->SyncRenderObjects(renderer_);
  EXPECT_EQ(flash->visible, 0);
  // Two starts in a row begin again at frame 0.
  c_->UpdateAttachmentEffects();
  c_->SyncRenderObjects(renderer_);
  EXPECT_EQ(c_->flashFrame, 1);
  c_->UpdateAttachmentEffects();
  EXPECT_EQ(c_->flashFrame, 0);
  // The segment's direction turns the flash: an attachment turned a twelfth of a turn about z leans its
  // segment by as much, and the flash with it (x over y, not y over x).
  const float twelfth = 0.52359878f;
  GfxUtil_MatrixRotationZ(&a1_->world, twelfth);
  c_->UpdateAttachmentEffects();
  c_->SyncRenderObjects(renderer_);
  EXPECT_NEAR(std::fabs(flash->rotation.z), twelfth, 1e-4f);
  EXPECT_NEAR(flash->rotation.z, -std::atan2(c_->attachmentSegment[3], c_->attachmentSegment[4]), 1e-6f);
  // Without the hand frame the flash is not touched.
  c_->handFrame = nullptr;
  flash->visible = 1;
  c_->flashFrame = -1;
  c_->SyncRenderObjects(renderer_);
  EXPECT_EQ(flash->visible, 1);
}

TEST_F(RenderSyncTest, TheCompanionFadesTowardAnOpacitySetByItsDistanceFromThePlayer) {
  Character* companion = AddCharacter(14, 2 * kUnit, 0, "companion");
  companion->model = world_->CreateModelObject(Id(object_files::kSlabModelName));
  companion->attachment1 = a1_;
  // The target is (1 - f) x rest + far x f, times the gain, f the distance over 2.0 (at most 1).
  const float rest = guest_data::kRestValue, far = guest_data::kCompanionFadeFar, gain = guest_data::kCompanionFadeGain;
  struct Case {
    int32_t dx, dy;
    int32_t action;
    float f;
  } cases[] = {{0, 0, 5, 0.0f},           {kUnit, 0, 5, 0.5f},          {kUnit / 2, kUnit / 2, 5, 0.5f},
               {-2 * kUnit, 0, 5, 1.0f},  {3 * kUnit, 2 * kUnit, 5, 1.0f}, {kUnit, 0, 120, 0.5f}};
  for (const Case& k : cases) {
    companion->x = c_->x + k.dx;
    companion->y = c_->y + k.dy;
    SetAction(companion, k.action);
    companion->model->targetOpacity = 1.0f;
    companion->SyncRenderObjects(renderer_);
    float t = ((1.0f - k.f) * rest + far * k.f) * gain;
    if (k.action == 120) t *= guest_data::kCompanionFadeEngaged;
    const float expected = 1.0f + (t - 1.0f) * guest_data::kCompanionFadeRate;
    EXPECT_NEAR(companion->model->targetOpacity, expected, 1e-6f) << k.dx << " " << k.dy << " " << k.action;
    EXPECT_FLOAT_EQ(a1_->targetOpacity, companion->model->targetOpacity);
  }
  // It converges; the player's own model is not faded.
  for (int i = 0; i < 200; ++i) companion->SyncRenderObjects(renderer_);
  EXPECT_NEAR(companion->model->targetOpacity, 0.5f * gain * guest_data::kCompanionFadeEngaged, 1e-4f);
  c_->model->targetOpacity = 0.8f;
  c_->SyncRenderObjects(renderer_);
  EXPECT_FLOAT_EQ(c_->model->targetOpacity, 0.8f);
}

TEST_F(RenderSyncTest, TheTrailAdvancesByTheWorldsStepsAndTakesTheHandsTwoPointsWhileActive) {
  c_->characterModel = world_->CreateCharacterModel();
  ASSERT_NE(c_->characterModel, nullptr);
  Frame hand{};
  GfxUtil_MatrixTranslation(&hand.boundsMatrix, 1.0f, 2.0f, 3.0f);
  c_->handFrame = &hand;
  CharacterModel& trail = *c_->characterModel;
  world_->renderSteps = 3;
  const float start = trail.trailTime;
  trail.trailActive = 0;
  c_->UpdateModelTrail();
  EXPECT_FLOAT_EQ(trail.trailTime, start + 3.0f / 60.0f);
  EXPECT_EQ(trail.rings[0].count, 0u);
  trail.trailActive = 1;
  world_->renderSteps = 1;
  c_->UpdateModelTrail();
  ASSERT_EQ(trail.rings[0].count, 1u);
  ASSERT_EQ(trail.rings[1].count, 1u);
  const TrailPoint& base = trail.rings[0].At(0);
  const TrailPoint& tip = trail.rings[1].At(0);
  EXPECT_NEAR(base.x, 1.0f, 1e-5f);
  EXPECT_NEAR(base.y, 2.0f, 1e-5f);
  EXPECT_NEAR(base.z, 3.0f, 1e-5f);
  EXPECT_NEAR(tip.x, 1.0f, 1e-5f);
  EXPECT_NEAR(tip.y, 2.0f, 1e-5f);
  EXPECT_NEAR(tip.z, 3.0f - 0.59f, 1e-4f);
  EXPECT_FLOAT_EQ(base.time, start + 4.0f / 60.0f);
  c_->handFrame = nullptr;
}

TEST_F(RenderSyncTest, TheBodyEffectsFollowTheBodysCentreWhileTheCharacterIsAliveAndShown) {
  c_->x = Fx(2.5);
  c_->y = Fx(0.5);
  struct Case {
    const char* what;
    uint8_t visible;
    int32_t health, action;
    bool placed;
  } cases[] = {{"alive and shown", 1, 3, 5, true},
               {"hidden", 0, 3, 5, false},
               {"defeated", 1, 0, 5, false},
               {"in action 190", 1, 3, 190, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClearPools();
    c_->visible = k.visible;
    c_->health = k.health;
    SetAction(c_, k.action);
    c_->UpdateBodyEffects();
    EXPECT_EQ(FlashTimer(4) == 0, k.placed);
    EXPECT_EQ(EffectTimer(5) != 0, k.placed);
    if (!k.placed) continue;
    // The body box runs 0.25 each side and 1.75 up: its centre 0.875 above the feet. The effect runs
    // for the pool's own time (1000 ms).
    ExpectAt(LightAt(4), 2.5f, 1.375f, -2.0f);
    ExpectAt(EffectAt(5), 2.5f, 0.5f, -1.0f);
    EXPECT_EQ(EffectTimer(5), kPoolSteps);
  }
  // The effect ahead stands at the centre of the feet.
  ClearPools();
  c_->referenceOffsetX = Fx(0.125);
  c_->StartEffectAhead();
  ExpectAt(EffectAt(0), 2.625f, 0.5f, -1.0f);
  EXPECT_EQ(EffectTimer(0), kPoolSteps);
}

TEST_F(RenderSyncTest, TheAttachmentEffectsTakeTheirPointsFromTheAttachmentAndTheKindFrame) {
  // Without an attachment none of the attachment's effects starts.
  ClearPools();
  c_->UpdateAttachmentEffects();
  c_->UpdateAttachmentEffectsC();
  c_->StartBeamEffect();
  EXPECT_EQ(c_->flashFrame, -1);
  for (int32_t slot : {0, 6, 7}) EXPECT_EQ(FlashTimer(slot), -1) << slot;
  for (int32_t slot : {2, 17}) EXPECT_EQ(EffectTimer(slot), 0) << slot;

  c_->attachment1 = a1_;
  c_->UpdateAttachmentEffects();
  ExpectAt(EffectAt(2), 2.0f, 1.0f, 0.59f);
  EXPECT_EQ(EffectTimer(2), kPoolSteps);
  EXPECT_EQ(FlashTimer(0), 0);
  ExpectAt(LightAt(0), 2.0f, 1.0f, 0.59f);
  c_->UpdateAttachmentEffectsC();
  EXPECT_EQ(FlashTimer(7), 0);
  ExpectAt(LightAt(7), 2.09f, 0.85f, -0.54f);

  // The kind frame's point 0.1 along its z, and the effect's axis from the frame's origin to it.
  Frame head{};
  GfxUtil_MatrixTranslation(&head.drawMatrix, 3.0f, 1.5f, 0.0f);
  c_->kindFrame = &head;
  for (uint8_t with_light : {0, 1}) {
    ClearPools();
    c_->UpdateAttachmentEffectsB(with_light);
    ExpectAt(EffectAt(4), 3.0f, 1.5f, guest_data::kKindFramePointZ);
    EXPECT_EQ(EffectTimer(4), kPoolSteps);
    const GfxVector3 axis = world_->effects[4]->system->axes[0];
    ExpectAt(axis, 0.0f, 0.0f, guest_data::kKindFramePointZ);
    EXPECT_EQ(FlashTimer(1) == 0, with_light != 0);
    if (with_light != 0) {
      ExpectAt(LightAt(1), 3.0f, 1.5f, guest_data::kKindFramePointZ);
    }
  }
  c_->kindFrame = nullptr;
}

TEST_F(RenderSyncTest, TheBeamRunsFromTheTipToTheRegionsEdgeItFaces) {
  c_->attachment1 = a1_;
  // room_a runs from 0 to 5; the tip is at 2.09.
  const int32_t tip = FloatToIntScaleC(2.0f + IntToFloatScaleA(0x170A));
  struct Case {
    int32_t facing;
    int32_t length;  // the way to the edge, plus 1.0
  } cases[] = {{1, 5 * kUnit - tip + kUnit}, {-1, tip + kUnit}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.facing);
    ClearPools();
    c_->facing = k.facing;
    c_->StartBeamEffect();
    ASSERT_EQ(EffectTimer(17), kPoolSteps);
    ExpectAt(EffectAt(17), IntToFloatScaleA(tip + k.facing * k.length / 2), 0.85f, -0.54f);
    const ParticleSystem& beam = *world_->effects[17]->system;
    EXPECT_FLOAT_EQ(beam.velocity.x, guest_data::kBeamVelocity * static_cast<float>(k.facing));
    EXPECT_FLOAT_EQ(beam.velocity.y, guest_data::kRestValue);
    EXPECT_FLOAT_EQ(beam.velocity.z, guest_data::kRestValue);
    EXPECT_FLOAT_EQ(beam.extents[0], IntToFloatScaleA(k.length / 2));
    EXPECT_FLOAT_EQ(beam.emissionScale, guest_data::kBeamScale * static_cast<float>(k.length));
    EXPECT_EQ(FlashTimer(6), 0);
    ExpectAt(LightAt(6), 2.09f, 0.85f, -0.54f);
  }
}

}  // namespace
}  // namespace object_test
