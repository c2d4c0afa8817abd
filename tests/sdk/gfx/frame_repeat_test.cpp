// Which recorded frames leave GL the same when carried out twice in a row, so that a repeat need not be
// drawn again: the frame must read nothing it writes itself before it has written all of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdk/gfx/gl/device_backend_records.h"
#include "platform/sdk/gfx/gl/shader_compiler.h"

namespace {

using gfx::gl::Command;
using gfx::gl::SurfaceShape;
using gfx::gl::TextureShape;

constexpr uint32_t kColourFormat = 0x18280186;
const SurfaceShape kTarget{1, 32, 32, kColourFormat};
const SurfaceShape kDepth{2, 32, 32, kGfxFormatD24S8};
const TextureShape kTexture{3, 32, 32, 1, kColourFormat};
const TextureShape kMipmapped{4, 32, 32, 6, kColourFormat};

Command Targeted(Command::Kind kind) {
  Command c;
  c.kind = kind;
  c.targets[0] = kTarget;
  c.depth_stencil = kDepth;
  c.states[kGfxRsColorWriteEnable] = 0xF;
  return c;
}

Command Clear(uint32_t flags, bool rect = false) {
  Command c = Targeted(Command::Kind::kClear);
  c.flags = flags;
  if (rect) c.rects.push_back({0, 0, 8, 8});
  return c;
}

// The pixel stage of every draw here: it samples unit 0.
std::shared_ptr<const gfx::gl::CompiledShader> Sampling() {
  static const auto stage = [] {
    auto made = std::make_shared<gfx::gl::CompiledShader>();
    made->stage = gfx::gl::ShaderStage::kPixel;
    made->samplers.push_back({"gfx_sampler0", 0});
    return made;
  }();
  return stage;
}

// A draw of the sprites' kind: no depth test, colour written, sampling `texture` when given.
Command Draw(const TextureShape& texture = {}) {
  Command c = Targeted(Command::Kind::kDraw);
  c.textures[0].texture = texture;
  c.pixel_shader = {6, "SamplingPS", Sampling()};
  return c;
}

// The texture bound to a unit the draw's shaders do not sample.
Command Unsampled(const TextureShape& texture) {
  Command c = Draw();
  c.textures[1].texture = texture;
  return c;
}

Command DepthDraw(bool test, bool write) {
  Command c = Draw();
  c.states[kGfxRsZEnable] = test ? 1 : 0;
  c.states[kGfxRsZWriteEnable] = write ? 1 : 0;
  return c;
}

// Colour target 0 copied into `texture` (from `point`, or a rectangle of the target), clearing as `flags` say.
Command Resolve(const TextureShape& texture, uint32_t flags = 0, GfxPoint point = {0, 0}, const GfxRect* rect = nullptr) {
  Command c = Targeted(Command::Kind::kResolve);
  c.source = kTarget;
  c.flags = flags;
  c.destination = texture;
  c.level_width = texture.width;
  c.level_height = texture.height;
  c.point = point;
  if (rect) {
    c.whole_source = false;
    c.source_rect = *rect;
  }
  return c;
}

// Colour target 1 beside target 0: cleared, then copied into the texture and cleared again by the resolve,
// which leaves target 0 as it was.
const SurfaceShape kSecond{5, 32, 32, kColourFormat};

Command ClearSecond() {
  Command c = Clear(kGfxClearTarget0 << 1);
  c.targets[1] = kSecond;
  return c;
}

Command FromSecondTarget() {
  Command c = Resolve(kTexture, kGfxResolveClearColour);
  c.targets[1] = kSecond;
  c.source = kSecond;
  c.source_index = 1;
  return c;
}

TEST(FrameRepeatTest, AFrameRepeatsAlikeOnlyWhenItReadsNothingItWroteBeforeDefiningIt) {
  const uint32_t colour_and_depth = kGfxClearTarget0 | kGfxClearDepth;
  const GfxRect half{0, 0, 16, 32};
  Command masked = Draw();
  masked.states[kGfxRsColorWriteEnable] = 0;
  Command stencilled = Draw();
  stencilled.states[kGfxRsStencilEnable] = 1;
  struct Case {
    std::string what;
    std::vector<Command> commands;
    bool alike;
  };
  const Case cases[] = {
      {"cleared, drawn onto, resolved and cleared", {Clear(colour_and_depth), Draw(), Resolve(kTexture, kGfxResolveClearColour)}, true},
      {"drawn onto without a clear: the last picture shows through", {Draw(), Resolve(kTexture)}, false},
      {"a rectangle cleared, the rest shows through", {Clear(kGfxClearTarget0, true), Draw()}, false},
      {"cleared by the last frame's resolve only", {Draw(), Resolve(kTexture, kGfxResolveClearColour)}, false},
      {"drawn with colour writes off, never cleared", {masked}, true},
      {"depth tested and written, depth never cleared", {Clear(kGfxClearTarget0), DepthDraw(true, true)}, false},
      {"depth tested and written after a depth clear", {Clear(colour_and_depth), DepthDraw(true, true)}, true},
      {"depth tested against a depth nothing writes", {Clear(kGfxClearTarget0), DepthDraw(true, false)}, true},
      {"depth written with the test off (GL writes none)", {Clear(kGfxClearTarget0), DepthDraw(false, true)}, true},
      {"stencil tested after a depth-only clear", {Clear(colour_and_depth), stencilled}, false},
      {"stencil tested after a depth and stencil clear", {Clear(colour_and_depth | kGfxClearStencil), stencilled}, true},
      {"samples what it resolves into later", {Clear(kGfxClearTarget0), Draw(kTexture), Resolve(kTexture)}, false},
      {"samples what it resolved into whole first", {Clear(kGfxClearTarget0), Resolve(kTexture), Draw(kTexture)}, true},
      {"samples what it resolved into in part", {Clear(kGfxClearTarget0), Resolve(kTexture, 0, {0, 0}, &half), Draw(kTexture)}, false},
      {"samples what it resolved into at an offset", {Clear(kGfxClearTarget0), Resolve(kTexture, 0, {1, 0}), Draw(kTexture)}, false},
      {"samples one level of several it resolved into", {Clear(kGfxClearTarget0), Resolve(kMipmapped), Draw(kMipmapped)}, false},
      {"samples a texture it never writes", {Clear(kGfxClearTarget0), Draw(kTexture)}, true},
      {"leaves what it resolves into bound where its shaders sample nothing", {Clear(kGfxClearTarget0), Unsampled(kTexture), Resolve(kTexture)}, true},
      {"depth tested after a resolve cleared it", {Clear(kGfxClearTarget0), Resolve(kTexture, kGfxResolveClearDepth), DepthDraw(true, true)}, true},
      {"draws onto target 0 after resolving target 1", {ClearSecond(), FromSecondTarget(), Draw()}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(gfx::gl::RepeatsAlike(c.commands), c.alike) << c.what;
}

TEST(FrameRepeatTest, CommandsCompareByWhatTheyDrawNotByTheBytesHandedWithThem) {
  Command a = Draw(kTexture);
  a.textures[0].version = 7;
  Command b = a;
  b.textures[0].bytes = std::make_shared<gfx::gl::TextureBytes>();  // handed again, same version
  EXPECT_EQ(a, b);
  b.textures[0].version = 8;
  EXPECT_NE(a, b);
  // Effects push a new set of every value at every pass: the values the draw's stages read decide.
  gfx::gl::CompiledShader pixel;
  pixel.stage = gfx::gl::ShaderStage::kPixel;
  pixel.members.push_back({"Tint", gfx::gl::UniformType::kFloat, 0, 1, 4});
  auto values = [](float tint, float pulse) {
    auto set = std::make_shared<GfxShaderConstants>();
    set->values.push_back({"Tint", {tint, 1, 1, 1}, {}, nullptr});
    set->values.push_back({"Pulse", {pulse}, {}, nullptr});
    return set;
  };
  Command c = Draw();
  Command d = Draw();
  c.constants = {values(1, 0), {nullptr, &pixel}};
  d.constants = {values(1, 0), {nullptr, &pixel}};
  EXPECT_EQ(c, d);
  d.constants.values = values(1, 0.5f);  // only a value no stage reads
  EXPECT_EQ(c, d);
  d.constants.values = values(0.5f, 0);
  EXPECT_NE(c, d);
  d.constants.values = nullptr;
  EXPECT_NE(c, d);
}

}  // namespace
