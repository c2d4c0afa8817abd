// The scenery objects of type codes 25 to 28: an animated model, a mesh of cycling texture frames, a
// flickering flame with its light and sound, and a fixed negated light.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/game_rand.h"
#include "game/framework/guest_data.h"
#include "game/render/light.h"
#include "game/render/mesh/texture_set.h"
#include "game/render/model/animated_model.h"
#include "game/world/objects/ambient_sound_source.h"
#include "game/world/objects/level_object_25.h"
#include "game/world/objects/level_object_27.h"
#include "game/world/objects/level_object_28.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

using object_files::PutSigned;

class DecorationTest : public ObjectWorldTest {
 protected:
  Bytes AnimatedRecord(const char* model, const char* animation, int32_t speed, int32_t loops, int32_t shown) {
    Bytes r = level_files::DrawableRecordBytes(Box("statue", 2 * kUnit, 0), Id(model));
    object_files::PutName(r, animation);
    for (int32_t v : {speed, loops, shown}) PutSigned(r, v);
    return r;
  }
  Bytes FramesRecord(int32_t rate, const std::vector<int32_t>& ids, int32_t count) {
    Bytes r = level_files::DrawableRecordBytes(Box("banner", 3 * kUnit, kUnit), Id(object_files::kSlabModelName));
    PutSigned(r, rate);
    PutSigned(r, count);
    for (int32_t id : ids) PutSigned(r, id);
    return r;
  }
  Bytes FramesRecord(int32_t rate, const std::vector<int32_t>& ids) {
    return FramesRecord(rate, ids, static_cast<int32_t>(ids.size()));
  }
  Bytes FlameRecord(int32_t rate, const std::vector<int32_t>& ids) {
    Bytes r = FramesRecord(rate, ids);
    object_files::Append(r, object_files::LightRecordBytes(0, 0, 0, 0x10000, 0x8000, 0x4000));
    return r;
  }
  Bytes LampRecord() {
    Bytes r = level_files::RecordBytes(Box("lamp", 4 * kUnit, 2 * kUnit));
    object_files::Append(r, object_files::LightRecordBytes(0, 0, 0, 0x10000, 0x8000, 0x4000));
    return r;
  }
  // The frame the mesh draws with, as an index into the object's frames (-1 none of them).
  static int32_t ShownFrame(const LevelObject26& o) {
    for (int32_t i = 0; i < o.frameCount; ++i)
      if (o.firstRenderObject->drawParam == reinterpret_cast<const TextureSubstitutionList*>(o.frames[i])) return i;
    return -1;
  }
  int32_t A() { return Id("object_a.dds"); }
  int32_t B() { return Id("object_b.dds"); }
};

TEST_F(DecorationTest, RecordsReadWholeAndEveryCutOrBadFrameCountIsAFault) {
  struct Case {
    int32_t code;
    Bytes record;
    bool good;
  };
  std::vector<Case> cases;
  for (const level_files::Object& o :
       object_files::DecorationObjects([this](const std::string& name) { return Id(name.c_str()); }))
    cases.push_back({static_cast<int32_t>(o.type), o.record, true});
  cases.push_back({26, FramesRecord(10, {A()}, 0), false});  // the first id is there, the count says none
  cases.push_back({26, FramesRecord(10, {A()}, -1), false});
  cases.push_back({27, FramesRecord(10, {A(), B()}, 1000), false});  // more frames than the record holds
  ASSERT_EQ(cases.size(), 7u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const int32_t before = level().entityCount;
    data_fault_control::ResetFaults();
    Entity* whole = FindEntityType(c.code)(c.code, world_.get());
    MemoryStream stream(kStreamRead, static_cast<int>(c.record.size()), c.record.data());
    stream.set_source_name("decor.obj");
    EXPECT_EQ(whole->Read(stream), c.good);
    EXPECT_EQ(data_fault_control::FaultCount(), c.good ? 0 : 1);
    if (c.good) {
      EXPECT_EQ(stream.Tell(), static_cast<int>(c.record.size()));
    }
    if (!c.good) {
      EXPECT_EQ(data_fault_control::LastFault().rfind("decor.obj: ", 0), 0u);
    }
    whole->Destroy(1);
    if (!c.good) continue;
    for (size_t cut = 0; cut < c.record.size(); ++cut) {
      const Bytes part(c.record.begin(), c.record.begin() + static_cast<std::ptrdiff_t>(cut));
      Entity* entity = FindEntityType(c.code)(c.code, world_.get());
      MemoryStream cut_stream(kStreamRead, static_cast<int>(part.size()), part.data());
      data_fault_control::ResetFaults();
      EXPECT_FALSE(entity->Read(cut_stream)) << cut;
      EXPECT_EQ(data_fault_control::FaultCount(), 1) << cut;
      entity->Destroy(1);
    }
    // The flame's sound sources stay the level's; drop them so the cases stay apart.
    while (level().entityCount > before) level().entities[--level().entityCount]->Destroy(1);
  }
}

TEST_F(DecorationTest, AnAnimatedModelPlaysItsAnimationOnceOrLoopingAndNotWhileHidden) {
  const char* rest = guest_data::kFallingBlockAnimationNames[0];  // 1 s, looping in the model
  const struct {
    int32_t speed;
    int32_t loops;
    int32_t shown;
    int steps;
    float time;
  } cases[] = {
      {kUnit, 0, 1, 120, 59.0f / 60.0f},  // stops on its last step before the end
      {kUnit, 1, 1, 90, 0.5f},            // wraps and runs on
      {2 * kUnit, 1, 1, 15, 0.5f},        // the record's speed scales the step
      {kUnit, 1, 0, 40, 0.0f},            // hidden: never advanced
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " " << c.loops << " " << c.shown);
    auto* o = Add<LevelObject25>(25, AnimatedRecord(object_files::kBlockModelName, rest, c.speed, c.loops, c.shown));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->model, nullptr);
    EXPECT_EQ(o->visible, c.shown);
    EXPECT_EQ(o->flags & kEntityNearCameraOnly, kEntityNearCameraOnly);
    EXPECT_EQ(o->model->currentAnimation, o->model->FindAnimation(rest));
    EXPECT_EQ(o->model->activeTrack, 1);
    o->flags &= ~kEntityRenderChanged;
    for (int i = 0; i < c.steps; ++i) o->Update();
    EXPECT_NEAR(o->model->GetAnimationTime(), c.time, 1e-3f);
    EXPECT_EQ((o->flags & kEntityRenderChanged) != 0, c.shown != 0);
    if (c.loops == 0) {
      o->Update();
      EXPECT_NEAR(o->model->GetAnimationTime(), c.time, 1e-3f);
    }
  }
  // A name the model does not have starts nothing; a record without a model reads and updates.
  auto* unknown = Add<LevelObject25>(25, AnimatedRecord(object_files::kBlockModelName, "NoSuchAnimation", kUnit, 1, 1));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->model->activeTrack, 0);  // a played animation goes to the other track
  unknown->Update();
  Bytes bare = level_files::DrawableRecordBytes(Box("bare", 0, 0), -1);
  object_files::PutName(bare, rest);
  for (int32_t v : {kUnit, 1, 1}) PutSigned(bare, v);
  auto* no_model = Add<LevelObject25>(25, bare);
  ASSERT_NE(no_model, nullptr);
  EXPECT_EQ(no_model->model, nullptr);
  no_model->Update();
}

TEST_F(DecorationTest, FramesAdvanceAtTheFrameRateAndWrap) {
  const struct {
    int32_t rate;
    int32_t count;
    int32_t start;
    std::vector<int32_t> shown;
  } cases[] = {
      {30, 3, 0, {0, 0, 1, 1, 2, 2, 0, 0}},  // each frame two steps
      {60, 2, 0, {0, 1, 0, 1}},
      {0, 3, 0, {0, 0, 0, 0}},
      {-30, 3, 0, {0, 0, 2, 2, 1, 1}},      // backward, still within the frames
      {60, 3, INT_MAX - 1, {0, 1}},         // 2^31 - 2 and 2^31 - 1 are 0 and 1 modulo 3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    std::vector<int32_t> ids(static_cast<size_t>(c.count), B());
    ids[0] = A();
    auto* o = Add<LevelObject26>(26, FramesRecord(c.rate, ids));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->firstRenderObject, nullptr);
    EXPECT_EQ(o->frameRate, c.rate);
    EXPECT_EQ(o->stepCount, 0);
    o->stepCount = c.start;
    std::vector<int32_t> shown;
    for (size_t i = 0; i < c.shown.size(); ++i) {
      o->Update();
      shown.push_back(ShownFrame(*o));
    }
    EXPECT_EQ(shown, c.shown);
  }
  // After the largest step count the clock goes on from the smallest, and the frame stays in range.
  auto* o = Add<LevelObject26>(26, FramesRecord(60, {A(), B(), B()}));
  o->stepCount = INT_MAX;
  o->Update();
  EXPECT_EQ(o->stepCount, INT_MIN);
  o->Update();
  EXPECT_GE(ShownFrame(*o), 0);
}

TEST_F(DecorationTest, EveryFrameKeepsTheFirstTextureAndReplacesItWithItsOwn) {
  auto* one = Add<LevelObject26>(26, FramesRecord(30, {A()}));
  auto* two = Add<LevelObject26>(26, FramesRecord(30, {A(), B()}));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(one->frameCount, 1);
  TextureRecord* a = one->frames[0]->slots[0];
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(one->frames[0]->slots[1], a);
  for (int k = 2; k < kTextureSetSlots; ++k) EXPECT_EQ(one->frames[0]->slots[k], nullptr);
  ASSERT_EQ(two->frameCount, 2);
  EXPECT_EQ(two->frames[1]->slots[0], a);
  EXPECT_NE(two->frames[1]->slots[1], nullptr);
  EXPECT_NE(two->frames[1]->slots[1], a);
  // A single frame is shown for ever.
  for (int i = 0; i < 100; ++i) one->Update();
  EXPECT_EQ(ShownFrame(*one), 0);
}

TEST_F(DecorationTest, AFlameStartsOnARandomFrameWithItsLightAndItsSound) {
  const int32_t before = level().entityCount;
  SeedGameRand(7);
  const int32_t roll = GameRand();
  SeedGameRand(7);
  auto* flame = Add<LevelObject27>(27, FlameRecord(20, {A(), B(), B(), B(), B()}));
  ASSERT_NE(flame, nullptr);
  EXPECT_EQ(flame->stepCount, roll % 5 * 60 / 20);
  EXPECT_EQ(flame->colourRate, 0xE7AD);
  EXPECT_EQ(flame->colourRateTarget, 0xE7AD);
  EXPECT_EQ(flame->rangeRate, 0x10147);
  EXPECT_EQ(flame->rangeRateTarget, 0x10147);
  EXPECT_FLOAT_EQ(flame->firstRenderObject->colourScale, guest_data::kFlameMeshParameter);
  ASSERT_NE(flame->light, nullptr);
  EXPECT_FLOAT_EQ(flame->light->position.x, 3.0f);
  EXPECT_FLOAT_EQ(flame->light->position.y, 1.0f);
  EXPECT_FLOAT_EQ(flame->baseColour[1], 0.5f);
  EXPECT_FLOAT_EQ(flame->baseInnerRange, flame->light->innerRange);
  EXPECT_FLOAT_EQ(flame->baseOuterRange, flame->light->outerRange);
  // The sound source comes first in the level: it is added while the flame is read.
  ASSERT_EQ(level().entityCount, before + 2);
  auto* sound = dynamic_cast<AmbientSoundSource*>(level().entities[before]);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->typeCode, kAmbientSoundTypeCode);
  EXPECT_EQ(sound->soundNumber, guest_data::kFlameSoundNumber);
  EXPECT_EQ(sound->distanceScale, 0x1C0000);
  EXPECT_EQ(sound->x, flame->x);
  EXPECT_EQ(sound->y, flame->y);
  // Two flames read one after the other start apart (the start frames of the seeded rolls differ).
  auto* second = Add<LevelObject27>(27, FlameRecord(20, {A(), B(), B(), B(), B()}));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->stepCount, flame->stepCount);
}

TEST_F(DecorationTest, AFlameFlickersItsLightAndRedrawsItsRateTargetsOnTheirSteps) {
  // A frame rate of 0 starts at step 0 (no random start to divide by the rate).
  auto* flame = Add<LevelObject27>(27, FlameRecord(0, {A()}));
  ASSERT_NE(flame, nullptr);
  ASSERT_EQ(flame->stepCount, 0);
  // At step 0 the sine is 0: the wave is 0.5, the colour scale 0.875 and the range scale 1 / 1.0625.
  flame->Update();
  const float k = 0.5f * guest_data::kFlickerColourDepth + guest_data::kFlickerColourBase;
  const float s = 1.0f / (0.5f * guest_data::kFlickerRangeDepth + 1.0f);
  EXPECT_FLOAT_EQ(flame->light->colour[0], flame->baseColour[0] * k);
  EXPECT_FLOAT_EQ(flame->light->colour[2], flame->baseColour[2] * k);
  EXPECT_FLOAT_EQ(flame->light->outerRange, flame->baseOuterRange * s);
  EXPECT_FLOAT_EQ(flame->light->innerRange, flame->baseInnerRange * s);
  // Both targets were redrawn at step 0, into their ranges; the rates ease toward them.
  EXPECT_GE(flame->rangeRateTarget, 52428);
  EXPECT_LT(flame->rangeRateTarget, 52428 + 655);
  EXPECT_GE(flame->colourRateTarget, 52428);
  EXPECT_LT(flame->colourRateTarget, 52428 + 13763);
  EXPECT_EQ(flame->colourRate, 0xE7AD);  // eased before its target was redrawn
  EXPECT_EQ(flame->rangeRate, 0x10147 + (flame->rangeRateTarget - 0x10147) / 4);

  int32_t colour_target = flame->colourRateTarget, range_target = flame->rangeRateTarget;
  int colour_draws = 0, range_draws = 0;
  float lowest = 1e9f, highest = -1e9f;
  SeedGameRand(3);
  for (int32_t t = 1; t <= 120; ++t) {
    const uint32_t rand_before = GameRandState();
    flame->Update();
    const bool rolled = GameRandState() != rand_before;
    EXPECT_EQ(rolled, t % 30 == 0) << t;
    if (flame->colourRateTarget != colour_target) ++colour_draws;
    if (flame->rangeRateTarget != range_target) ++range_draws;
    if (t % 30 != 0) {
      EXPECT_EQ(flame->colourRateTarget, colour_target) << t;
    }
    if (t % 60 != 0) {
      EXPECT_EQ(flame->rangeRateTarget, range_target) << t;
    }
    colour_target = flame->colourRateTarget;
    range_target = flame->rangeRateTarget;
    lowest = std::min(lowest, flame->light->colour[0] / flame->baseColour[0]);
    highest = std::max(highest, flame->light->colour[0] / flame->baseColour[0]);
  }
  EXPECT_GE(colour_draws, 3);
  EXPECT_GE(range_draws, 1);
  // The colour flickers within [base, base + depth] of its base, and does flicker.
  EXPECT_GE(lowest, guest_data::kFlickerColourBase - 1e-5f);
  EXPECT_LE(highest, guest_data::kFlickerColourBase + guest_data::kFlickerColourDepth + 1e-5f);
  EXPECT_GT(highest - lowest, 0.05f);
  EXPECT_EQ(flame->stepCount, 121);
}

TEST_F(DecorationTest, AFixedLightKeepsItsNegatedColourAndRangesEveryStepEverywhere) {
  auto* lamp = Add<LevelObject28>(28, LampRecord());
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->flags & kEntityNearCameraOnly, 0u);
  ASSERT_NE(lamp->light, nullptr);
  EXPECT_FLOAT_EQ(lamp->baseColour[0], 1.0f);  // as read
  EXPECT_FLOAT_EQ(lamp->light->colour[0], -1.0f);
  EXPECT_FLOAT_EQ(lamp->light->colour[1], -0.5f);
  EXPECT_FLOAT_EQ(lamp->light->colour[2], -0.25f);
  EXPECT_FLOAT_EQ(lamp->light->colour[3], lamp->baseColour[3]);
  EXPECT_FLOAT_EQ(lamp->light->position.x, 4.0f);
  EXPECT_FLOAT_EQ(lamp->light->position.y, 2.0f);
  const float inner = lamp->light->innerRange, outer = lamp->light->outerRange;
  EXPECT_LT(inner, outer);

  auto* banner = Add<LevelObject26>(26, FramesRecord(60, {A(), B()}));
  ASSERT_NE(banner, nullptr);
  Finish(room_b_);  // both stand in room_a: the camera is elsewhere
  lamp->light->colour[0] = 5.0f;
  lamp->light->colour[3] = 0.0f;
  lamp->light->SetRange(9.0f, 10.0f);
  Step(3);
  EXPECT_FLOAT_EQ(lamp->light->colour[0], -1.0f);
  EXPECT_FLOAT_EQ(lamp->light->colour[3], lamp->baseColour[3]);
  EXPECT_FLOAT_EQ(lamp->light->innerRange, inner);
  EXPECT_FLOAT_EQ(lamp->light->outerRange, outer);
  // Scenery outside the camera's region stands still; in it, it moves.
  EXPECT_EQ(banner->stepCount, 0);
  world_->camera->region = room_a_;
  Step(3);
  EXPECT_EQ(banner->stepCount, 3);
}

TEST_F(DecorationTest, DestructionReleasesTheFramesAndTheLight) {
  auto* o = new LevelObject27(27, nullptr);
  EXPECT_EQ(o->flags, kEntityNearCameraOnly);
  EXPECT_EQ(o->frameCount, 0);
  EXPECT_EQ(o->light, nullptr);
  o->frameCount = 3;
  o->frames = new TextureSet*[3]{new TextureSet, nullptr, new TextureSet};
  o->light = GameNew<Light>();
  delete o;  // the sanitizer build finds a leak or a double free here
  auto* lamp = new LevelObject28(28, nullptr);
  lamp->light = GameNew<Light>();
  lamp->Destroy(1);
}

}  // namespace
}  // namespace object_test
