/*
 * Plays keyframed animations through a controller and checks the matrices and track state that
 * come out. MakeSet builds a one-bone set, Rig::Play puts it on a track, and AdvanceTime moves the
 * clocks, samples the enabled tracks, blends them and writes the result into the matrix registered
 * under the bone's name. The tests then read that matrix or a track's description, so nothing
 * shows in the bone until AdvanceTime has run. Quaternion slerp and the split of a matrix into a
 * pose are also tested directly, without a controller.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sdk/gfxutil/gfxutil_anim.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"
#include "platform/sdk/gfxutil/gfxutil_mesh_types.h"

namespace {

using gfxutil::anim::Animation;

// Pi in radians, so kHalfTurn / 2 is 90 degrees and kHalfTurn / 8 is 22.5.
constexpr float kHalfTurn = 3.14159265f;

// A unit quaternion in x, y, z, w order. It stores the sine and cosine of half the angle, which is
// why the slerp test doubles atan2(y, w) to get the angle back.
GfxQuaternion AboutY(float angle) { return {0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2)}; }

// A set of one output "bone": rotation about y from 0 to `turn`, translation from `from` to `to`, over 10 ticks
// at 10 ticks per second (a period of one second).
GfxAnimSet* MakeSet(const char* name, float turn, float from, float to, bool loops = true) {
  Animation a;
  a.target = "bone";
  a.rotation = {{0, AboutY(0)}, {10, AboutY(turn)}};
  a.translation = {{0, {from, 0, 0}}, {10, {to, 0, 0}}};
  a.loops = loops;
  // The caller owns the reference returned here and either releases it or passes it to Rig::Play,
  // which does so.
  return new GfxAnimSet(name, 10.0, {a});
}

// One controller with one output, "bone", bound to the address of the member matrix. A copy would
// release the controller twice and leave the output bound to the first Rig's matrix, so keep a Rig
// where it was made.
struct Rig {
  GfxAnimController* controller = nullptr;
  GfxMatrix bone;

  explicit Rig(uint32_t tracks = 2) {
    // The matrix needs its values before it is registered: they become the rest pose, used for
    // parts an animation has no keys for.
    GfxUtil_MatrixIdentity(&bone);
    EXPECT_EQ(GfxUtil_CreateAnimationController(4, 4, tracks, 8, &controller), kGfxOk);
    EXPECT_EQ(controller->RegisterAnimationOutput("bone", &bone), kGfxOk);
  }
  ~Rig() { controller->Release(); }
  // Takes over the caller's reference to the set. The release comes last, once the controller has
  // registered the set and keeps it alive by itself.
  void Play(uint32_t track, GfxAnimSet* set, float weight) {
    controller->RegisterAnimationSet(set);
    controller->SetTrackAnimationSet(track, set);
    controller->SetTrackWeight(track, weight);
    controller->SetTrackSpeed(track, 1.0f);
    controller->SetTrackEnable(track, true);
    set->Release();
  }
  // The two minus signs cancel, leaving atan2(s, c), in the range -pi to pi. It is meaningful only
  // while the bone turns about y.
  float Angle() const { return std::atan2(-bone.m[0][2], bone.m[0][0]); }  // row 0 of RotationY is (c, 0, -s)
};

TEST(QuaternionTest, SlerpFollowsTheShorterArcAtConstantSpeed) {
  const GfxQuaternion a = AboutY(0), b = AboutY(kHalfTurn / 2);
  GfxQuaternion q;
  GfxUtil_QuaternionSlerp(&q, &a, &b, 0.25f);
  // A quarter of 90 degrees is 22.5, or kHalfTurn / 8.
  EXPECT_NEAR(2 * std::atan2(q.y, q.w), kHalfTurn / 8, 1e-5f);
  // -b is the same rotation: the result is the same up to sign.
  const GfxQuaternion nb{-b.x, -b.y, -b.z, -b.w};
  GfxQuaternion r;
  GfxUtil_QuaternionSlerp(&r, &a, &nb, 0.25f);
  // Two unit quaternions describe the same rotation when their dot product is 1 or -1, hence fabs.
  // Going the long way round to -b would give about 0.71 here.
  EXPECT_NEAR(std::fabs(GfxUtil_QuaternionDot(&q, &r)), 1.0f, 1e-6f);
  GfxUtil_QuaternionSlerp(&r, &a, &b, 1.0f);
  EXPECT_NEAR(std::fabs(GfxUtil_QuaternionDot(&r, &b)), 1.0f, 1e-6f);
}

// A matrix key is split into its pose and put together again: every matrix without shear comes back,
// whichever axis its rotation is nearest (half turns about each axis take each branch of the conversion),
// scaled, mirrored and moved.
TEST(AnimSetTest, AMatrixWithoutShearComesBackFromItsPose) {
  struct Case {
    const char* what;
    GfxMatrix matrix;
    bool mirrored;
  };
  auto rotated = [](GfxMatrix* (*rotation)(GfxMatrix*, float), float angle) {
    GfxMatrix m;
    rotation(&m, angle);
    return m;
  };
  // Vectors are rows, with translation in row 3, so the left factor applies first. Scaling must
  // come before turning: an uneven scale applied after a turn would bring in shear, which a pose
  // cannot hold.
  auto product = [](GfxMatrix a, const GfxMatrix& b) {
    GfxMatrix out;
    GfxUtil_MatrixMultiply(&out, &a, &b);
    return out;
  };
  GfxMatrix scale, mirror, move, turn;
  GfxUtil_MatrixScaling(&scale, 2.0f, 3.0f, 0.5f);
  GfxUtil_MatrixScaling(&mirror, -1.0f, 1.0f, 1.0f);
  GfxUtil_MatrixTranslation(&move, 4.0f, -5.0f, 6.0f);
  GfxUtil_MatrixRotationYawPitchRoll(&turn, 2.5f, 0.4f, -2.0f);
  // At nine tenths of a half turn, 162 degrees, the rotation's trace is 1 + 2 cos 162, about
  // -0.90, and w is only about 0.16. The largest quaternion component is then x, y or z according
  // to the axis, while the quarter turns keep w among the largest.
  const Case cases[] = {
      {"a quarter turn about x", rotated(&GfxUtil_MatrixRotationX, kHalfTurn / 2), false},
      {"a quarter turn about z", rotated(&GfxUtil_MatrixRotationZ, kHalfTurn / 2), false},
      {"nine tenths of a half turn about x", rotated(&GfxUtil_MatrixRotationX, 0.9f * kHalfTurn), false},
      {"nine tenths of a half turn about y", rotated(&GfxUtil_MatrixRotationY, 0.9f * kHalfTurn), false},
      {"nine tenths of a half turn about z", rotated(&GfxUtil_MatrixRotationZ, 0.9f * kHalfTurn), false},
      {"yaw, pitch and roll", turn, false},
      {"scaled, turned and moved", product(product(scale, turn), move), false},
      {"mirrored and turned", product(mirror, rotated(&GfxUtil_MatrixRotationY, 0.7f)), true},
  };
  for (const Case& c : cases) {
    const gfxutil::anim::Pose pose = gfxutil::anim::MatrixToPose(&c.matrix.m[0][0]);
    // No rotation can express a mirroring, so the pose carries it as a negative x scale.
    EXPECT_EQ(pose.scale[0] < 0.0f, c.mirrored) << c.what;
    GfxMatrix back;
    gfxutil::anim::PoseToMatrix(pose, &back.m[0][0]);
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col)
        EXPECT_NEAR(back.m[row][col], c.matrix.m[row][col], 1e-5f) << c.what << " at " << row << ", " << col;
  }
}

// A set names its animations by index and finds them by name; an index past the last, or no place for
// the answer, is refused.
TEST(AnimSetTest, AnimationsByIndexAndByName) {
  GfxAnimSet* set = MakeSet("walk", kHalfTurn, 0, 1);
  const char* name = "unset";
  EXPECT_EQ(set->GetAnimationNameByIndex(0, &name), kGfxOk);
  EXPECT_STREQ(name, "bone");
  // Set back so that the check after the refused call shows the output was left untouched.
  name = "unset";
  EXPECT_EQ(set->GetAnimationNameByIndex(1, &name), kGfxUtilInvalidCall);
  EXPECT_STREQ(name, "unset");
  EXPECT_EQ(set->GetAnimationNameByIndex(0, nullptr), kGfxUtilInvalidCall);
  uint32_t index = 9;
  EXPECT_EQ(set->GetAnimationIndexByName("bone", &index), kGfxOk);
  EXPECT_EQ(index, 0u);
  set->Release();
}

TEST(AnimSetTest, SamplesBetweenKeysBySlerpAndLerp) {
  Rig rig;
  rig.Play(0, MakeSet("turn", kHalfTurn / 2, 0, 4), 1.0f);
  // 0.25 s at 10 ticks per second is tick 2.5 of 10, so x is a quarter of the way from 0 to 4.
  rig.controller->AdvanceTime(0.25, nullptr);
  EXPECT_NEAR(rig.Angle(), kHalfTurn / 8, 1e-5f);  // a quarter of 90 degrees
  EXPECT_NEAR(rig.bone.m[3][0], 1.0f, 1e-6f);
  EXPECT_NEAR(rig.bone.m[1][1], 1.0f, 1e-6f);  // the rotation is about y only: unit scale kept
  EXPECT_EQ(rig.bone.m[3][3], 1.0f);
  // Beyond the period a looping set wraps: 1.25 s samples like 0.25 s.
  rig.controller->AdvanceTime(1.0, nullptr);
  EXPECT_NEAR(rig.Angle(), kHalfTurn / 8, 1e-5f);
}

TEST(AnimSetTest, ScaleKeysInterpolateLinearlyAndMatrixKeysAsARigidPose) {
  Animation scaled;
  scaled.target = "bone";
  scaled.scale = {{0, {1, 1, 1}}, {10, {3, 5, 1}}};
  {
    Rig rig;
    rig.Play(0, new GfxAnimSet("scale", 10.0, {scaled}), 1.0f);
    rig.controller->AdvanceTime(0.5, nullptr);
    EXPECT_FLOAT_EQ(rig.bone.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(rig.bone.m[1][1], 3.0f);
    EXPECT_FLOAT_EQ(rig.bone.m[2][2], 1.0f);
  }
  // Identity to a quarter turn about y with a move to (4, 0, 0): halfway is 45 degrees at (2, 0, 0) with
  // unit-length rows, where mixing elements would shrink the bone to about 0.71.
  Animation matrix;
  matrix.target = "bone";
  gfxutil::anim::MatrixKey k0{0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  // Row 0 is (0, 0, -1), the (c, 0, -s) of a 90 degree turn, and the last row holds the move.
  gfxutil::anim::MatrixKey k1{10, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 4, 0, 0, 1}};
  matrix.matrix = {k0, k1};
  Rig rig;
  rig.Play(0, new GfxAnimSet("matrix", 10.0, {matrix}), 1.0f);
  rig.controller->AdvanceTime(0.5, nullptr);
  EXPECT_NEAR(rig.Angle(), kHalfTurn / 4, 1e-5f);
  for (int row = 0; row < 3; ++row)
    EXPECT_NEAR(std::hypot(rig.bone.m[row][0], rig.bone.m[row][1], rig.bone.m[row][2]), 1.0f, 1e-5f) << row;
  EXPECT_NEAR(rig.bone.m[3][0], 2.0f, 1e-6f);
}

TEST(AnimSetTest, PeriodicPositionWrapsOrHolds) {
  GfxAnimSet* loop = MakeSet("loop", 1, 0, 1, true);
  GfxAnimSet* once = MakeSet("once", 1, 0, 1, false);
  EXPECT_DOUBLE_EQ(loop->GetPeriod(), 1.0);
  EXPECT_DOUBLE_EQ(loop->GetPeriodicPosition(2.5), 0.5);
  // Negative time wraps upwards into the period; a plain fmod would give -0.25.
  EXPECT_DOUBLE_EQ(loop->GetPeriodicPosition(-0.25), 0.75);
  // A set that does not loop stays at its end, one period in.
  EXPECT_DOUBLE_EQ(once->GetPeriodicPosition(2.5), 1.0);
  loop->Release();
  once->Release();
}

TEST(AnimSetTest, PartsWithoutKeysKeepTheRestPose) {
  Rig rig;
  rig.bone.m[3][1] = 7.0f;  // rest translation y, registered again below
  // Registering the same name again takes the changed matrix as the new rest pose.
  rig.controller->RegisterAnimationOutput("bone", &rig.bone);
  Animation a;
  a.target = "bone";
  a.rotation = {{0, AboutY(0)}, {10, AboutY(1)}};
  GfxAnimSet* set = new GfxAnimSet("spin", 10.0, {a});
  rig.Play(0, set, 1.0f);
  rig.controller->AdvanceTime(0.5, nullptr);
  EXPECT_FLOAT_EQ(rig.bone.m[3][1], 7.0f);
  EXPECT_NEAR(rig.Angle(), 0.5f, 1e-5f);
}

TEST(AnimControllerTest, TwoTracksBlendByWeight) {
  Rig rig;
  rig.Play(0, MakeSet("a", 0, 0, 0), 0.25f);          // holds x = 0, no turn
  rig.Play(1, MakeSet("b", kHalfTurn / 2, 8, 8), 0.75f);  // holds x = 8, turns to 90 degrees
  // Both sets loop, so a full 1.0 s would wrap to the first key and show no turn; stopping just
  // short samples the end.
  rig.controller->AdvanceTime(1.0 - 1e-9, nullptr);  // the end of both sets
  // 0.25 * 0 + 0.75 * 8 = 6, and the angle is likewise 0.75 of 90 degrees.
  EXPECT_NEAR(rig.bone.m[3][0], 6.0f, 1e-4f);
  EXPECT_NEAR(rig.Angle(), 0.75f * kHalfTurn / 2, 1e-4f);
  // A disabled track no longer contributes.
  rig.controller->SetTrackEnable(0, false);
  // Advancing by zero blends again without moving the clocks. The remaining track's weight is
  // still 0.75, yet x is 8 and not 6: weights count relative to the tracks taking part.
  rig.controller->AdvanceTime(0.0, nullptr);
  EXPECT_NEAR(rig.bone.m[3][0], 8.0f, 1e-4f);
}

TEST(AnimControllerTest, WeightRampReachesItsTargetAtTheKeyedTime) {
  Rig rig;
  rig.Play(0, MakeSet("a", 0, 0, 0), 1.0f);
  rig.Play(1, MakeSet("b", 0, 10, 10), 0.0f);
  // The arguments after the track are the target weight, the start time and the duration. The
  // result is a handle, with 0 meaning the ramp was refused.
  ASSERT_NE(rig.controller->KeyTrackWeight(0, 0.0f, 0.0, 0.5, kGfxTransitionLinear), 0u);
  ASSERT_NE(rig.controller->KeyTrackWeight(1, 1.0f, 0.0, 0.5, kGfxTransitionLinear), 0u);
  GfxTrackDesc d0, d1;
  rig.controller->AdvanceTime(0.25, nullptr);
  rig.controller->GetTrackDesc(0, &d0);
  rig.controller->GetTrackDesc(1, &d1);
  // Halfway through the 0.5 s ramps, one weight has fallen from 1 to 0.5 and the other has risen
  // from 0 to 0.5.
  EXPECT_NEAR(d0.weight, 0.5f, 1e-6f);
  EXPECT_NEAR(d1.weight, 0.5f, 1e-6f);
  EXPECT_NEAR(rig.bone.m[3][0], 5.0f, 1e-4f);
  rig.controller->AdvanceTime(0.25, nullptr);
  rig.controller->GetTrackDesc(1, &d1);
  // Compared exactly: a finished ramp leaves the target itself, with no rounding left over.
  EXPECT_EQ(d1.weight, 1.0f);
  // The track's position kept running from the start, even while its weight was 0.
  EXPECT_NEAR(d1.position, 0.5, 1e-12);
  // The ramp is over: setting the weight now sticks.
  rig.controller->SetTrackWeight(1, 0.5f);
  rig.controller->AdvanceTime(0.25, nullptr);
  rig.controller->GetTrackDesc(1, &d1);
  EXPECT_EQ(d1.weight, 0.5f);
}

TEST(AnimControllerTest, UnkeyingDropsPendingRampsAndEventsAreBounded) {
  Rig rig;
  rig.Play(0, MakeSet("a", 0, 0, 0), 1.0f);
  rig.controller->KeyTrackWeight(0, 0.0f, 1.0, 1.0, kGfxTransitionLinear);
  rig.controller->UnkeyAllTrackEvents(0);
  // Well past the ramp's end at 2 s, where the weight would have been 0 had the ramp survived.
  rig.controller->AdvanceTime(5.0, nullptr);
  GfxTrackDesc d;
  rig.controller->GetTrackDesc(0, &d);
  EXPECT_EQ(d.weight, 1.0f);
  // These start at 9 s and the clock stands at 5 s, so they all stay pending and none gives its
  // place back.
  for (int i = 0; i < 8; ++i) EXPECT_NE(rig.controller->KeyTrackWeight(0, 0.0f, 9.0, 1.0, kGfxTransitionLinear), 0u);
  EXPECT_EQ(rig.controller->KeyTrackWeight(0, 0.0f, 9.0, 1.0, kGfxTransitionLinear), 0u);  // the table holds 8
  EXPECT_EQ(rig.controller->KeyTrackWeight(2, 0.0f, 0.0, 1.0, kGfxTransitionLinear), 0u);  // no track 2
  EXPECT_EQ(rig.controller->SetTrackSpeed(2, 1.0f), kGfxUtilInvalidCall);
}

TEST(AnimControllerTest, ResetTimeRestartsTheGlobalClockOnly) {
  Rig rig;
  rig.Play(0, MakeSet("a", 0, 0, 4), 1.0f);
  rig.controller->AdvanceTime(0.5, nullptr);
  rig.controller->ResetTime();
  EXPECT_EQ(rig.controller->GetTime(), 0.0);
  GfxTrackDesc d;
  rig.controller->GetTrackDesc(0, &d);
  // The track keeps its own position, so the animation does not jump back when the global clock is
  // reset.
  EXPECT_DOUBLE_EQ(d.position, 0.5);
}

TEST(AnimControllerTest, ACloneAdvancesIndependently) {
  Rig rig;
  rig.Play(0, MakeSet("a", 0, 0, 10), 1.0f);
  GfxAnimController* clone = nullptr;
  ASSERT_EQ(rig.controller->CloneAnimationController(4, 4, 2, 8, &clone), kGfxOk);
  GfxMatrix other;
  GfxUtil_MatrixIdentity(&other);
  // The clone needs a matrix of its own, so that its results and the rig's can be read separately.
  ASSERT_EQ(clone->RegisterAnimationOutput("bone", &other), kGfxOk);
  GfxAnimSet* shared = nullptr;
  ASSERT_EQ(clone->GetAnimationSet(0, &shared), kGfxOk);
  EXPECT_STREQ(shared->GetName(), "a");
  // GetAnimationSet hands out a reference that the caller must release.
  shared->Release();

  rig.controller->AdvanceTime(0.2, nullptr);
  clone->AdvanceTime(0.7, nullptr);
  EXPECT_NEAR(rig.bone.m[3][0], 2.0f, 1e-5f);
  // Play was never called on the clone: its track came over with the set, weight and speed in
  // place, giving 0.7 s of 0 to 10.
  EXPECT_NEAR(other.m[3][0], 7.0f, 1e-5f);
  clone->SetTrackEnable(0, false);
  rig.controller->AdvanceTime(0.1, nullptr);
  // Disabling the clone's track leaves the original running, now at 0.3 s.
  EXPECT_NEAR(rig.bone.m[3][0], 3.0f, 1e-5f);
  EXPECT_EQ(clone->GetTime(), 0.7);
  clone->Release();
}

TEST(AnimControllerTest, LimitsOnOutputsAndSets) {
  GfxAnimController* c = nullptr;
  // Room for one output, one set, two tracks and one event.
  ASSERT_EQ(GfxUtil_CreateAnimationController(1, 1, 2, 1, &c), kGfxOk);
  GfxMatrix a, b;
  EXPECT_EQ(c->RegisterAnimationOutput("a", &a), kGfxOk);
  EXPECT_EQ(c->RegisterAnimationOutput("b", &b), kGfxUtilInvalidCall);
  // Accepted although the table is full, because a known name reuses its entry.
  EXPECT_EQ(c->RegisterAnimationOutput("a", &b), kGfxOk);  // moves "a"
  GfxAnimSet* s1 = MakeSet("1", 0, 0, 0);
  GfxAnimSet* s2 = MakeSet("2", 0, 0, 0);
  EXPECT_EQ(c->RegisterAnimationSet(s1), kGfxOk);
  EXPECT_EQ(c->RegisterAnimationSet(s2), kGfxUtilInvalidCall);
  GfxAnimController* clone = nullptr;
  EXPECT_EQ(c->CloneAnimationController(1, 0, 2, 1, &clone), kGfxUtilInvalidCall);  // fewer sets than it has
  EXPECT_EQ(clone, nullptr);
  GfxAnimSet* none = nullptr;
  EXPECT_EQ(c->GetAnimationSet(1, &none), kGfxUtilInvalidCall);
  EXPECT_EQ(none, nullptr);
  s1->Release();
  s2->Release();
  GfxUtil_AnimationControllerRelease(c);
}

}  // namespace
