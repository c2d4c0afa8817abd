#include "game/render/light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "tests/game/render/model_engine.h"

namespace {

using guest_data::kLightUnit;

uint32_t Fixed(float v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))); }

// A light record (every value but the type in 16.16), followed by a marker word.
std::vector<uint32_t> Record(uint32_t type, std::vector<float> values) {
  std::vector<uint32_t> words{type};
  for (float v : values) words.push_back(Fixed(v));
  words.push_back(0xABCD1234u);
  return words;
}

struct ReadLight {
  Light light;
  int consumed = 0;
};

ReadLight Read(const std::vector<uint32_t>& words) {
  MemoryStream stream(kStreamRead, static_cast<int>(words.size() * 4), words.data());
  ReadLight out;
  out.light.Read(stream);
  out.consumed = stream.Tell();
  return out;
}

TEST(LightTest, RecordFieldsInFileOrderWithTheirConversions) {
  // Position x, z, y; colour; sizes x, z, y; ranges a and b.
  const std::vector<float> common = {1, 2, 3, 0.5f, 0.25f, 1, 2, 4, 8, 5, 2};
  const ReadLight point = Read(Record(1, common));
  EXPECT_EQ(point.consumed, 12 * 4);
  const Light& l = point.light;
  EXPECT_EQ(l.type, 1u);
  EXPECT_EQ(l.position.x, 1.0f);
  EXPECT_EQ(l.position.y, 3.0f);
  EXPECT_EQ(l.position.z, 2.0f);
  EXPECT_EQ(l.colour[0], 0.5f);
  EXPECT_EQ(l.colour[3], kLightUnit);
  // Alpha is set by the read, whatever the light held before.
  const std::vector<uint32_t> words = Record(1, common);
  MemoryStream again(kStreamRead, static_cast<int>(words.size() * 4), words.data());
  Light reread;
  reread.colour[3] = 0.25f;
  reread.Read(again);
  EXPECT_EQ(reread.colour[3], kLightUnit);
  EXPECT_EQ(l.reciprocalScale.x, 0.5f);
  EXPECT_EQ(l.reciprocalScale.z, 0.25f);
  EXPECT_EQ(l.reciprocalScale.y, 0.125f);
  EXPECT_EQ(l.innerRange, 2.0f);  // swapped
  EXPECT_EQ(l.outerRange, 5.0f);
  EXPECT_EQ(l.outerRangeCopy, 5.0f);
  EXPECT_EQ(l.outerRangeSquared, 25.0f);
  EXPECT_FLOAT_EQ(l.falloff, 1.0f / 3.0f);
  EXPECT_EQ(l.direction.z, kLightUnit);  // type 1 keeps its direction

  // A target (x, y, z order) for types 3 and 5; equal ranges open to one unit.
  std::vector<float> aimed = common;
  aimed[9] = aimed[10] = 3;
  aimed.insert(aimed.end(), {1, 7, 5});
  for (uint32_t type : {3u, 5u}) {
    const ReadLight r = Read(Record(type, aimed));
    EXPECT_EQ(r.consumed, 15 * 4);
    EXPECT_EQ(r.light.innerRange, 3.0f);
    EXPECT_EQ(r.light.outerRange, 3.0f + kLightUnit);
    EXPECT_FLOAT_EQ(r.light.direction.x, 0.0f);
    EXPECT_FLOAT_EQ(r.light.direction.y, 0.8f);
    EXPECT_FLOAT_EQ(r.light.direction.z, 0.6f);
  }
  // Pitch, yaw, roll for types 2 and 4: the unit x axis turned by them (yaw is the second value).
  std::vector<float> turned = common;
  turned.insert(turned.end(), {0.0f, static_cast<float>(M_PI / 2), 0.0f});
  for (uint32_t type : {2u, 4u}) {
    const ReadLight r = Read(Record(type, turned));
    EXPECT_EQ(r.consumed, 15 * 4);
    EXPECT_NEAR(r.light.direction.x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::abs(r.light.direction.z), 1.0f, 1e-4f);
  }
}

TEST(LightTest, CameraAlongTheDirection) {
  Light l;
  l.SetPosition({0, 10, 0});
  l.AimAt({0, 0, 0});
  EXPECT_EQ(l.direction.y, -1.0f);
  const GfxVector3 copy = l.DirectionCopy();
  EXPECT_EQ(copy.y, -1.0f);
  // The position maps to the view origin and the target lies ahead along +z.
  GfxVector3 eye, target, p{0, 10, 0}, q{0, 0, 0};
  GfxUtil_Vec3TransformCoord(&eye, &p, &l.viewMatrix);
  GfxUtil_Vec3TransformCoord(&target, &q, &l.viewMatrix);
  EXPECT_NEAR(eye.z, 0.0f, 1e-5f);
  EXPECT_NEAR(target.z, 10.0f, 1e-5f);
  GfxMatrix ortho;
  GfxUtil_MatrixOrthoLH(&ortho, guest_data::kLightProjectionWidth, guest_data::kLightProjectionHeight,
                        guest_data::kLightNearPlane, guest_data::kLightFarPlane);
  EXPECT_EQ(std::memcmp(&ortho, &l.projectionMatrix, sizeof ortho), 0);
  l.SetClipRange(2.0f, 20.0f);
  GfxUtil_MatrixOrthoLH(&ortho, guest_data::kLightProjectionWidth, guest_data::kLightProjectionHeight, 2.0f, 20.0f);
  EXPECT_EQ(std::memcmp(&ortho, &l.projectionMatrix, sizeof ortho), 0);
}

class LightEngineTest : public render_test::ModelEngineTest {};

TEST_F(LightEngineTest, CameraAndShadowParametersWithTheRenderersFlip) {
  Start();
  Light l;
  l.SetPosition({1, 2, 3});
  l.AimAt({1, 2, 10});
  renderer_->flipY = 1;
  l.ApplyAsCamera(renderer_);
  EXPECT_EQ(renderer_->projectionMatrix.m[1][1], -l.projectionMatrix.m[1][1]);
  EXPECT_GT(l.projectionMatrix.m[1][1], 0.0f);
  EXPECT_EQ(std::memcmp(&renderer_->viewMatrix, &l.viewMatrix, sizeof l.viewMatrix), 0);

  GfxEffect* effect = renderer_->mainEffect->Get();
  ASSERT_NE(effect, nullptr);
  auto floats = [&](int handle, int count) {
    std::vector<float> v(static_cast<size_t>(count), -7.0f);
    EXPECT_EQ(effect->GetFloatArray(renderer_->GetHandle(handle), v.data(), static_cast<uint32_t>(count)), kGfxOk);
    return v;
  };
  l.ApplyShadowParameters(renderer_);  // no shadow slot: nothing
  EXPECT_EQ(floats(22, 3), std::vector<float>(3, 0.0f));
  GfxMatrix flipped = l.projectionMatrix, expected;
  flipped.m[1][1] = -flipped.m[1][1];
  GfxUtil_MatrixMultiply(&expected, &l.viewMatrix, &flipped);
  const std::vector<float> view_projection(&expected.m[0][0], &expected.m[0][0] + 16);
  // Slot 0 fills handles 22, 23 and 17; any other slot 24, 25 and 18, leaving the first set alone.
  for (int32_t slot : {0, 1}) {
    SCOPED_TRACE(slot);
    l.SetPosition({1.0f + slot, 2, 3});
    l.shadowSlot = slot;
    l.ApplyShadowParameters(renderer_);
    EXPECT_EQ(floats(slot == 0 ? 22 : 24, 3), (std::vector<float>{1.0f + slot, 2, 3}));
    EXPECT_EQ(floats(slot == 0 ? 23 : 25, 3), (std::vector<float>{0, 0, 1}));
    if (slot == 0) {
      EXPECT_EQ(floats(17, 16), view_projection);
    } else {
      EXPECT_EQ(floats(18, 16), view_projection);
      EXPECT_EQ(floats(22, 3), (std::vector<float>{1, 2, 3}));
    }
  }
}

}  // namespace
