/*
 * Checks how a LightSet picks lights by distance from a point and how it hands them to the effect.
 * The gather tests place lights on the x axis, pass pointers to them as candidates and recognise
 * the kept ones by address. The engine test fills both lists by hand, so the upload order is
 * checked apart from the gathering. It must call Start() first, because it reads the values back
 * from the effect of a running renderer.
 */
#include "game/render/light_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/render/effect.h"
#include "game/render/light.h"
#include "tests/game/render/model_engine.h"

namespace {

// Lights of every type on the x axis at the given distances from the origin, each reaching `reach`.
std::vector<Light> LightsAt(const std::vector<float>& distances, float reach) {
  std::vector<Light> lights(distances.size());
  for (size_t i = 0; i < distances.size(); ++i) {
    lights[i].type = static_cast<uint32_t>(1 + i % 5);
    lights[i].SetPosition({distances[i], 0, 0});
    lights[i].SetRange(0.0f, reach);
  }
  return lights;
}

// The pointers refer to the elements of `lights`, so that vector must outlive them and must not
// grow while they are in use.
std::vector<Light*> Pointers(std::vector<Light>& lights) {
  std::vector<Light*> out;
  for (Light& l : lights) out.push_back(&l);
  return out;
}

TEST(LightSetTest, GatherKeepsTheFourNearestInReachInDistanceOrder) {
  std::vector<Light> lights = LightsAt({50, 20, 60, 10, 40, 30}, 100);
  std::vector<Light*> candidates = Pointers(lights);
  LightSet set;
  // All six are within reach 100, so only the limit of four drops 50 and 60. The distances 10, 20,
  // 30 and 40 sit at indices 3, 1, 5 and 4.
  set.GatherA({0, 0, 0}, candidates.data(), 6, 0.0f);
  ASSERT_EQ(set.countA, 4);
  EXPECT_EQ(set.listA[0], &lights[3]);
  EXPECT_EQ(set.listA[1], &lights[1]);
  EXPECT_EQ(set.listA[2], &lights[5]);
  EXPECT_EQ(set.listA[3], &lights[4]);
  EXPECT_EQ(set.countB, 0);

  // Out of reach, exactly at reach plus margin, and not a number are all left out.
  std::vector<Light> far = LightsAt({10, 25, 30, std::numeric_limits<float>::quiet_NaN()}, 20);
  std::vector<Light*> far_candidates = Pointers(far);
  // Reach 20 plus margin 5 gives a limit of 25: 10 is kept, and 25 itself is refused because the
  // comparison is strict.
  set.GatherB({0, 0, 0}, far_candidates.data(), 4, 5.0f);
  ASSERT_EQ(set.countB, 1);
  EXPECT_EQ(set.listB[0], &far[0]);
  EXPECT_EQ(set.countA, 4);  // the other list is left as it was
  // A zero count must still empty the list, or the light of the previous gather would stay in it.
  set.GatherB({0, 0, 0}, far_candidates.data(), 0, 5.0f);
  EXPECT_EQ(set.countB, 0);
  set.GatherB({0, 0, 0}, far_candidates.data(), -3, 5.0f);
  EXPECT_EQ(set.countB, 0);
}

TEST(LightSetTest, DistancesLessThanOneApartCompareEqual) {
  // The difference is cut toward zero: 2.2 - 2.9 = -0.7 gives 0, and 10 - 20.5 = -10.5 gives -10.
  // NaN gives the lowest integer, and a difference too large for the integer stops at the highest.
  struct Case {
    float a, b;
    int expected;
  } cases[] = {{2.2f, 2.9f, 0}, {2.9f, 2.2f, 0}, {10.0f, 20.5f, -10}, {20.5f, 10.0f, 10},
               {std::numeric_limits<float>::quiet_NaN(), 1.0f, std::numeric_limits<int32_t>::min()},
               {3e38f, -3e38f, std::numeric_limits<int32_t>::max()}};
  for (const Case& c : cases) {
    const LightCandidate a{nullptr, c.a}, b{nullptr, c.b};
    EXPECT_EQ(LightSet::CompareDistance(&a, &b), c.expected) << c.a << " " << c.b;
  }
  // Many lights within one unit of each other: all are gathered safely, four kept.
  std::vector<float> close;
  // 7 and 40 share no factor, so each step from 0 to 39 occurs once, out of order. The distances
  // run from 5.00 to 5.78, so every pair ties and only the count can be checked.
  for (int i = 0; i < 40; ++i) close.push_back(5.0f + 0.02f * static_cast<float>((i * 7) % 40));
  std::vector<Light> lights = LightsAt(close, 100);
  std::vector<Light*> candidates = Pointers(lights);
  LightSet set;
  set.GatherA({0, 0, 0}, candidates.data(), static_cast<int32_t>(candidates.size()), 0.0f);
  EXPECT_EQ(set.countA, 4);
}

class LightSetEngineTest : public render_test::ModelEngineTest {};

TEST_F(LightSetEngineTest, ApplyUploadsListBThenListAUpToFour) {
  Start();
  std::vector<Light> lights = LightsAt({1, 2, 3, 4, 5, 6}, 100);
  for (size_t i = 0; i < lights.size(); ++i) {
    // The index goes into the colour and, plus 10, into the scale, so each uploaded slot shows
    // which light filled it.
    lights[i].colour[0] = static_cast<float>(i);
    lights[i].reciprocalScale.y = static_cast<float>(10 + i);
  }
  LightSet set;
  set.listA[0] = &lights[0];
  set.listA[1] = &lights[1];
  set.listA[2] = &lights[2];
  set.countA = 3;
  set.listB[0] = &lights[3];
  set.listB[1] = &lights[4];
  set.listB[2] = &lights[5];
  set.countB = 3;
  EXPECT_EQ(set.GetCount(), 4);
  set.Apply(renderer_);
  GfxEffect* effect = renderer_->mainEffect->Get();
  ASSERT_NE(effect, nullptr);
  float colours[12] = {}, positions[16] = {}, scales[16] = {};
  ASSERT_GE(effect->GetFloatArray(renderer_->GetHandle(0), colours, 12), 0);
  ASSERT_GE(effect->GetFloatArray(renderer_->GetHandle(1), positions, 16), 0);
  ASSERT_GE(effect->GetFloatArray(renderer_->GetHandle(5), scales, 16), 0);
  // List B takes the first three slots, which leaves one for list A: light 0 goes in, lights 1 and
  // 2 are dropped.
  const int order[4] = {3, 4, 5, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(colours[i * 3], static_cast<float>(order[i])) << i;
    EXPECT_EQ(positions[i * 4], lights[order[i]].position.x) << i;
    // The fourth float of a position carries the inner range, and that of a scale the falloff.
    EXPECT_EQ(positions[i * 4 + 3], lights[order[i]].innerRange) << i;
    EXPECT_EQ(scales[i * 4 + 1], static_cast<float>(10 + order[i])) << i;
    EXPECT_EQ(scales[i * 4 + 3], lights[order[i]].falloff) << i;
  }
}

}  // namespace
