/*
 * Exercises an animated model from loading to drawing, using a small walking figure. SetUpWalker
 * loads the figure and looks up its two animations; PlayAnimation then puts one on either of two
 * controller tracks, and Advance moves time, pose and root motion on together. Results are read
 * from the model's fields, its frames and the controller's track state. Two tests route the
 * model's controller calls through a recorder to fix their exact order, and the last one reads
 * back the draw recorded by the graphics device.
 */
#include "game/render/model/animated_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/frame_tree.h"
#include "game/render/light.h"
#include "game/render/mesh_container.h"
#include "tests/game/render/model/walker_engine.h"

namespace {

using guest_data::kBlendThreshold;
using guest_data::kRestValue;
using guest_data::kUnitValue;

// Forwards every call and writes one line per call.
class RecordingCalls : public ControllerCalls {
 public:
  std::vector<std::string> log;

  // Each override logs first and then passes the call to the base class, so the controller really
  // changes and a test can check the log and the resulting state together.
  int32_t GetAnimationSet(GfxAnimController* c, uint32_t index, GfxAnimSet** set) override {
    Note("GetAnimationSet %u", index);
    return ControllerCalls::GetAnimationSet(c, index, set);
  }
  int32_t AdvanceTime(GfxAnimController* c, double delta) override {
    Note("AdvanceTime %g", delta);
    return ControllerCalls::AdvanceTime(c, delta);
  }
  int32_t ResetTime(GfxAnimController* c) override {
    Note("ResetTime");
    return ControllerCalls::ResetTime(c);
  }
  int32_t SetTrackAnimationSet(GfxAnimController* c, uint32_t track, GfxAnimSet* set) override {
    Note("SetTrackAnimationSet %u", track);
    return ControllerCalls::SetTrackAnimationSet(c, track, set);
  }
  int32_t SetTrackSpeed(GfxAnimController* c, uint32_t track, float speed) override {
    Note("SetTrackSpeed %u %g", track, speed);
    return ControllerCalls::SetTrackSpeed(c, track, speed);
  }
  int32_t SetTrackWeight(GfxAnimController* c, uint32_t track, float weight) override {
    Note("SetTrackWeight %u %g", track, weight);
    return ControllerCalls::SetTrackWeight(c, track, weight);
  }
  int32_t SetTrackPosition(GfxAnimController* c, uint32_t track, double position) override {
    Note("SetTrackPosition %u %g", track, position);
    return ControllerCalls::SetTrackPosition(c, track, position);
  }
  int32_t SetTrackEnable(GfxAnimController* c, uint32_t track, bool enable) override {
    Note("SetTrackEnable %u %d", track, enable ? 1 : 0);
    return ControllerCalls::SetTrackEnable(c, track, enable);
  }
  int32_t GetTrackDesc(GfxAnimController* c, uint32_t track, GfxTrackDesc* desc) override {
    Note("GetTrackDesc %u", track);
    return ControllerCalls::GetTrackDesc(c, track, desc);
  }
  uint32_t KeyTrackWeight(GfxAnimController* c, uint32_t track, float weight, double start,
                          double duration) override {
    Note("KeyTrackWeight %u %g %g %g", track, weight, start, duration);
    return ControllerCalls::KeyTrackWeight(c, track, weight, start, duration);
  }
  int32_t UnkeyAllTrackEvents(GfxAnimController* c, uint32_t track) override {
    Note("UnkeyAllTrackEvents %u", track);
    return ControllerCalls::UnkeyAllTrackEvents(c, track);
  }

 private:
  template <typename... Args>
  void Note(const char* format, Args... args) {
    // Floats reach snprintf as doubles, so %g suits both types. A line is cut at 127 characters.
    char line[128];
    std::snprintf(line, sizeof line, format, args...);
    log.emplace_back(line);
  }
};

// Builds an expected log line. Every argument is a double, so the format may use just %g. A small
// whole number prints as it does with %u: Line("GetAnimationSet %g", 1) gives "GetAnimationSet 1".
// Arguments the format doesn't use are ignored.
std::string Line(const char* format, double a = 0, double b = 0, double c = 0, double d = 0) {
  char line[128];
  std::snprintf(line, sizeof line, format, a, b, c, d);
  return line;
}

class AnimatedModelTest : public render_test::WalkerEngineTest {
 protected:
  // Kept apart from SetUp so that a test can start the engine with extra files in the archive, as
  // the one for a model without animation does.
  void SetUpWalker() {
    StartWalker();
    ASSERT_TRUE(model_.SetModel(Id(model_files::kWalkerModelName), renderer_));
    ASSERT_NE(model_.controller, nullptr);
    walk_ = model_.FindAnimation("Walk");
    turn_ = model_.FindAnimation("Turn");
    ASSERT_GE(walk_, 0);
    ASSERT_GE(turn_, 0);
  }
  // Goes straight to the controller and not through model_.calls, so a recorder logs nothing for
  // it.
  void SetTrack(uint32_t track, bool enable, float weight) {
    model_.controller->SetTrackEnable(track, enable);
    model_.controller->SetTrackWeight(track, weight);
  }

  AnimatedModel model_;
  int32_t walk_ = -1;
  int32_t turn_ = -1;
};

TEST_F(AnimatedModelTest, SetModelCopiesFramesClonesTheControllerAndFindsTheMotionFrame) {
  SetUpWalker();
  ModelResource* shared = model_.model;
  ASSERT_NE(shared, nullptr);
  // The instance poses its own controller and frames; changing the shared ones would show in other
  // instances of the same model.
  EXPECT_NE(model_.controller, shared->controller);
  EXPECT_NE(model_.frameRoot, shared->frameRoot);
  ASSERT_NE(model_.rootMotionFrame, nullptr);
  EXPECT_STREQ(model_.rootMotionFrame->name, guest_data::kRootMotionFrameName);
  EXPECT_EQ(model_.FindFrame("Arm"), static_cast<Frame*>(GfxUtil_FrameFind(model_.frameRoot, "Arm")));
  // Names must match in full: a prefix, a longer name and the empty string all fail.
  EXPECT_EQ(model_.FindAnimation("Wal"), -1);
  EXPECT_EQ(model_.FindAnimation("Walk2"), -1);
  EXPECT_EQ(model_.FindAnimation(""), -1);
  EXPECT_EQ(model_.GetAnimationLength(walk_), 2.0f);
  EXPECT_EQ(model_.GetAnimationLength(turn_), 1.0f);

  // ClearModel hands the model back (it stays cached) and drops the instance's own parts.
  const int32_t references = shared->reference_count;
  EXPECT_TRUE(model_.ClearModel());
  EXPECT_EQ(model_.model, nullptr);
  EXPECT_EQ(model_.frameRoot, nullptr);
  EXPECT_EQ(model_.controller, nullptr);
  EXPECT_EQ(manager_->FindRecord(Id(model_files::kWalkerModelName)), shared);
  // The record can still be read here because the manager keeps it, and ClearModel leaves its
  // count as it was.
  EXPECT_EQ(shared->reference_count, references);
}

TEST_F(AnimatedModelTest, PlayAnimationChoosesTheLighterTrackOrAlternates) {
  SetUpWalker();
  struct Case {
    // A disabled track counts as the rest value whatever its stored weight. In the second row
    // track 0 weighs 1 and track 1 the rest value, so track 1 is taken; with 0.3 against 0.7 it is
    // track 0.
    bool enable0;
    float weight0;
    bool enable1;
    float weight1;
    int32_t expected;
  } cases[] = {
      {false, 1.0f, false, 1.0f, 1},  // both disabled: both weigh the rest value, the tie goes to track 1
      {true, 1.0f, false, 1.0f, 1},   {false, 1.0f, true, 1.0f, 0},
      {true, 0.3f, true, 0.7f, 0},    {true, 0.7f, true, 0.3f, 1},
      {true, 0.5f, true, 0.5f, 1},
  };
  for (const Case& c : cases) {
    SetTrack(0, c.enable0, c.weight0);
    SetTrack(1, c.enable1, c.weight1);
    model_.activeTrack = 1 - c.expected;  // the choice does not look at the active track
    model_.PlayAnimation(walk_, 0.5f, false);
    EXPECT_EQ(model_.activeTrack, c.expected) << c.enable0 << " " << c.weight0 << " " << c.enable1 << " "
                                              << c.weight1;
  }
  model_.activeTrack = 0;
  // With the last argument true the weights play no part and the other track is taken: 0 to 1,
  // then 1 to 0.
  model_.PlayAnimation(turn_, 0.0f, true);
  EXPECT_EQ(model_.activeTrack, 1);
  model_.PlayAnimation(walk_, 0.0f, true);
  EXPECT_EQ(model_.activeTrack, 0);
  EXPECT_EQ(model_.currentAnimation, walk_);
}

TEST_F(AnimatedModelTest, CrossFadeKeysBothTracksInOrderAndKeepsMotion) {
  SetUpWalker();
  RecordingCalls calls;
  model_.calls = &calls;
  model_.motion = {7.0f, 8.0f, 9.0f};
  model_.rootOffset = {1.0f, 2.0f, 3.0f};
  const float blend = kBlendThreshold + 0.5f;
  // Both track descriptions are read to choose the lighter track, here 1. Old keys are removed and
  // the clock is reset before the new keys go in, so both fades start from the fresh clock. Track
  // 0 stands still at speed kRestValue while its weight falls from kUnitValue to kRestValue; track
  // 1 rises the opposite way.
  model_.PlayAnimation(turn_, blend, false);
  const double start = guest_data::kTrackStartTime;
  const std::vector<std::string> expected = {
      "GetTrackDesc 0", "GetTrackDesc 1", Line("GetAnimationSet %g", turn_), "SetTrackAnimationSet 1",
      "UnkeyAllTrackEvents 0", "UnkeyAllTrackEvents 1", "ResetTime",
      "SetTrackEnable 0 1", Line("SetTrackSpeed 0 %g", kRestValue), Line("SetTrackWeight 0 %g", kUnitValue),
      Line("KeyTrackWeight 0 %g %g %g", kRestValue, start, blend),
      Line("SetTrackPosition 1 %g", start), "SetTrackEnable 1 1", Line("SetTrackSpeed 1 %g", kUnitValue),
      Line("SetTrackWeight 1 %g", kRestValue), Line("KeyTrackWeight 1 %g %g %g", kUnitValue, start, blend)};
  EXPECT_EQ(calls.log, expected);
  EXPECT_EQ(model_.blendStarted, 1);
  EXPECT_EQ(model_.currentAnimation, turn_);
  // Unlike the immediate switch, a cross-fade leaves the motion and offset gathered so far in
  // place.
  EXPECT_EQ(model_.motion.x, 7.0f);
  EXPECT_EQ(model_.rootOffset.z, 3.0f);
  EXPECT_EQ(model_.GetAnimationTime(), static_cast<float>(start));
  // The recorder lives on the stack and model_ outlives it, so the pointer has to be put back
  // before the test body ends.
  model_.calls = DefaultControllerCalls();
}

TEST_F(AnimatedModelTest, BlendTimeAtTheThresholdSwitchesAtOnce) {
  SetUpWalker();
  RecordingCalls calls;
  model_.calls = &calls;
  model_.scale = {2.0f, 2.0f, 2.0f};
  model_.motion = {7.0f, 8.0f, 9.0f};
  // A time equal to the threshold already counts as immediate. Alternating needs no weights, so no
  // GetTrackDesc appears. The old track is disabled, the new one gets full weight with no keys,
  // and a final AdvanceTime puts its first pose on the frames.
  model_.PlayAnimation(walk_, kBlendThreshold, true);
  const double start = guest_data::kTrackStartTime;
  const std::vector<std::string> expected = {
      Line("GetAnimationSet %g", walk_), "SetTrackAnimationSet 1", "UnkeyAllTrackEvents 0",
      "UnkeyAllTrackEvents 1", "ResetTime", "SetTrackEnable 0 0", Line("SetTrackSpeed 0 %g", kRestValue),
      Line("SetTrackWeight 0 %g", kRestValue), Line("SetTrackPosition 1 %g", start), "SetTrackEnable 1 1",
      Line("SetTrackSpeed 1 %g", kUnitValue), Line("SetTrackWeight 1 %g", kUnitValue),
      Line("AdvanceTime %g", start)};
  EXPECT_EQ(calls.log, expected);
  EXPECT_EQ(model_.blendStarted, 0);
  EXPECT_EQ(model_.motion.x, kRestValue);
  EXPECT_EQ(model_.motion.y, kRestValue);
  // The first pose is applied at once: Walk's Arm starts at (1, 0, 0).
  EXPECT_EQ(model_.FindFrame("Arm")->transformation_matrix.m[3][0], 1.0f);
  model_.calls = DefaultControllerCalls();
}

TEST_F(AnimatedModelTest, RootMotionIsScaledWithYNegatedAndDroppedByResetMotion) {
  SetUpWalker();
  model_.scale = {2.0f, 2.0f, 2.0f};
  model_.PlayAnimation(walk_, 0.0f, false);
  model_.Advance(1.0f);
  // Walk moves the motion frame by one unit a second along x and y. One second at scale 2 gives 2,
  // and y changes sign to -2.
  EXPECT_EQ(model_.motion.x, 2.0f);
  EXPECT_EQ(model_.motion.y, -2.0f);
  EXPECT_EQ(model_.motion.z, 0.0f);
  EXPECT_EQ(model_.rootOffset.x, 2.0f);
  EXPECT_EQ(model_.GetAnimationTime(), 1.0f);
  model_.Advance(0.5f);
  // motion holds the latest step alone, 0.5 s * 2 = 1, while rootOffset holds the place within the
  // current loop.
  EXPECT_EQ(model_.motion.x, 1.0f);
  // The step that reaches the end (look-ahead) keeps the last motion: the jump back to the start never
  // shows as motion; the step after measures again.
  model_.Advance(0.5f);
  EXPECT_EQ(model_.motion.x, 1.0f);
  EXPECT_EQ(model_.rootOffset.x, 0.0f);
  EXPECT_EQ(model_.blendStarted, 0);
  model_.Advance(0.5f);
  EXPECT_EQ(model_.motion.x, 1.0f);
  EXPECT_EQ(model_.rootOffset.x, 1.0f);
  // The pose still moves on by 0.25 s, to 0.75 s into the loop, so the offset becomes 2 * 0.75 =
  // 1.5, but the step isn't reported as motion.
  model_.ResetMotion(0.25f);
  EXPECT_EQ(model_.motion.x, kRestValue);
  EXPECT_EQ(model_.motion.y, kRestValue);
  EXPECT_EQ(model_.rootOffset.x, 1.5f);
}

TEST_F(AnimatedModelTest, FinishedLooksAheadStrictlyAndALoopThatWrappedIsNotFinished) {
  SetUpWalker();
  model_.PlayAnimation(walk_, 0.0f, false);
  // Walk lasts 2: with look-ahead a it is finished once p + a > 2 - F * a.
  const float a = 0.5f;
  // Solving p + a = 2 - F * a for p gives the last position that still counts as unfinished.
  const double edge = 2.0 - static_cast<double>(guest_data::kAnimationLookAheadFactor * a) - a;
  model_.Advance(static_cast<float>(edge));
  EXPECT_FALSE(model_.IsAnimationFinished(a));
  model_.Advance(0.0625f);
  EXPECT_TRUE(model_.IsAnimationFinished(a));
  // The steps now add up to 2 + 0.0625, so the loop has wrapped and stands at 0.0625 in its next
  // round.
  model_.Advance(static_cast<float>(2.0 - edge));
  EXPECT_FALSE(model_.IsAnimationFinished(a));
}

TEST_F(AnimatedModelTest, CrossFadeMixesBothTracksAndDisablesTheFadedOneWhenItRunsOut) {
  SetUpWalker();
  model_.PlayAnimation(walk_, 0.0f, false);
  model_.Advance(1.0f);
  Frame* arm = model_.FindFrame("Arm");
  EXPECT_EQ(arm->transformation_matrix.m[3][1], 1.0f);
  model_.PlayAnimation(turn_, 1.0f, false);
  // PlayAnimation has made the new track active, so the other of the two is the one fading out.
  const uint32_t faded = static_cast<uint32_t>(1 - model_.activeTrack);
  model_.Advance(0.5f);
  // Half-way: Walk held at its last pose (1, 1) and Turn at (2, 0) weigh the same.
  EXPECT_FLOAT_EQ(arm->transformation_matrix.m[3][0], 1.5f);
  EXPECT_FLOAT_EQ(arm->transformation_matrix.m[3][1], 0.5f);
  GfxTrackDesc desc{};
  model_.controller->GetTrackDesc(faded, &desc);
  EXPECT_TRUE(desc.enable);
  model_.Advance(0.5f);
  // This step goes past the end of the one-second fade, after which the faded track must be off.
  model_.Advance(0.1f);
  model_.controller->GetTrackDesc(faded, &desc);
  EXPECT_FALSE(desc.enable);
}

TEST_F(AnimatedModelTest, RootMotionDuringACrossFadeComesFromTheActiveTrackAlone) {
  SetUpWalker();
  model_.PlayAnimation(walk_, 0.0f, false);
  model_.Advance(1.0f);
  EXPECT_EQ(model_.rootOffset.x, 1.0f);
  // Walk again on the other track: the faded one holds Walk at 1 s (speed 0), the new one starts at 0.
  model_.PlayAnimation(walk_, 1.0f, false);
  model_.Advance(0.5f);
  // Both tracks weigh one half now: the mixed pose would put the motion frame at 0.75.
  EXPECT_FLOAT_EQ(model_.rootOffset.x, 0.5f);
  EXPECT_FLOAT_EQ(model_.rootOffset.y, -0.5f);
}

TEST_F(AnimatedModelTest, AFadingTrackAtTheMotionThresholdIsSwitchedOff) {
  SetUpWalker();
  const float threshold = guest_data::kMotionWeightThreshold;
  for (float weight : {threshold, 2.0f * threshold}) {
    // Without a blend time the other track ends up disabled, so the next lines can turn it on with
    // exactly the weight under test.
    model_.PlayAnimation(walk_, 0.0f, false);
    const uint32_t other = static_cast<uint32_t>(1 - model_.activeTrack);
    SetTrack(other, true, weight);
    model_.Advance(0.1f);
    GfxTrackDesc desc{};
    model_.controller->GetTrackDesc(other, &desc);
    EXPECT_EQ(desc.enable, weight > threshold) << weight;
  }
}

TEST_F(AnimatedModelTest, AFadedInstanceLeavesTheOpaqueList) {
  SetUpWalker();
  EXPECT_TRUE(model_.IsInListA());
  model_.opacity = 0.5f;
  EXPECT_FALSE(model_.IsInListA());
  EXPECT_TRUE(model_.IsInListB());
}

TEST_F(AnimatedModelTest, ModelWithoutAnimationPlaysNothingAndAnswersEmpty) {
  StartWalker([](archive_builder::ArchiveBuilder& b) {
    const std::string text = model_files::kTwoSkinsText;
    b.Add("still.mdl", model_files::DescriptorBytes("still.x", {}), archive_builder::kStored, 7);
    b.Add("still.x", archive_builder::Bytes(text.begin(), text.end()), archive_builder::kStored, 7);
  });
  AnimatedModel still;
  ASSERT_TRUE(still.SetModel(Id("still.mdl"), renderer_));
  ASSERT_NE(still.frameRoot, nullptr);
  EXPECT_EQ(still.controller, nullptr);
  EXPECT_EQ(still.rootMotionFrame, nullptr);
  // With no controller these calls must change nothing, and the queries below answer with -1,
  // false or the rest value.
  still.PlayAnimation(0, 0.0f, false);
  still.Advance(1.0f);
  still.ResetMotion(1.0f);
  EXPECT_EQ(still.FindAnimation("Walk"), -1);
  EXPECT_FALSE(still.IsAnimationFinished(1.0f));
  EXPECT_EQ(still.GetAnimationLength(0), kRestValue);
  EXPECT_EQ(still.GetAnimationTime(), kRestValue);
  EXPECT_EQ(still.motion.x, kRestValue);

  // A descriptor whose model file is missing: an empty instance that draws nothing.
  AnimatedModel empty;
  // SetModel reports success even though no frames were loaded, so its result doesn't tell whether
  // there is anything to draw.
  EXPECT_TRUE(empty.SetModel(Id("sample.x"), renderer_));
  EXPECT_EQ(empty.frameRoot, nullptr);
  EXPECT_FALSE(empty.IsInListA());
  empty.PlayAnimation(0, 0.0f, false);
  empty.Draw(renderer_);
}

TEST_F(AnimatedModelTest, DrawUploadsTheLightsAndTheBonePaletteOfTheCurrentPose) {
  SetUpWalker();
  model_.SetLocation({5.0f, 0.0f, 0.0f});
  model_.PlayAnimation(walk_, 0.0f, false);
  model_.Advance(1.0f);
  // One light more than the model takes, so the farthest has to be left out.
  std::vector<Light> lights(5);
  std::vector<Light*> candidates;
  for (size_t i = 0; i < lights.size(); ++i) {
    lights[i].type = 1;
    // The distance to the model at x 5 grows with i, and colour[0] = i + 1 identifies each light
    // in the checks at the end.
    lights[i].SetPosition({5.0f + static_cast<float>(i), 1.0f, 0.0f});
    lights[i].SetRange(0.0f, 100.0f);
    lights[i].colour[0] = static_cast<float>(i + 1);
    candidates.push_back(&lights[i]);
  }
  model_.region = 3;
  model_.ReceiveRegionList(5, candidates.data(), 2);  // another region's list leaves the lights alone
  EXPECT_EQ(model_.lights.GetCount(), 0);
  model_.ReceiveRegionList(5, candidates.data(), 3);
  EXPECT_EQ(model_.lights.GetCount(), 4);
  EXPECT_TRUE(model_.IsInListA());
  EXPECT_FALSE(model_.IsInListB());

  renderer_->SetPass(kPassOpaque);
  // Marks where this draw's events begin, so that earlier ones in the frame aren't searched.
  const size_t before = gfx::control::CurrentFrame(renderer_->mainDevice).size();
  model_.Draw(renderer_);
  EXPECT_EQ(model_.renderFlags & kDrawableLightCountMask, 4u);
  // The light count shares renderFlags with other bits, which must keep their defaults.
  EXPECT_EQ(model_.renderFlags & ~kDrawableLightCountMask, kDrawableDefaultFlags & ~kDrawableLightCountMask);
  const auto frame = gfx::control::CurrentFrame(renderer_->mainDevice);
  const gfx::control::DrawRecord* skinned = nullptr;
  for (size_t i = before; i < frame.size(); ++i)
    if (frame[i].kind == gfx::control::EventKind::kDraw && frame[i].draw.indexed) skinned = &frame[i].draw;
  ASSERT_NE(skinned, nullptr);
  ASSERT_NE(skinned->constants, nullptr);
  const GfxConstantValue* bones = skinned->constants->Find(guest_data::kBonePaletteParameterName);
  ASSERT_NE(bones, nullptr);
  // Two bones of twelve floats each. The last row of a bone is its translation, at 3 * 3 = 9 to
  // 11, and the second bone starts at 12.
  ASSERT_GE(bones->floats.size(), 24u);
  // Four rows of three per bone. Hips: its offset cancels its rest place, the motion frame's translation
  // stays out, the world matrix moves it to x 5. Arm: Walk has raised it by 1.
  EXPECT_FLOAT_EQ(bones->floats[9], 5.0f);
  EXPECT_FLOAT_EQ(bones->floats[10], 0.0f);
  EXPECT_FLOAT_EQ(bones->floats[12 + 9], 5.0f);
  EXPECT_FLOAT_EQ(bones->floats[12 + 10], 1.0f);
  // The four nearest lights went to the main effect, nearest first.
  float colours[12] = {};
  // Three floats per light: the nearest light's first value is at 0 and the fourth's at 3 * 3 = 9.
  // The fifth light, with the value 5, has no place here.
  ASSERT_GE(renderer_->mainEffect->Get()->GetFloatArray(renderer_->GetHandle(0), colours, 12), 0);
  EXPECT_EQ(colours[0], 1.0f);
  EXPECT_EQ(colours[9], 4.0f);
}

}  // namespace
