/*
 * Drives a renderer on a recording device and checks what each pass kind leaves behind. A typical
 * test sets renderer fields, calls SetPass, draws a triangle and reads the state stored with that
 * draw in the frame's event log; others look at clears, resolves or getters. Fields such as flipY
 * and clearDepth are set before the call that reads them, and a pass is closed with
 * FinishCapturePass before the next check of restored targets. The fixture closes each test by
 * looking for device errors and leaked resources, so tests must release what they create.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "game/render/renderer.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/render/device_renderer.h"

namespace {

using gfx::control::EventKind;
using render_test::DrawTriangle;
using render_test::LastDraw;

class RendererPassTest : public testing::Test {
 protected:
  void SetUp() override { render_test::MakeDeviceRenderer(r_); }
  // The error list is read first because it needs the device, and the live count last because
  // ReleaseResources has to drop the renderer's own resources before the two counts can match.
  void TearDown() override {
    EXPECT_TRUE(gfx::control::Errors(r_.mainDevice).empty());
    r_.ReleaseResources();
    EXPECT_EQ(gfx::control::LiveResources(), live_before_);
  }

  // Every state a pass may touch set to a value no pass uses, so an untouched state shows.
  void Sentinels() {
    for (GfxRenderState s : kTouched) Gfx_SetRenderState(r_.mainDevice, s, kSentinel);
  }

  static constexpr uint32_t kSentinel = 99;
  static constexpr GfxRenderState kTouched[] = {kGfxRsZEnable,        kGfxRsZWriteEnable,   kGfxRsCullMode,
                                                kGfxRsAlphaTestEnable, kGfxRsAlphaFunc,      kGfxRsAlphaRef,
                                                kGfxRsAlphaBlendEnable, kGfxRsSrcBlend,      kGfxRsDestBlend};
  // Declared before r_ so that it is initialised first: the count is taken before the renderer
  // exists, and anything the renderer creates and fails to release shows up in TearDown.
  int live_before_ = gfx::control::LiveResources();
  Renderer r_;
};

TEST_F(RendererPassTest, EachPassKindSetsItsStatesAndLeavesTheOthers) {
  using S = std::map<GfxRenderState, uint32_t>;
  // States shared by kinds 5 to 9. The extras merged in by the lambda must use other keys, because
  // map::insert keeps the existing value when a key is already present.
  const S alpha = {{kGfxRsAlphaTestEnable, 0}, {kGfxRsAlphaFunc, 4}, {kGfxRsAlphaRef, 32}};
  auto with = [&](S extra) {
    S s = alpha;
    s.insert(extra.begin(), extra.end());
    return s;
  };
  struct Case {
    uint32_t kind;
    uint8_t flip;
    // States the pass is expected to set. A touched state missing here must still read kSentinel
    // after the pass.
    S states;
  };
  // Kinds with an empty map must leave all of kTouched at 99. The two rows for kind 6 differ only
  // in flip, which turns cull mode 6 into 2. Kind 8 lists no cull mode, so 99 is expected there,
  // and kind 9 likewise leaves both blend factors at 99.
  const Case cases[] = {
      {0, 0, {}},
      {2, 0, {}},
      {4, 0, {}},
      {10, 0, {}},
      {5, 0, with({{kGfxRsCullMode, 6}, {kGfxRsZWriteEnable, 1}})},
      {6, 0, with({{kGfxRsCullMode, 6}, {kGfxRsAlphaBlendEnable, 0}, {kGfxRsZWriteEnable, 1}, {kGfxRsZEnable, 1}})},
      {6, 1, with({{kGfxRsCullMode, 2}, {kGfxRsAlphaBlendEnable, 0}, {kGfxRsZWriteEnable, 1}, {kGfxRsZEnable, 1}})},
      {7, 0, with({{kGfxRsCullMode, 6}, {kGfxRsAlphaBlendEnable, 1}, {kGfxRsSrcBlend, 1}, {kGfxRsDestBlend, 7},
                   {kGfxRsZWriteEnable, 1}, {kGfxRsZEnable, 1}})},
      {8, 0, with({{kGfxRsAlphaBlendEnable, 1}, {kGfxRsSrcBlend, 6}, {kGfxRsDestBlend, 7}, {kGfxRsZWriteEnable, 0},
                   {kGfxRsZEnable, 0}})},
      {9, 1, with({{kGfxRsCullMode, 2}, {kGfxRsAlphaBlendEnable, 1}, {kGfxRsZWriteEnable, 1}, {kGfxRsZEnable, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flip " << int(c.flip));
    r_.flipY = c.flip;
    // Has to run before SetPass. Otherwise values left by the previous case could pass for ones
    // set by this kind.
    Sentinels();
    r_.SetPass(c.kind);
    EXPECT_EQ(r_.passKind, c.kind);
    DrawTriangle(r_.mainDevice);
    const auto log = gfx::control::CurrentFrame(r_.mainDevice);
    const auto* draw = LastDraw(log);
    ASSERT_NE(draw, nullptr);
    for (GfxRenderState s : kTouched) {
      const auto expected = c.states.find(s);
      EXPECT_EQ(draw->render_states[s], expected == c.states.end() ? kSentinel : expected->second) << "state " << s;
    }
    // Also brings kinds that capture nothing back to kind 0, so each case starts from the same
    // pass.
    r_.FinishCapturePass();
    EXPECT_EQ(r_.passKind, 0u);
  }
}

TEST_F(RendererPassTest, DepthOnlyAndDepthCapturePassesClearTheDepthBuffer) {
  r_.clearDepth = 0.25f;
  // The clear must be the last event SetPass records, since frame.back() is what gets inspected.
  // No draw is made, so nothing else can follow it.
  for (uint32_t kind : {5u, 1u, 3u}) {
    SCOPED_TRACE(kind);
    r_.SetPass(kind);
    const auto frame = gfx::control::CurrentFrame(r_.mainDevice);
    ASSERT_FALSE(frame.empty());
    const gfx::control::Event& clear = frame.back();
    EXPECT_EQ(clear.kind, EventKind::kClear);
    EXPECT_EQ(clear.clear.rect_count, 0u);
    EXPECT_EQ(clear.clear.flags, 16u);
    EXPECT_EQ(clear.clear.argb, 0xFF000000u);
    EXPECT_EQ(clear.clear.depth, 0.25f);
    EXPECT_EQ(clear.clear.stencil, 0u);
    // Kinds 1 and 3 open a capture whose second half is the next kind up. Finishing the pair puts
    // the targets back before the next kind, or teardown, runs.
    if (kind != 5) {
      r_.SetPass(kind + 1);
      r_.FinishCapturePass();
    }
  }
}

TEST_F(RendererPassTest, ShadowCapturePairDrawsIntoTheDepthSurfaceAndRestoresTheTargets) {
  GfxDevice* d = r_.mainDevice;
  // A non-zero mask, so that both the 0 during the depth pass and the return to 15 afterwards are
  // visible changes.
  Gfx_SetColorWriteEnable(d, 15);
  const uint32_t frame_refs = r_.frameSurface->references.load();
  // A texture on each of the first five pixel samplers: the capture takes the first four away.
  GfxTexture* bound = Gfx_CreateTexture(4, 4, 1, 1, 0, 0x18280186, 0, 3);
  for (uint32_t slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    for (uint32_t i = 0; i < 5; ++i) Gfx_SetTexture(d, i, bound, 0);
    // This draw uses up the dirty bits of the five texture bindings above. Without it the next
    // draw would report sampler 4 as changed too, and the mask check would not isolate what the
    // pass did.
    DrawTriangle(d);
    r_.flipY = 0;
    // Slot 0 runs kinds 1 and 2, slot 1 runs kinds 3 and 4. With flipY at 0 the first pair culls
    // with 6 and the second with 2.
    r_.SetPass(slot == 0 ? 1 : 3);
    EXPECT_EQ(Gfx_GetCullMode(d), slot == 0 ? 6u : 2u);
    DrawTriangle(d);
    const auto depth_log = gfx::control::CurrentFrame(d);
    const auto* depth_draw = LastDraw(depth_log);
    ASSERT_NE(depth_draw, nullptr);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(depth_draw->textures[i], nullptr) << "sampler " << i;
    EXPECT_EQ(depth_draw->textures[4], bound);
    // Four top bits for the four samplers the pass emptied: bit 31 for sampler 0 down to bit 28
    // for sampler 3. Sampler 4 kept its texture, so its bit stays clear.
    EXPECT_EQ(depth_draw->fetch_dirty, 0xF0000000u);
    EXPECT_EQ(depth_draw->render_targets[0], nullptr);
    EXPECT_EQ(depth_draw->depth_stencil, r_.captureDepthSurface);
    EXPECT_EQ(depth_draw->render_states[kGfxRsColorWriteEnable], 0u);
    EXPECT_EQ(depth_draw->render_states[kGfxRsAlphaBlendEnable], 0u);
    EXPECT_EQ(depth_draw->render_states[kGfxRsAlphaTestEnable], 0u);
    EXPECT_EQ(depth_draw->render_states[kGfxRsZWriteEnable], 1u);
    EXPECT_EQ(depth_draw->render_states[kGfxRsZEnable], 1u);

    r_.SetPass(slot == 0 ? 2 : 4);
    // Taken after the second SetPass, so the scan below sees just the events FinishCapturePass
    // adds.
    const size_t before = gfx::control::CurrentFrame(d).size();
    r_.FinishCapturePass();
    EXPECT_EQ(r_.passKind, 0u);

    const auto frame = gfx::control::CurrentFrame(d);
    std::vector<gfx::control::ResolveRecord> resolves;
    for (size_t i = before; i < frame.size(); ++i)
      if (frame[i].kind == EventKind::kResolve) resolves.push_back(frame[i].resolve);
    // The order matters to the checks: the depth texture is resolved first, then the capture
    // texture of this slot.
    ASSERT_EQ(resolves.size(), 2u);
    EXPECT_EQ(resolves[0].flags, 4u);
    EXPECT_EQ(resolves[0].destination, r_.captureDepthTexture);
    EXPECT_EQ(resolves[1].flags, 0x100u);
    EXPECT_EQ(resolves[1].destination, r_.captureTextures[slot]);

    // Both getters hand out a counted reference, hence the two releases. Omitting them would upset
    // the frameSurface count compared at the end of the test.
    GfxSurface* target = Gfx_GetRenderTarget(d, 0);
    GfxSurface* depth = Gfx_GetDepthStencilSurface(d);
    EXPECT_EQ(target, r_.frameSurface);
    EXPECT_EQ(depth, r_.deviceDepthSurface);
    Gfx_Resource_Release(target);
    Gfx_Resource_Release(depth);
    EXPECT_EQ(Gfx_GetColorWriteEnable(d), 15u);
  }
  // The capture passes leave sampler 4 bound, so it is unbound by hand before the texture is
  // released.
  Gfx_SetTexture(d, 4, nullptr, 0);
  Gfx_Resource_Release(bound);
  // No reference taken on the way is kept.
  EXPECT_EQ(r_.frameSurface->references.load(), frame_refs);

  // A flipped projection swaps the culled winding of both depth passes.
  r_.flipY = 1;
  for (uint32_t kind : {1u, 3u}) {
    r_.SetPass(kind);
    // The reverse of the unflipped loop: kind 1 goes from 6 to 2 and kind 3 from 2 to 6.
    EXPECT_EQ(Gfx_GetCullMode(d), kind == 1 ? 2u : 6u) << kind;
    r_.SetPass(kind + 1);
    r_.FinishCapturePass();
  }
}

TEST_F(RendererPassTest, TiledSceneDrawsIntoTheTilesAndRestoresTargetsAndHierarchicalDepth) {
  GfxDevice* d = r_.mainDevice;
  // Both values differ from the 1 expected inside the scene, so the final checks can tell restored
  // settings from ones left over by the tiled pass.
  Gfx_SetHiZEnable(d, 0);
  Gfx_SetHiZWriteEnable(d, 2);
  r_.libraryScreenPassIndex = 3;
  const uint32_t frame_refs = r_.frameSurface->references.load();

  // Opens tiling before the pass is set, so the triangle lands in the tile surfaces. The pass is
  // finished before EndScene closes the bracket.
  r_.BeginScene(1);
  r_.SetPass(6);
  DrawTriangle(d);
  const auto scene_log = gfx::control::CurrentFrame(d);
  const auto* draw = LastDraw(scene_log);
  ASSERT_NE(draw, nullptr);
  EXPECT_TRUE(draw->tiling);
  EXPECT_EQ(draw->render_targets[0], r_.tileColourSurface);
  EXPECT_EQ(draw->depth_stencil, r_.tileDepthSurface);
  EXPECT_EQ(draw->render_states[kGfxRsHiZEnable], 1u);
  EXPECT_EQ(draw->render_states[kGfxRsHiZWriteEnable], 1u);
  r_.FinishCapturePass();
  // With -1 the screen pass index is taken from libraryScreenPassIndex, here 3.
  r_.EndScene(-1);

  EXPECT_EQ(r_.screenPassIndex, 3);
  const auto frame = gfx::control::CurrentFrame(d);
  // The flags show that both events occurred, not how often or in which order.
  bool begin = false, end = false;
  for (const auto& e : frame) {
    if (e.kind == EventKind::kBeginTiling) {
      begin = true;
      EXPECT_EQ(e.resolve.tile_count, 4u);
    }
    if (e.kind == EventKind::kEndTiling) {
      end = true;
      EXPECT_EQ(e.resolve.destination, r_.tilingTexture);
    }
  }
  EXPECT_TRUE(begin && end);
  EXPECT_EQ(Gfx_GetHiZEnable(d), 0u);
  EXPECT_EQ(Gfx_GetHiZWriteEnable(d), 2u);
  GfxSurface* target = Gfx_GetRenderTarget(d, 0);
  GfxSurface* depth = Gfx_GetDepthStencilSurface(d);
  EXPECT_EQ(target, r_.frameSurface);
  EXPECT_EQ(depth, r_.deviceDepthSurface);
  Gfx_Resource_Release(target);
  Gfx_Resource_Release(depth);
  EXPECT_EQ(r_.frameSurface->references.load(), frame_refs);
}

TEST_F(RendererPassTest, ScreenEffectResolvesTheWholeFrameIntoTheTilingTexture) {
  r_.clearColour[0] = 0.5f;
  r_.clearColour[3] = 1.0f;
  r_.clearDepth = 0.75f;
  r_.ApplyScreenEffect(2);
  const auto frame = gfx::control::CurrentFrame(r_.mainDevice);
  ASSERT_EQ(frame.size(), 1u);  // no library: no screen pass is drawn
  ASSERT_EQ(frame[0].kind, EventKind::kResolve);
  const gfx::control::ResolveRecord& resolve = frame[0].resolve;
  EXPECT_EQ(resolve.flags, 0x100u);
  EXPECT_TRUE(resolve.whole_surface);
  EXPECT_EQ(resolve.source_surface, r_.frameSurface);
  EXPECT_EQ(resolve.destination, r_.tilingTexture);
  // Elements 1 and 2 were not assigned by the test, so this also relies on clearColour starting at
  // zero.
  EXPECT_EQ(resolve.clear_colour, (std::array<float, 4>{0.5f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(resolve.clear_depth, 0.75f);
  EXPECT_EQ(resolve.clear_stencil, 0u);
}

TEST_F(RendererPassTest, UntiledBracketOnlyRecordsTheScreenPass) {
  r_.libraryScreenPassIndex = 5;
  r_.BeginScene(0);
  r_.EndScene(-1);
  EXPECT_EQ(r_.screenPassIndex, 5);
  // An explicit index is recorded as given and wins over the library's 5. This second EndScene has
  // no BeginScene of its own, and still adds no event.
  r_.EndScene(2);
  EXPECT_EQ(r_.screenPassIndex, 2);
  EXPECT_TRUE(gfx::control::CurrentFrame(r_.mainDevice).empty());
}

TEST_F(RendererPassTest, PassVariantFollowsTheFlagTable) {
  // Kinds that skip an object, by its 0x20 and 0x100 flags.
  const std::pair<uint32_t, std::vector<uint32_t>> table[] = {
      {0x000, {1, 2, 3, 4, 7}}, {0x020, {2, 4, 7}}, {0x100, {1, 2, 3, 4, 5, 6}}, {0x120, {1, 3, 5, 6}}};
  // Kinds 0, 8 and 9 appear in no row, so they draw under all four flag combinations. As an
  // example, 0x120 skips kind 1 but draws kind 2, while 0x020 does the reverse.
  for (const auto& [flags, skipped] : table) {
    for (uint32_t kind = 0; kind <= 9; ++kind) {
      // Assigned directly rather than through SetPass, because just the lookup is under test and
      // no targets or states need to change.
      r_.passKind = kind;
      const bool skip = std::find(skipped.begin(), skipped.end(), kind) != skipped.end();
      EXPECT_EQ(r_.GetPassVariant(flags | 0x80), skip ? 0u : 1u) << "flags " << flags << " kind " << kind;
    }
  }
}

TEST_F(RendererPassTest, ApplyMaterialChoosesDeclarationAndDepthWrites) {
  GfxVertexElement end{0xFF, 0, 0xFFFFFFFFu, 0, 0, 0, 0};
  GfxVertexElement position[2] = {{0, 0, 0x2A23B9, 0, 0, 0, 0}, end};
  // All slots get the same elements, since the test compares the bound pointer with a slot and not
  // the layout. Nothing here releases them, so teardown's live count depends on ReleaseResources
  // doing it.
  for (GfxVertexDeclaration*& decl : r_.vertexDeclarations) decl = Gfx_CreateVertexDeclaration(position);
  struct Case {
    uint32_t kind, flags;
    int declaration;  // 1-based
    uint32_t dest_blend, z_write;
  };
  // Reading one row: kind 6 with 0x800 binds the seventh declaration, index 6, and turns depth
  // writes off. In this table 0x800 is the one flag giving z_write 0, and 0x80 the one giving
  // destination blend 1.
  const Case cases[] = {
      {1, 0, 2, 7, 1},       {1, 0x8, 8, 7, 1},       {3, 0x20008, 9, 7, 1},  {2, 0x1008, 2, 7, 1},
      {4, 0x8, 8, 7, 1},     {2, 0, 6, 7, 1},         {6, 0, 7, 7, 1},        {7, 0x80, 7, 1, 1},
      {9, 0x20008, 9, 7, 1}, {6, 0x800, 7, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flags " << c.flags);
    r_.passKind = c.kind;
    r_.ApplyMaterial(c.flags);
    EXPECT_EQ(Gfx_GetVertexDeclaration(r_.mainDevice), r_.vertexDeclarations[c.declaration - 1]);
    EXPECT_EQ(Gfx_GetSrcBlend(r_.mainDevice), 6u);
    // States persist between cases, so the row after the 0x80 one also proves that 7 is put back.
    EXPECT_EQ(Gfx_GetDestBlend(r_.mainDevice), c.dest_blend);
    EXPECT_EQ(Gfx_GetZWriteEnable(r_.mainDevice), c.z_write);
  }
}

}  // namespace

namespace {

TEST_F(RendererPassTest, MeshNormalAndTangentAreFoundInItsDeclaration) {
  const GfxVertexElement end{0xFF, 0, 0xFFFFFFFFu, 0, 0, 0, 0};
  struct Case {
    std::vector<uint8_t> usages;
    uint8_t normal, tangent;
  };
  // The outputs are presence flags, not counts or positions: two normals still give 1.
  const Case cases[] = {{{kGfxUsagePosition, kGfxUsageNormal, kGfxUsageNormal}, 1, 0},
                        {{kGfxUsagePosition, kGfxUsageTangent}, 0, 1},
                        {{kGfxUsagePosition, kGfxUsageTexCoord}, 0, 0}};
  for (const Case& c : cases) {
    std::vector<GfxVertexElement> declaration;
    uint16_t offset = 0;
    uint8_t index = 0;
    for (uint8_t usage : c.usages) {
      // Elements are packed 12 bytes apart, so three usages sit at offsets 0, 12 and 24. The
      // running index keeps the two normals of the first case distinct.
      declaration.push_back({0, offset, 0x2A23B9, 0, usage, index++, 0});
      offset += 12;
    }
    declaration.push_back(end);
    GfxMesh* mesh = nullptr;
    ASSERT_EQ(GfxMesh::Create(1, 3, 0, declaration.data(), r_.mainDevice, &mesh), kGfxOk);
    // Starting at 9 proves that both outputs are written even when the usage is absent.
    uint8_t normal = 9, tangent = 9;
    r_.QueryMeshNormalTangent(mesh, &normal, &tangent);
    EXPECT_EQ(normal, c.normal);
    EXPECT_EQ(tangent, c.tangent);
    mesh->Release();
  }
  uint8_t normal = 9, tangent = 9;
  // A null mesh is accepted and must still write 0 to both outputs.
  r_.QueryMeshNormalTangent(nullptr, &normal, &tangent);
  EXPECT_EQ(normal, 0);
  EXPECT_EQ(tangent, 0);
}

}  // namespace
