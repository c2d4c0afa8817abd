#include "game/render/model/character_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/framework/guest_data.h"
#include "game/render/model/trail_settings.h"
#include "game/render/renderer.h"
#include "platform/quor/log_control.h"
#include "tests/game/render/device_renderer.h"

namespace {

std::vector<uint8_t> SettingsFile(uint32_t count, std::vector<int32_t> rest = {255, 128, 0, 255, 0x8000}) {
  std::vector<uint8_t> bytes(4 + 4 * rest.size());
  std::memcpy(bytes.data(), &count, 4);
  std::memcpy(bytes.data() + 4, rest.data(), 4 * rest.size());
  return bytes;
}

TEST(TrailSettingsTest, ReadsTheFileAndRefusesCountsItCannotHold) {
  TrailSettings s;
  const char* error = nullptr;
  const auto good = SettingsFile(6);
  ASSERT_TRUE(ParseTrailSettings(good.data(), good.size(), &s, &error));
  EXPECT_EQ(s.sampleCount, 6u);
  EXPECT_EQ(s.colour[1], 128);
  EXPECT_EQ(s.duration, 0x8000);
  const auto most = SettingsFile(kTrailMaxSamples);
  EXPECT_TRUE(ParseTrailSettings(most.data(), most.size(), &s, &error));
  const struct { std::vector<uint8_t> bytes; } refused[] = {
      {SettingsFile(0)}, {SettingsFile(kTrailMaxSamples + 1)}, {SettingsFile(0xFFFFFFFFu)}, {SettingsFile(6, {1, 2})}};
  for (const auto& c : refused) {
    TrailSettings kept;
    kept.sampleCount = 99;
    error = nullptr;
    EXPECT_FALSE(ParseTrailSettings(c.bytes.data(), c.bytes.size(), &kept, &error));
    EXPECT_NE(error, nullptr);
    EXPECT_EQ(kept.sampleCount, 99u);
  }
}

TEST(TrailRingTest, HoldsTheLast255Samples) {
  TrailRing ring;
  for (int i = 0; i < 256; ++i) ring.Push({float(i), 0, 0}, float(i));
  EXPECT_EQ(ring.count, 255u);
  EXPECT_EQ(ring.head, 1u);
  EXPECT_FLOAT_EQ(ring.At(0).x, 1.0f);  // the first sample is gone
  EXPECT_FLOAT_EQ(ring.At(254).x, 255.0f);
}

TEST(TrailRingTest, SamplingDoublesTheEnds) {
  TrailRing ring;
  const float xs[] = {0, 1, 3, 7};
  for (float x : xs) ring.Push({x, 0, 0}, x);
  GfxVector3 out;
  // The uniform spline written out; at the ends the outer point is the end point itself.
  auto spline = [](float p0, float p1, float p2, float p3, float s) {
    return 0.5f * (2 * p1 + (p2 - p0) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s * s +
                   (3 * p1 - p0 - 3 * p2 + p3) * s * s * s);
  };
  const float s = guest_data::kTrailCentreFactor;
  ring.SampleCatmullRom(&out, 0, 1);
  EXPECT_NEAR(out.x, spline(0, 0, 1, 3, s), 1e-5f);
  ring.SampleCatmullRom(&out, 2, 3);
  EXPECT_NEAR(out.x, spline(1, 3, 7, 7, s), 1e-5f);
  ring.SampleCatmullRom(&out, 1, 2);
  EXPECT_NEAR(out.x, spline(0, 1, 3, 7, s), 1e-5f);
  // The time runs through the same spline.
  EXPECT_NEAR(ring.Interpolate(1, 2).time, spline(0, 1, 3, 7, s), 1e-5f);
}

class CharacterModelTest : public ::testing::Test {
 protected:
  void Start(uint32_t samples) {
    TrailSettings s;
    s.sampleCount = samples;
    s.duration = 2 << 16;
    ASSERT_TRUE(model_.Apply(s));
  }
  void Push(int n) {
    for (int i = 0; i < n; ++i) {
      model_.PushTrailPoints({float(i), 0, 0}, {float(i), 1, 0});
      model_.Advance(0.1f);
    }
  }
  CharacterModel model_;
  TrailPoint vertices_[kTrailVertexCapacity];
};

TEST(CharacterModelInitTest, AMissingTrailEffectFileIsReportedByName) {
  // The device renderer has no game files: the trail effect cannot be found, and the log says which.
  Renderer r;
  render_test::MakeDeviceRenderer(r);
  {
    CharacterModel model;
    quor::log::control::BeginCapture();
    model.Init(&r);
    EXPECT_TRUE(quor::log::control::Captured(guest_data::kTrailEffectFileName));
    quor::log::control::EndCapture();
  }
  r.ReleaseResources();
}

TEST_F(CharacterModelTest, NewModelIsAnInactiveTrailOutsideTheLightPasses) {
  EXPECT_EQ(model_.trailActive, 0);
  EXPECT_EQ(model_.rings[0].count, 0u);
  EXPECT_EQ(model_.renderFlags & 0x20u, 0u);
  EXPECT_TRUE(model_.IsInListB());
  EXPECT_FALSE(model_.IsInListA());
}

TEST_F(CharacterModelTest, OneSampleMakesNoTriangles) {
  Start(6);
  Push(1);
  EXPECT_EQ(model_.BuildTrailVertices(vertices_, model_.trailVertexCount), 0);
}

TEST_F(CharacterModelTest, SixSamplesLimitTheRibbonToTheNewestSix) {
  Start(6);
  EXPECT_EQ(model_.trailVertexCount, 30);
  Push(10);
  const int32_t triangles = model_.BuildTrailVertices(vertices_, model_.trailVertexCount);
  ASSERT_EQ(triangles, 20);  // 60 vertices
  // The oldest used sample is number 4 (of 0 to 9); vertex 1 is R1[a] of the first interval, vertex 2
  // R2[a]; the last vertex is R2[b] of the last interval, the newest point of edge 1.
  EXPECT_FLOAT_EQ(vertices_[1].x, 4.0f);
  EXPECT_FLOAT_EQ(vertices_[1].y, 0.0f);
  EXPECT_FLOAT_EQ(vertices_[2].y, 1.0f);
  EXPECT_FLOAT_EQ(vertices_[59].x, 9.0f);
  EXPECT_FLOAT_EQ(vertices_[59].y, 1.0f);
  EXPECT_FLOAT_EQ(model_.headPosition.x, 9.0f);
  // Each interval's twelve vertices: (M1, R1a, R2a) (M1, R2a, M2) (R1b, M1, M2) (R1b, M2, R2b).
  const TrailRing& r1 = model_.rings[0];
  const TrailRing& r2 = model_.rings[1];
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t a = 4 + k, b = a + 1;
    const TrailPoint m1 = r1.Interpolate(a, b), m2 = r2.Interpolate(a, b);
    const TrailPoint expected[12] = {m1,       r1.At(a), r2.At(a), m1, r2.At(a), m2,
                                     r1.At(b), m1,       m2,       r1.At(b), m2, r2.At(b)};
    for (int v = 0; v < 12; ++v) {
      const TrailPoint& got = vertices_[12 * k + v];
      EXPECT_EQ(std::memcmp(&got, &expected[v], sizeof got), 0) << "interval " << k << " vertex " << v;
    }
  }
}

TEST_F(CharacterModelTest, TheVertexArrayIsNeverOverrun) {
  Start(kTrailMaxSamples);
  Push(255);
  // Even a capacity past what the array holds builds at most its 300 vertices.
  EXPECT_EQ(model_.BuildTrailVertices(vertices_, 100000), 4 * int32_t(kTrailMaxSamples - 1));
}

TEST_F(CharacterModelTest, StopAndReleaseLeaveNothingToDraw) {
  Start(6);
  Push(4);
  model_.StopTrail();
  EXPECT_EQ(model_.trailActive, 0);
  EXPECT_FLOAT_EQ(model_.trailStopTime, model_.trailTime);
  EXPECT_EQ(model_.rings[0].count, 4u);  // the rings keep their samples
  EXPECT_EQ(model_.ReleaseResources(), 1);
  EXPECT_EQ(model_.ReleaseResources(), 1);
  EXPECT_EQ(model_.trailEffect, nullptr);
  EXPECT_EQ(model_.trailDeclaration, nullptr);
}

}  // namespace
