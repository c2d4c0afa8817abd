// The sample game's characters move their skinned figure in every action and change no box of play: in
// every animation, at every step, the boxes the game takes from the actor's frames are the fixtures'
// actor's (whose boxes the action tests play), and the figure's bones keep within the body box.
#include <gtest/gtest.h>

#include <string>

#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/model/animated_model.h"
#include "game/render/model_resource.h"
#include "tests/game/render/model_engine.h"
#include "tests/support/character_files.h"
#include "tests/support/model_files.h"
#include "tools/sample_actor.h"

namespace {

constexpr const char* kSampleActor = "sample_actor.m";
constexpr float kStep = 1.0f / 60.0f;

class SampleActorTest : public render_test::ModelEngineTest {
 protected:
  void SetUp() override {
    ModelEngineTest::SetUp();
    Start([](archive_builder::ArchiveBuilder& b) {
      for (const auto& [name, bytes] : character_files::ActorModelFiles()) b.Add(name, bytes, archive_builder::kStored, 7);
      model_files::DescriptorEntry body;
      body.material_number = 1;
      body.name = "actor";
      body.textures[0] = "actor.dds";
      b.Add(kSampleActor, model_files::DescriptorBytes("sample_actor.x", {body}), archive_builder::kStored, 7);
      const std::string text = sample_actor::ActorText();
      b.Add("sample_actor.x", archive_builder::Bytes(text.begin(), text.end()), archive_builder::kStored, 7);
    });
    for (const char* name : {character_files::kActorModelName, kSampleActor}) {
      ModelResource* model = AcquireModel(manager_, Id(name), __FILE__, __LINE__, renderer_);
      ASSERT_NE(model, nullptr) << name;
      model->Prepare(renderer_);
    }
    ASSERT_TRUE(fixture_.SetModel(Id(character_files::kActorModelName), renderer_));
    ASSERT_TRUE(sample_.SetModel(Id(kSampleActor), renderer_));
  }

  // The boxes as a character facing `facing` takes them: the frames' origins without the hand, and those in
  // the feet band of a character standing on its floor; x and y of their maxima and minima (the depth,
  // which the model's x turns into, is not read).
  static void Boxes(AnimatedModel& model, int facing, float (&bounds)[4], float (&band)[4]) {
    model.bandLow = -0.05f;
    model.bandHeight = 0.15f;
    GfxMatrix turn;
    GfxUtil_MatrixRotationYawPitchRoll(&turn, guest_data::kTurnAngle * static_cast<float>(-facing), 0.0f, 0.0f);
    model.UpdateFrameBounds(&turn, model.FindFrame("Hand"));
    for (int i = 0; i < 4; ++i) {
      bounds[i] = model.bounds[i < 2 ? i : i + 1];
      band[i] = model.bandBounds[i < 2 ? i : i + 1];
    }
  }

  AnimatedModel fixture_, sample_;
};

TEST_F(SampleActorTest, EveryAnimationKeepsTheFixturesBoxesAtEveryStep) {
  int compared = 0;
  for (const character_files::ActorAnimation& a : character_files::ActorAnimations()) {
    SCOPED_TRACE(a.name);
    const int32_t f = fixture_.FindAnimation(a.name), s = sample_.FindAnimation(a.name);
    ASSERT_GE(s, 0);
    ASSERT_EQ(sample_.GetAnimationLength(s), fixture_.GetAnimationLength(f));
    fixture_.PlayAnimation(f, 0.0f, false);
    sample_.PlayAnimation(s, 0.0f, false);
    const int steps = a.ticks * 60 / 100 + 2;
    for (int step = 0; step < steps; ++step) {
      fixture_.Advance(kStep);
      sample_.Advance(kStep);
      for (int facing : {1, -1}) {
        float fb[4], fband[4], sb[4], sband[4];
        Boxes(fixture_, facing, fb, fband);
        Boxes(sample_, facing, sb, sband);
        for (int i = 0; i < 4; ++i) {
          ASSERT_NEAR(sb[i], fb[i], 1e-4f) << "step " << step << " facing " << facing << " bound " << i;
          ASSERT_NEAR(sband[i], fband[i], 1e-4f) << "step " << step << " facing " << facing << " band " << i;
        }
      }
      ASSERT_NEAR(sample_.motion.z, fixture_.motion.z, 1e-5f) << "step " << step;
      ASSERT_NEAR(sample_.motion.y, fixture_.motion.y, 1e-5f) << "step " << step;
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000);
}

// The figure moves: in a step of the walk, a strike and a hang the hand is somewhere else than at rest,
// and the strike raises the sword above the head before it swings it down ahead.
TEST_F(SampleActorTest, TheFigureMovesItsLimbsInTheActionsAnimations) {
  auto hand_at = [](const std::string& animation, float fraction) {
    const sample_actor::Pose pose = sample_actor::PoseOf(animation, fraction);
    return sample_actor::BoneOrigins(pose)[7];  // the hand
  };
  const auto rest = sample_actor::BoneOrigins(sample_actor::Pose{std::vector<float>(sample_actor::Bones().size()), 0, 0})[7];
  for (const char* animation : {"WalkStepA", "Strike", "HangFront"}) {
    const auto a = hand_at(animation, 0.3f);
    EXPECT_GT(std::abs(a[1] - rest[1]) + std::abs(a[2] - rest[2]), 0.2f) << animation;
  }
  EXPECT_GT(hand_at("Strike", 0.3f)[1], 1.4f) << "raised";
  EXPECT_GT(hand_at("Strike", 0.6f)[2], hand_at("Strike", 0.3f)[2]) << "swung ahead";
  // Each bone of every pose keeps inside the body box and above the feet band.
  for (const character_files::ActorAnimation& a : character_files::ActorAnimations())
    for (int tick = 0; tick <= a.ticks; ++tick) {
      const auto origins = sample_actor::BoneOrigins(sample_actor::PoseOf(a.name, static_cast<float>(tick) / a.ticks));
      for (size_t b = 0; b < origins.size(); ++b) {
        if (std::string(sample_actor::Bones()[b].name) == "Hand") continue;
        ASSERT_GE(origins[b][2], sample_actor::kBoxBack) << a.name << " " << sample_actor::Bones()[b].name;
        ASSERT_LE(origins[b][2], sample_actor::kBoxFront) << a.name << " " << sample_actor::Bones()[b].name;
        ASSERT_LE(origins[b][1], sample_actor::kBoxTop) << a.name << " " << sample_actor::Bones()[b].name;
        ASSERT_GE(origins[b][1], sample_actor::kLowestBone) << a.name << " " << sample_actor::Bones()[b].name;
      }
    }
}

}  // namespace
