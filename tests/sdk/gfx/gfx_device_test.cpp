/*
 * Drives the Gfx_* device API and checks it through gfx::control, which hands back what a device
 * recorded: its errors, the events of the frame being built, the finished frames and the count of
 * live resources. Drawing calls return nothing to test, so a refused one shows as one more error
 * and no new event. The tests on GfxDeviceTest get a fresh 64 x 32 display device each and must
 * release what they create and leave the count of live resources as it was. The plain tests make
 * their own devices and resources. The clock and the video mode belong to the process, not to a
 * device, so a test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/quor/kernel/kernel_control.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_control.h"

namespace {

using gfx::control::EventKind;

// Fixture with one display device per test, which has a 64 x 32 colour target and an automatic
// depth buffer. A test that binds a resource unbinds it and releases its own reference before it
// ends, or the count in TearDown is off.
class GfxDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Counted before the device is made, so the surfaces the device creates for itself must be
    // gone after its release as well.
    live_ = gfx::control::LiveResources();
    GfxPresentParameters p{};
    p.back_buffer_width = 64;
    p.back_buffer_height = 32;
    p.back_buffer_format = 0x18280186;
    p.enable_auto_depth_stencil = 1;
    p.auto_depth_stencil_format = kGfxFormatD24S8;
    // A fatal failure here makes gtest skip the test body, so the tests can use device_ without
    // checking it.
    ASSERT_EQ(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 1, &p, &device_), kGfxOk);
  }
  void TearDown() override {
    // The device goes first: references it still holds are given up with it, and a count taken
    // earlier would include its own surfaces. Zero is the number of references left.
    EXPECT_EQ(Gfx_Device_Release(device_), 0u);
    EXPECT_EQ(gfx::control::LiveResources(), live_) << "a resource leaked or was freed twice";
  }

  // Owned by the fixture from SetUp to TearDown; a test must not release it.
  GfxDevice* device_ = nullptr;
  int live_ = 0;
};

// Ownership passes from the main thread to a worker, then to nobody, then back. Each call from a
// thread that is not the owner adds one error, so the error count is followed through the steps:
// 1, then 2, then still 2.
TEST_F(GfxDeviceTest, OwnershipMovesBetweenThreadsAndTheWrongThreadIsSeen) {
  const uint32_t main_id = Gfx_CurrentThreadId();
  EXPECT_NE(main_id, 0u);
  EXPECT_EQ(Gfx_QueryThreadOwnership(device_), main_id);  // the creating thread owns the device

  uint32_t worker_id = 0;
  // The worker ends without giving the device up, so the checks below also show that ownership
  // outlasts the thread that took it.
  std::thread worker([&] {
    worker_id = Gfx_CurrentThreadId();
    Gfx_AcquireThreadOwnership(device_);  // takes it whatever the previous owner
  });
  // The join must come before worker_id is read: it orders the worker's plain write before the
  // reads here.
  worker.join();
  ASSERT_NE(worker_id, main_id);
  EXPECT_EQ(Gfx_QueryThreadOwnership(device_), worker_id);

  // Called from the main thread while the worker's id still owns the device, which makes exactly
  // one error naming the call, the calling thread and the owner.
  Gfx_Clear(device_, 0, nullptr, kGfxClearAllTargets, 0, 0, 0);
  auto errors = gfx::control::Errors(device_);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].call, "Gfx_Clear");
  EXPECT_EQ(errors[0].thread, main_id);
  EXPECT_EQ(errors[0].owner, worker_id);

  // A third thread, not the owner, gives the device up; the release works all the same and leaves
  // 0, the value for no owner.
  std::thread releaser([&] { Gfx_ReleaseThreadOwnership(device_); });
  releaser.join();
  EXPECT_EQ(Gfx_QueryThreadOwnership(device_), 0u);
  Gfx_SetZEnable(device_, 1);  // nobody owns it now
  EXPECT_EQ(gfx::control::Errors(device_).size(), 2u);

  // Once the main thread owns the device again the same call adds nothing, so the count stays at
  // the 2 from before.
  Gfx_AcquireThreadOwnership(device_);
  Gfx_SetZEnable(device_, 1);
  EXPECT_EQ(gfx::control::Errors(device_).size(), 2u);
}

// Measures presents at two refresh rates on the real clock, then on the virtual one. Only lower
// bounds are checked on the real clock, since a busy machine can make a present later but the
// display can't make it earlier.
TEST_F(GfxDeviceTest, SwapWaitsForTheDisplaysNextBlankOnlyOnTheRealClock) {
  using Clock = std::chrono::steady_clock;
  // Milliseconds of steady time that n presents take. The steady clock is the host's own, so it
  // still measures real time while the kernel runs on its virtual clock.
  auto presents = [&](int n) {
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) Gfx_Swap(device_, nullptr, 0);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  // The refresh comes from the video mode: n presents span at least n - 1 blank periods.
  for (float hz : {60.0f, 30.0f}) {
    quor::kernel::SetVideoMode(XVideoMode{1280, 720, 0, 1, 1, hz, 1, {0, 0}});
    // The first present may fall anywhere within a period, so six of them are sure of five whole
    // ones: 83.3 ms at 60 Hz and 166.7 ms at 30 Hz.
    EXPECT_GE(presents(6), 5 * 1000.0 / hz) << hz << " Hz";
  }
  quor::kernel::ResetVideoMode();
  quor::kernel::UseVirtualClock(0);
  // Waiting for blanks at 60 Hz would take 29 periods, about 483 ms, so a limit of 250 ms tells
  // waiting from not waiting with room for a slow machine.
  EXPECT_LT(presents(30), 250.0) << "nothing sleeps on the virtual clock";
  // The clock is shared by the whole process; left virtual, it would carry over into the tests
  // that run after this one.
  quor::kernel::UseRealClock();
  // All the presents count, whichever clock they ran on: 6 + 6 + 30.
  EXPECT_EQ(gfx::control::FramesPresented(device_), 42u);
}

// Reads the states back before anything is set, so a changed default shows up here rather than as
// a wrong picture in a caller that relies on it.
TEST_F(GfxDeviceTest, ANewDeviceStartsFromTheDefaultStates) {
  const std::pair<GfxRenderState, uint32_t> defaults[] = {
      {kGfxRsZEnable, 1},          {kGfxRsZWriteEnable, 1},        {kGfxRsZFunc, 3},
      {kGfxRsCullMode, 0},         {kGfxRsAlphaFunc, 7},           {kGfxRsSrcBlend, 1},
      {kGfxRsDestBlend, 0},        {kGfxRsColorWriteEnable, 0xF},  {kGfxRsViewportEnable, 1},
      {kGfxRsStencilFunc, 8},      {kGfxRsCcwStencilFunc, 8},      {kGfxRsStencilMask, 0xFF},
      {kGfxRsStencilWriteMask, 0xFF}, {kGfxRsCcwStencilMask, 0xFF}, {kGfxRsCcwStencilWriteMask, 0xFF}};
  for (const auto& [state, value] : defaults) EXPECT_EQ(Gfx_GetRenderState(device_, state), value) << state;
  // The first sampler and one further on, to show that the defaults are not given to sampler 0
  // alone.
  for (uint32_t sampler : {0u, 3u}) {
    EXPECT_EQ(Gfx_GetSamplerState(device_, sampler, kGfxSsMinFilter), 1u);
    EXPECT_EQ(Gfx_GetSamplerState(device_, sampler, kGfxSsMagFilter), 1u);
  }
  // The starting ramp is the straight line: entry i holds i * 257, which spreads 0 to 255 over the
  // whole 16-bit range. Entry 128 is 32896 and entry 255 is 65535.
  const GfxGammaRamp ramp = gfx::control::GammaRamp(device_);
  EXPECT_EQ(ramp.red[0], 0);
  EXPECT_EQ(ramp.green[128], 128 * 257);
  EXPECT_EQ(ramp.blue[255], 65535);
}

// Each of the two calls lacks one half of what it needs, a count of zero with rectangles and a
// count of two without them. Both must leave an error and no begin event in the frame.
TEST_F(GfxDeviceTest, TilingNeedsBothATileCountAndTheRects) {
  const GfxRect tiles[2] = {{0, 0, 64, 16}, {0, 16, 64, 32}};
  const float colour[4] = {};
  Gfx_BeginTiling(device_, 0, 0, tiles, colour, 1.0f, 0);
  Gfx_BeginTiling(device_, 0, 2, nullptr, colour, 1.0f, 0);
  EXPECT_EQ(gfx::control::Errors(device_).size(), 2u);
  for (const auto& e : gfx::control::CurrentFrame(device_)) EXPECT_NE(e.kind, EventKind::kBeginTiling);
}

// Runs two rounds of tiling with a draw inside the first and a draw between them. The second begin
// is accepted without an error because the first end has closed its round.
TEST_F(GfxDeviceTest, TilingEndsWithItsResolveSoTheNextDrawIsUntiledAndTilingMayBeginAgain) {
  // The upper and the lower half of the 64 x 32 target, which together cover it.
  const GfxRect tiles[2] = {{0, 0, 64, 16}, {0, 16, 64, 32}};
  const float colour[4] = {};
  GfxTexture* texture = Gfx_CreateTexture(64, 32, 1, 1, 0, 0x18280186, 0, 0);
  const float v[3][3] = {};
  Gfx_BeginTiling(device_, 0, 2, tiles, colour, 1.0f, 0);
  Gfx_DrawVerticesUP(device_, kGfxTriangleList, 3, v, 12);
  Gfx_EndTiling(device_, 0, nullptr, texture, nullptr, 1.0f, 0, nullptr);
  Gfx_DrawVerticesUP(device_, kGfxTriangleList, 3, v, 12);
  Gfx_BeginTiling(device_, 0, 2, tiles, colour, 1.0f, 0);
  Gfx_EndTiling(device_, 0, nullptr, texture, nullptr, 1.0f, 0, nullptr);
  EXPECT_TRUE(gfx::control::Errors(device_).empty());
  // Holds the draws alone, without the begin and end events around them, so index 0 is the draw
  // inside the tiling and index 1 the one after it.
  const auto draws = gfx::control::CurrentFrameDraws(device_);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_TRUE(draws[0].tiling);
  EXPECT_FALSE(draws[1].tiling);
  Gfx_Resource_Release(texture);
}

// The mask given with a texture is collected until a draw takes it: the first draw records 0x10
// and resets it, so the second, with the same texture still bound, records 0.
TEST_F(GfxDeviceTest, AChangedFetchConstantIsMarkedOnTheNextDrawOnly) {
  GfxTexture* texture = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  Gfx_SetTexture(device_, 3, texture, 0x10);
  const float v[3][3] = {};
  Gfx_DrawVerticesUP(device_, kGfxTriangleList, 3, v, 12);
  Gfx_DrawVerticesUP(device_, kGfxTriangleList, 3, v, 12);
  const auto frame = gfx::control::CurrentFrame(device_);
  ASSERT_EQ(frame.size(), 2u);
  EXPECT_EQ(frame[0].draw.fetch_dirty, 0x10u);
  EXPECT_EQ(frame[1].draw.fetch_dirty, 0u);
  // Unbound before it is released, so that the device is not left with a texture the test has
  // given up.
  Gfx_SetTexture(device_, 3, nullptr);
  Gfx_Resource_Release(texture);
}

// The cases run in order on one device and depend on it: a refused split is expected to read back
// as the split of the case before. 64 + 65 is 129, one over, so 64 and 64 stay; 100 + 100 is
// refused too and leaves 0 and 100. Only a zero on both sides asks for the even split, while 0 and
// 100 is taken as it stands.
TEST_F(GfxDeviceTest, ShaderRegistersAreSharedOutOf128) {
  // Asking for none at all gives each side half; a refused split leaves the last one taken.
  struct Case {
    uint32_t vertex, pixel;
    bool taken;
    // What the getter must give after the call, whether the split was taken or refused.
    uint32_t vertex_after, pixel_after;
  };
  for (const Case& c : {Case{32, 96, true, 32, 96}, Case{0, 0, true, 64, 64}, Case{64, 65, false, 64, 64},
                        Case{0, 100, true, 0, 100}, Case{100, 100, false, 0, 100}, Case{128, 0, true, 128, 0}}) {
    // Emptied for each case, so that an error left by a refused split is not blamed on the next
    // one.
    gfx::control::ClearErrors(device_);
    Gfx_SetShaderGprAllocation(device_, 0, c.vertex, c.pixel);
    EXPECT_EQ(gfx::control::Errors(device_).empty(), c.taken) << c.vertex << " " << c.pixel;
    uint32_t vertex = 0, pixel = 0;
    Gfx_GetShaderGprAllocation(device_, &vertex, &pixel);
    EXPECT_EQ(vertex, c.vertex_after) << c.vertex << " " << c.pixel;
    EXPECT_EQ(pixel, c.pixel_after) << c.vertex << " " << c.pixel;
  }
}

// A call with an argument out of range, or without the data it needs, changes nothing; a bad index is
// recorded as the device's error.
TEST_F(GfxDeviceTest, ACallWithABadArgumentChangesNothing) {
  const float plane[4] = {1, 2, 3, 4};
  Gfx_SetClipPlane(device_, 0, plane);
  // The last valid sampler gets 2 where the default is 1, so a write that strayed from the bad
  // index beside it would be seen in the check further down.
  Gfx_SetSamplerState(device_, kGfxSamplerCount - 1, kGfxSsMinFilter, 2);
  gfx::control::ClearErrors(device_);
  // A missing plane is ignored without an error, unlike the index past the last one below, which
  // is recorded.
  Gfx_SetClipPlane(device_, 0, nullptr);
  EXPECT_TRUE(gfx::control::Errors(device_).empty());
  Gfx_SetClipPlane(device_, kGfxClipPlaneCount, plane);
  EXPECT_EQ(gfx::control::Errors(device_).size(), 1u) << "a clip plane past the last";
  float kept[4] = {};
  Gfx_GetClipPlane(device_, 0, kept);
  EXPECT_EQ(std::vector<float>(kept, kept + 4), std::vector<float>(plane, plane + 4));
  Gfx_GetClipPlane(device_, 0, nullptr);
  // Filled with a value no plane here holds, to show that a getter with a bad index leaves the
  // caller's memory alone instead of writing zeros.
  float untouched[4] = {7, 7, 7, 7};
  Gfx_GetClipPlane(device_, kGfxClipPlaneCount, untouched);
  EXPECT_EQ(std::vector<float>(untouched, untouched + 4), (std::vector<float>{7, 7, 7, 7}));

  // Each pair has one bad half: the sampler one past the last with a valid state, then a valid
  // sampler with the state one past the last.
  const std::pair<uint32_t, GfxSamplerState> bad_samplers[] = {{kGfxSamplerCount, kGfxSsMinFilter},
                                                               {0, static_cast<GfxSamplerState>(kGfxSsCount)}};
  for (const auto& [sampler, state] : bad_samplers) {
    gfx::control::ClearErrors(device_);
    Gfx_SetSamplerState(device_, sampler, state, 5);
    EXPECT_EQ(gfx::control::Errors(device_).size(), 1u) << sampler << " " << state;
  }
  // The sampler next to the bad index keeps the 2 set above, and sampler 0 keeps its default of 1.
  EXPECT_EQ(Gfx_GetSamplerState(device_, kGfxSamplerCount - 1, kGfxSsMinFilter), 2u);
  EXPECT_EQ(Gfx_GetSamplerState(device_, 0, kGfxSsMinFilter), 1u);

  EXPECT_EQ(Gfx_SetRingBufferParameters(device_, nullptr), kGfxFail);

  GfxViewport before{};
  Gfx_GetViewport(device_, &before);
  // Neither a missing viewport to set nor a missing place to write one may disturb the current
  // viewport, which is read before and after.
  Gfx_SetViewport(device_, nullptr);
  Gfx_GetViewport(device_, nullptr);
  GfxViewport after{};
  Gfx_GetViewport(device_, &after);
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  // An index past the last target gives null, so there is no reference to release here.
  EXPECT_EQ(Gfx_GetRenderTarget(device_, kGfxRenderTargetCount), nullptr);
}

// The automatic depth buffer sits on chip right after the back buffer.
TEST_F(GfxDeviceTest, TheAutomaticDepthBufferFollowsTheBackBufferOnChip) {
  GfxSurface* back = Gfx_GetRenderTarget(device_, 0);
  GfxSurface* depth = Gfx_GetDepthStencilSurface(device_);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(back->placement.base, 0u);
  // The placement counts in on-chip tiles while edram_size is in bytes, hence the division.
  EXPECT_EQ(depth->placement.base, back->edram_size / kGfxEdramTileBytes);
  EXPECT_EQ(depth->placement.hierarchical_z_base, 0u);
  EXPECT_EQ(depth->placement.colour_exp_bias, 0u);
  // Both getters added a reference, which has to be given back or the fixture counts a leak.
  Gfx_Resource_Release(back);
  Gfx_Resource_Release(depth);
}

// Each tile starts cleared to the colour given: red, green and blue in the texel's colour, the fourth
// channel in its alpha.
TEST_F(GfxDeviceTest, TilesStartClearedToTheColourGiven) {
  const GfxRect tiles[1] = {{0, 0, 64, 32}};
  const float colour[4] = {1.0f, 0.5f, 0.0f, 0.25f};
  GfxTexture* texture = Gfx_CreateTexture(64, 32, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  Gfx_BeginTiling(device_, 0, 1, tiles, colour, 0.75f, 3);
  const auto frame = gfx::control::CurrentFrame(device_);
  ASSERT_FALSE(frame.empty());
  // The begin event carries the clear values, so they can be checked before anything is resolved.
  ASSERT_EQ(frame.back().kind, EventKind::kBeginTiling);
  EXPECT_EQ(frame.back().resolve.clear_depth, 0.75f);
  EXPECT_EQ(frame.back().resolve.clear_stencil, 3u);
  EXPECT_EQ(frame.back().resolve.clear_colour[3], 0.25f);
  Gfx_EndTiling(device_, 0, nullptr, texture, nullptr, 1.0f, 0, nullptr);
  const uint8_t* texels = Gfx_GetLevelData(texture, 0);
  // Each channel is scaled by 255 and rounded: 0.5 gives 127.5 and so 0x80, 0.25 gives 63.75 and
  // so 0x40. In memory the texel runs blue, green, red, alpha, which turns {1, 0.5, 0, 0.25} into
  // 00 80 FF 40.
  EXPECT_EQ(std::vector<uint8_t>(texels, texels + 4), (std::vector<uint8_t>{0x00, 0x80, 0xFF, 0x40}));
  // A clear of float channels packs them the same way.
  const float other[4] = {0.0f, 1.0f, 0.5f, 1.0f};
  Gfx_ClearF(device_, kGfxClearTarget0, nullptr, other, 1.0f, 0);
  // Copies without clearing. The pointer taken above is used again afterwards, since a resolve
  // writes into the texture's existing memory.
  Gfx_Resolve(device_, 0, nullptr, texture, nullptr, 0, 0, nullptr, 0, 0, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(texels, texels + 4), (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0xFF}));
  Gfx_Resource_Release(texture);
}

// Follows the reference count through creation (1), binding (2) and a getter (3). Release returns
// the references left, so its result can be checked even when it frees the object.
TEST_F(GfxDeviceTest, TargetGettersAddAReference) {
  GfxSurface* surface = Gfx_CreateEdramSurface(32, 32, 0x18280186, 0, nullptr);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->references, 1u);
  Gfx_SetRenderTarget(device_, 0, surface);
  EXPECT_EQ(surface->references, 2u);
  GfxSurface* got = Gfx_GetRenderTarget(device_, 0);
  EXPECT_EQ(got, surface);
  EXPECT_EQ(surface->references, 3u);
  EXPECT_EQ(Gfx_Resource_Release(got), 2u);
  // With nothing bound the getter returns null and there is no reference to give back.
  EXPECT_EQ(Gfx_GetRenderTarget(device_, 1), nullptr);

  GfxSurface* depth = Gfx_GetDepthStencilSurface(device_);  // the automatic one
  ASSERT_NE(depth, nullptr);
  // One reference is the device's and one came from the getter just called.
  EXPECT_EQ(depth->references, 2u);
  Gfx_SetDepthStencilSurface(device_, nullptr);
  EXPECT_EQ(Gfx_GetDepthStencilSurface(device_), nullptr);
  EXPECT_EQ(Gfx_Resource_Release(depth), 0u);  // freed: the device gave up its reference

  // The caller drops its reference while the surface is bound; the device keeps it alive until unbound.
  EXPECT_EQ(Gfx_Resource_Release(surface), 1u);
  // The device held the last reference, so unbinding frees the surface.
  Gfx_SetRenderTarget(device_, 0, nullptr);
  // Back to the count from before the device was made, though the device is still alive: the back
  // buffer went when target 0 was replaced and the depth buffer with its release above. The device
  // itself is not counted.
  EXPECT_EQ(gfx::control::LiveResources(), live_ + 0);

  // Releasing past zero is refused, not a double free.
  GfxVertexDeclaration* decl = Gfx_CreateVertexDeclaration(std::vector<GfxVertexElement>{{0xFF, 0, 0, 0, 0, 0, 0}}.data());
  ASSERT_NE(decl, nullptr);
  // A header on the stack with no references left. Its release must return 0 without counting
  // down, which would wrap the unsigned count, and without freeing memory that was never on the
  // heap.
  GfxTexture header;
  header.references = 0;
  EXPECT_EQ(Gfx_Resource_Release(&header), 0u);
  EXPECT_EQ(Gfx_Resource_Release(decl), 0u);
}

// Checks that a draw is recorded as a snapshot. The shaders, cull mode, texture and vertices are
// all changed after the draw and before the present, and the log must still show the values from
// the moment of the draw.
TEST_F(GfxDeviceTest, FrameLogOfAClearAStripAndAPresent) {
  GfxTexture* texture = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  ASSERT_NE(texture, nullptr);
  GfxVertexShader* vertex_shader = Gfx_CreateVertexShader("strip_vs");
  GfxPixelShader* pixel_shader = Gfx_CreatePixelShader("strip_ps");
  Gfx_Clear(device_, 0, nullptr, 15, 0xFF000000, 0.5f, 0);
  Gfx_SetVertexShader(device_, vertex_shader);
  Gfx_SetPixelShader(device_, pixel_shader);
  Gfx_SetCullMode(device_, 2);
  Gfx_SetSamplerMinFilter(device_, 0, 1);
  Gfx_SetTexture(device_, 0, texture, 0x80000000u);
  float vertices[4][4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
  Gfx_DrawVerticesUP(device_, kGfxTriangleStrip, 4, vertices, sizeof vertices[0]);
  vertices[0][0] = 99;  // the device copied them
  // Everything is put back before the present, so a log that looked the state up late would show
  // nulls and a cull mode of 0.
  Gfx_SetVertexShader(device_, nullptr);
  Gfx_SetPixelShader(device_, nullptr);
  Gfx_SetCullMode(device_, 0);
  Gfx_SetTexture(device_, 0, nullptr);
  Gfx_FlushBeforeSwap(device_);
  Gfx_Swap(device_, texture, 0);

  // The swap closes the frame: its events move to the completed frames and the current one starts
  // empty.
  EXPECT_TRUE(gfx::control::CurrentFrame(device_).empty());
  const auto frames = gfx::control::CompletedFrames(device_);
  ASSERT_EQ(frames.size(), 1u);
  const auto& f = frames[0];
  // The clear, the draw and the present. Setting states and flushing add no events of their own;
  // the flush shows as a flag on the present.
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].kind, EventKind::kClear);
  EXPECT_EQ(f[0].clear.flags, 15u);
  EXPECT_EQ(f[0].clear.argb, 0xFF000000u);
  EXPECT_EQ(f[0].clear.depth, 0.5f);
  ASSERT_EQ(f[1].kind, EventKind::kDraw);
  const auto& d = f[1].draw;
  EXPECT_EQ(d.primitive, kGfxTriangleStrip);
  EXPECT_EQ(d.vertex_count, 4u);
  // After the first two vertices of a strip each further one makes a triangle, so 4 vertices give
  // 2.
  EXPECT_EQ(d.primitive_count, 2u);
  EXPECT_EQ(d.render_states[kGfxRsCullMode], 2u);  // the state at draw time, not at present
  EXPECT_EQ(d.textures[0], texture);
  EXPECT_EQ(d.vertex_shader, vertex_shader);
  EXPECT_EQ(d.pixel_shader, pixel_shader);
  // Only the bit passed with the texture is tested, because other state set before the draw may
  // mark bits as well.
  EXPECT_EQ(d.fetch_dirty & 0x80000000u, 0x80000000u);
  ASSERT_EQ(d.vertices.size(), sizeof vertices);
  float first;
  std::memcpy(&first, d.vertices.data(), sizeof first);
  // The first coordinate as it was when drawn, not the 99 written into the caller's array
  // afterwards.
  EXPECT_EQ(first, 0.0f);
  EXPECT_EQ(f[2].kind, EventKind::kPresent);
  EXPECT_EQ(f[2].present.front_buffer, texture);
  EXPECT_TRUE(f[2].present.flushed);
  EXPECT_EQ(gfx::control::FramesPresented(device_), 1u);
  EXPECT_TRUE(gfx::control::Errors(device_).empty());
  Gfx_Resource_Release(texture);
  Gfx_Resource_Release(vertex_shader);
  Gfx_Resource_Release(pixel_shader);
}

// Four draws are refused and one is accepted. The frame must hold the accepted one alone, and each
// refused one must leave its own error.
TEST_F(GfxDeviceTest, BadDrawsAreRefusedAndRecorded) {
  const float v[3] = {0, 0, 0};
  Gfx_DrawVerticesUP(device_, kGfxTriangleList, 3, nullptr, 12);
  Gfx_DrawVerticesUP(device_, kGfxTriangleList, 2, v, 12);  // not one triangle
  // 77 is no primitive type.
  Gfx_DrawVerticesUP(device_, 77, 3, v, 12);
  GfxVertexBuffer* vb = Gfx_CreateVertexBuffer(64, 0, 0);
  Gfx_SetStreamSource(device_, 0, vb, 0, 16);
  Gfx_DrawVertices(device_, kGfxPointList, 2, 3);  // 5 vertices of 16 bytes > 64
  // Four vertices of 16 bytes are exactly the buffer's 64, so this draw is the one that goes
  // through.
  Gfx_DrawVertices(device_, kGfxPointList, 0, 4);
  Gfx_SetStreamSource(device_, 0, nullptr, 0, 0);
  Gfx_Resource_Release(vb);
  const auto frame = gfx::control::CurrentFrame(device_);
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].draw.vertex_count, 4u);
  EXPECT_EQ(frame[0].draw.stride, 16u) << "stream 0's stride";
  EXPECT_EQ(gfx::control::Errors(device_).size(), 4u);
}

// Follows pixels from a clear through a resolve into texture memory: first over the whole target,
// then into a texture without memory, then a part placed at an offset, and last a clear without a
// colour.
TEST_F(GfxDeviceTest, ResolveCopiesTheTargetAndClearsIt) {
  GfxTexture* texture = Gfx_CreateTexture(64, 32, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  ASSERT_NE(texture, nullptr);
  const GfxRect rect{0, 0, 8, 8};
  Gfx_Clear(device_, 1, &rect, kGfxClearTarget0, 0xFF112233, 0, 0);
  const float clear[4] = {0, 0, 1, 1};  // blue
  // The copy comes before the clear, so the texture gets 0xFF112233 from the target while the
  // target is left blue for the next resolve to show.
  Gfx_Resolve(device_, kGfxResolveClearColour, nullptr, texture, nullptr, 0, 0, clear, 0, 0, nullptr);
  const uint8_t* texels = Gfx_GetLevelData(texture, 0);
  EXPECT_EQ(texels[0], 0x33);  // B, G, R, A
  EXPECT_EQ(texels[1], 0x22);
  EXPECT_EQ(texels[2], 0x11);
  EXPECT_EQ(texels[3], 0xFF);
  EXPECT_EQ(texels[8 * 4], 0x00);  // outside the cleared rectangle

  // The target was cleared to blue: a second resolve shows it.
  Gfx_Resolve(device_, 0, nullptr, texture, nullptr, 0, 0, nullptr, 0, 0, nullptr);
  // In the order blue, green, red, alpha the blue clear reads FF 00 00 FF.
  EXPECT_EQ(texels[0], 0xFF);
  EXPECT_EQ(texels[2], 0x00);
  const auto frame = gfx::control::CurrentFrame(device_);
  ASSERT_EQ(frame.size(), 3u);
  EXPECT_EQ(frame[1].kind, EventKind::kResolve);
  EXPECT_EQ(frame[1].resolve.destination, texture);
  // No source rectangle was given, which is recorded as the whole surface.
  EXPECT_TRUE(frame[1].resolve.whole_surface);

  // A caller-laid header without memory is reported, not written through a null pointer.
  GfxTexture header;
  header.format = kGfxFormatA8R8G8B8;
  header.width = header.height = 8;
  header.levels = 1;
  header.references = 1;
  Gfx_Resolve(device_, 0, nullptr, &header, nullptr, 0, 0, nullptr, 0, 0, nullptr);
  EXPECT_EQ(gfx::control::Errors(device_).size(), 1u);

  // A part of the target lands at the point given, and nothing beside it is written.
  GfxTexture* part = Gfx_CreateTexture(64, 32, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  const GfxRect wide{0, 0, 32, 2};
  Gfx_Clear(device_, 1, &wide, kGfxClearTarget0, 0xFF445566, 0, 0);
  // Four columns, 4 to 7, and two rows. Placed at (2, 1) they cover columns 2 to 5 of rows 1 and
  // 2.
  const GfxRect from{4, 0, 8, 2};
  const GfxPoint to{2, 1};
  Gfx_Resolve(device_, 0, &from, part, &to, 0, 0, nullptr, 0, 0, nullptr);
  const uint8_t* part_texels = Gfx_GetLevelData(part, 0);
  std::vector<uint8_t> row1_blues;
  // Row 1 starts 64 * 4 bytes in, and the first byte of each four-byte texel is its blue. Twelve
  // texels take in both edges of the part.
  for (int x = 0; x < 12; ++x) row1_blues.push_back(part_texels[64 * 4 + x * 4]);
  EXPECT_EQ(row1_blues, (std::vector<uint8_t>{0, 0, 0x66, 0x66, 0x66, 0x66, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(part_texels[2 * 4], 0) << "row 0 untouched";
  EXPECT_EQ(part_texels[3 * 64 * 4 + 2 * 4], 0) << "row 3 untouched: the part is two rows high";
  Gfx_Resource_Release(part);

  // A colour clear without a colour clears to zero.
  Gfx_Resolve(device_, kGfxResolveClearColour, nullptr, texture, nullptr, 0, 0, nullptr, 0, 0, nullptr);
  // The resolve before cleared the target after copying, so it takes this second copy to see what
  // the clear left.
  Gfx_Resolve(device_, 0, nullptr, texture, nullptr, 0, 0, nullptr, 0, 0, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(texels, texels + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  Gfx_Resource_Release(texture);
}

// A target that holds one value all over gives it to every texel a resolve copies; a resolve of that value
// over all of a texture that holds it from the last one finds it done, unless the texture was written since.
TEST_F(GfxDeviceTest, AResolveOfOneValueOverAWholeTextureGivesEveryTexelItWhateverWasWrittenSince) {
  GfxTexture* texture = Gfx_CreateTexture(64, 32, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  ASSERT_NE(texture, nullptr);
  // Reads through Gfx_ReadLevelData on purpose: Gfx_GetLevelData counts as a write and moves the
  // version on, which would hide whether a resolve had noticed the earlier write.
  auto blue = [&](int x, int y) { return Gfx_ReadLevelData(texture, 0)[(y * 64 + x) * 4]; };
  // The texel at (5, 5) written, then a part of the texture beside it resolved with the value.
  auto written_then_part = [&](const GfxRect* part, const GfxPoint* at) {
    // The pointers are captured by copy, because the closure runs long after this function's
    // parameters are gone.
    return [this, texture, part, at] {
      // Byte 1300, the blue of texel (5, 5). The partial resolves in the cases all miss that
      // texel, so 0x99 stays there until the second whole resolve has to replace it.
      Gfx_GetLevelData(texture, 0)[(5 * 64 + 5) * 4] = 0x99;
      Gfx_Resolve(device_, 0, part, texture, at, 0, 0, nullptr, 0, 0, nullptr);
    };
  };
  // Each of these falls short of the whole texture in another way: in both directions, in width or
  // in height. The two points shift a full copy so that it begins at column 8 or row 8. None of
  // them may be taken for a resolve over all of it.
  static const GfxRect corner{0, 0, 4, 4}, columns{0, 0, 4, 32}, rows{0, 0, 64, 4};
  static const GfxPoint across{8, 0}, down{0, 8};
  struct Case {
    const char* what;
    std::function<void()> between;
    uint32_t value;  // the target's all over, for the second resolve
  };
  const Case cases[] = {
      {"nothing written since", [] {}, 0xFF112233},
      {"a texel written since", [&] { Gfx_GetLevelData(texture, 0)[(5 * 64 + 5) * 4] = 0x99; }, 0xFF112233},
      {"a corner resolved since", written_then_part(&corner, nullptr), 0xFF112233},
      {"the first columns resolved since", written_then_part(&columns, nullptr), 0xFF112233},
      {"the first rows resolved since", written_then_part(&rows, nullptr), 0xFF112233},
      {"all of it resolved further across since", written_then_part(nullptr, &across), 0xFF112233},
      {"all of it resolved further down since", written_then_part(nullptr, &down), 0xFF112233},
      {"another value", [] {}, 0xFF445566},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first clear and resolve bring the texture to one known value, from which each case then
    // departs.
    Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0, 0xFF112233, 0, 0);
    Gfx_Resolve(device_, 0, nullptr, texture, nullptr, 0, 0, nullptr, 0, 0, nullptr);
    c.between();
    // Taken after the write in between, so the rise checked below comes from the second resolve
    // alone.
    const uint64_t before = texture->version.load();
    Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0, c.value, 0, 0);
    Gfx_Resolve(device_, 0, nullptr, texture, nullptr, 0, 0, nullptr, 0, 0, nullptr);
    // The low byte of the value is its blue: 0x33 for 0xFF112233 and 0x66 for 0xFF445566.
    EXPECT_EQ(blue(5, 5), c.value & 0xFF);
    EXPECT_EQ(blue(63, 31), c.value & 0xFF);
    // The version must rise even if the texels already held the value and nothing had to be
    // copied, since users of the texture go by the version.
    EXPECT_GT(texture->version.load(), before) << "a resolve writes the texture";
  }
  Gfx_Resource_Release(texture);
}

// A resolve of the depth buffer asked to clear a colour clears no target: only a colour source has one.
TEST_F(GfxDeviceTest, ADepthResolveClearsNoColourTarget) {
  GfxSurface* depth = Gfx_GetDepthStencilSurface(device_);
  ASSERT_NE(depth, nullptr);
  Gfx_Clear(device_, 0, nullptr, kGfxClearDepth | kGfxClearStencil, 0, 0.5f, 7);
  // A copy of the bytes, not a reference, so it can be compared after the resolve.
  const std::vector<uint8_t> cleared = depth->pixels;
  GfxTexture* texture = Gfx_CreateTexture(64, 32, 1, 1, 0, kGfxFormatD24S8, 0, 3);
  const float colour[4] = {1, 1, 1, 1};
  // Both flags at once: the source is the depth buffer, and the colour given must not end up in
  // its bytes.
  Gfx_Resolve(device_, kGfxResolveDepth | kGfxResolveClearColour, nullptr, texture, nullptr, 0, 0, colour, 0, 0,
              nullptr);
  EXPECT_EQ(depth->pixels, cleared);
  Gfx_Resource_Release(texture);
  Gfx_Resource_Release(depth);
}

// Indexed draws record their index buffer; shaders keep their names.
TEST_F(GfxDeviceTest, AnIndexedDrawRecordsItsIndicesAndShadersTheirNames) {
  GfxVertexBuffer* vertices = Gfx_CreateVertexBuffer(3 * 12, 0, 0);
  GfxIndexBuffer* indices = Gfx_CreateIndexBuffer(3 * 2, 0, kGfxFormatIndex16, 0);
  Gfx_SetStreamSource(device_, 0, vertices, 0, 12);
  Gfx_SetIndices(device_, indices);
  Gfx_DrawIndexedVertices(device_, kGfxTriangleList, 0, 0, 3);
  // The index buffer is still bound, yet this draw does not use it and must not be recorded as
  // indexed.
  Gfx_DrawVertices(device_, kGfxTriangleList, 0, 3);
  const auto draws = gfx::control::CurrentFrameDraws(device_);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_TRUE(draws[0].indexed);
  EXPECT_EQ(draws[0].indices, indices);
  EXPECT_FALSE(draws[1].indexed);
  // Both buffers are unbound before they are released, so the device holds nothing of theirs when
  // the fixture counts.
  Gfx_SetIndices(device_, nullptr);
  Gfx_SetStreamSource(device_, 0, nullptr, 0, 0);
  Gfx_Resource_Release(indices);
  Gfx_Resource_Release(vertices);
  GfxVertexShader* vs = Gfx_CreateVertexShader("skin_vs");
  GfxPixelShader* ps = Gfx_CreatePixelShader("skin_ps");
  EXPECT_EQ(vs->name, "skin_vs");
  EXPECT_EQ(ps->name, "skin_ps");
  Gfx_Resource_Release(vs);
  Gfx_Resource_Release(ps);
}

// A surface of one byte a texel (its pitch its width) is cleared like any other.
TEST_F(GfxDeviceTest, ASurfaceOfOneByteATexelIsCleared) {
  GfxSurface* bytes = Gfx_CreateEdramSurface(8, 4, kGfxFormatL8, 0, nullptr);
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(bytes->pitch, bytes->width);
  // Bound as target 1, which leaves the back buffer in place as target 0.
  Gfx_SetRenderTarget(device_, 1, bytes);
  // A rectangle, so the texels are written rather than the value kept for the whole surface.
  const GfxRect all{0, 0, 8, 4};
  // The clear flag of target n is the flag of target 0 shifted left by n. All channels of the
  // colour are 0x2A, so the one byte comes out the same whichever channel it is taken from.
  Gfx_Clear(device_, 1, &all, kGfxClearTarget0 << 1, 0xFF2A2A2A, 0, 0);
  EXPECT_EQ(bytes->pixels, std::vector<uint8_t>(8 * 4, 0x2A));
  Gfx_SetRenderTarget(device_, 1, nullptr);
  Gfx_Resource_Release(bytes);
}

TEST_F(GfxDeviceTest, SurfacesReportTheirOnChipSizeAndMustFit) {
  GfxSurface* tile = Gfx_CreateEdramSurface(640, 384, 0x18280186, 2, nullptr);  // 4x: 1280 x 768 samples
  ASSERT_NE(tile, nullptr);
  // The 1280 x 768 samples take 16 tiles across and 48 down, so one tile holds 80 x 16 samples.
  // That makes 768 tiles.
  EXPECT_EQ(tile->edram_size, 16u * 48u * kGfxEdramTileBytes);
  // Places the depth surface at the first tile after the colour surface, turning bytes into tiles.
  const GfxSurfaceParameters after{tile->edram_size / kGfxEdramTileBytes, 0, 0};
  GfxSurface* depth = Gfx_CreateEdramSurface(640, 384, kGfxFormatD24S8, 2, &after);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->placement.base, 768u);
  // Starts ten tiles before the end of the chip's memory, where a surface of 768 tiles can't fit.
  const GfxSurfaceParameters too_far{kGfxEdramTiles - 10, 0, 0};
  EXPECT_EQ(Gfx_CreateEdramSurface(640, 384, 0x18280186, 2, &too_far), nullptr);
  EXPECT_EQ(Gfx_CreateEdramSurface(0, 16, 0x18280186, 0, nullptr), nullptr);
  Gfx_Resource_Release(tile);
  Gfx_Resource_Release(depth);
}

// Setting a ramp equal to the current one is not an update. Of the three calls only the second
// brings a change, so the counter ends at 1.
TEST_F(GfxDeviceTest, GammaRampOnlyUpdatesWhenItChanges) {
  GfxGammaRamp ramp = gfx::control::GammaRamp(device_);
  Gfx_SetGammaRamp(device_, 0, &ramp);
  EXPECT_EQ(gfx::control::GammaUpdates(device_), 0u);
  // The starting ramp holds 10 * 257 = 2570 here, so 7 is a real change.
  ramp.green[10] = 7;
  Gfx_SetGammaRamp(device_, 0, &ramp);
  Gfx_SetGammaRamp(device_, 0, &ramp);
  EXPECT_EQ(gfx::control::GammaUpdates(device_), 1u);
  EXPECT_EQ(gfx::control::GammaRamp(device_).green[10], 7);
}

// A device that records into command buffers accepts a draw only between a begin and an end, and
// only while the buffer has room. A draw from memory takes 16 bytes plus its vertices, here 3 * 12
// = 36, so 52 in all.
TEST(GfxRecordingDevice, DrawsNeedARecordingBufferWithRoom) {
  GfxDevice* device = nullptr;
  ASSERT_EQ(Gfx_CreateDevice(0, kGfxDeviceCommandBuffer, nullptr, 0, nullptr, &device), kGfxOk);
  const float v[9] = {};
  // No buffer has been begun, so the draw is refused with an error.
  Gfx_DrawVerticesUP(device, kGfxTriangleList, 3, v, 12);
  EXPECT_EQ(gfx::control::Errors(device).size(), 1u);
  GfxCommandBuffer* buffer = Gfx_CreateCommandBuffer(64, 0);
  ASSERT_EQ(Gfx_BeginCommandBuffer(device, buffer, 0, 0, 0, nullptr, 0), kGfxOk);
  Gfx_DrawVerticesUP(device, kGfxTriangleList, 3, v, 12);  // 16 + 36 bytes
  Gfx_DrawVerticesUP(device, kGfxTriangleList, 3, v, 12);  // does not fit
  // The first draw takes 52 of the 64 bytes and the second would need 104. With the draw made
  // before any buffer was begun, that makes two errors and one recorded draw.
  EXPECT_EQ(gfx::control::CurrentFrame(device).size(), 1u);
  EXPECT_EQ(gfx::control::Errors(device).size(), 2u);
  // Commands that fill the buffer exactly all fit.
  GfxCommandBuffer* exact = Gfx_CreateCommandBuffer(2 * 52, 0);
  // One buffer has to be ended before another is begun on the same device, as the refused second
  // begin further down shows.
  ASSERT_EQ(Gfx_EndCommandBuffer(device, buffer), kGfxOk);
  ASSERT_EQ(Gfx_BeginCommandBuffer(device, exact, 0, 0, 0, nullptr, 0), kGfxOk);
  gfx::control::ClearErrors(device);
  Gfx_DrawVerticesUP(device, kGfxTriangleList, 3, v, 12);
  Gfx_DrawVerticesUP(device, kGfxTriangleList, 3, v, 12);
  EXPECT_TRUE(gfx::control::Errors(device).empty());
  // A third draw would bring the buffer to 156 bytes, past its 104.
  Gfx_DrawVerticesUP(device, kGfxTriangleList, 3, v, 12);
  EXPECT_EQ(gfx::control::Errors(device).size(), 1u);
  // The frame runs on across buffers: one draw from the first and two from the second.
  EXPECT_EQ(gfx::control::CurrentFrame(device).size(), 3u);
  EXPECT_EQ(Gfx_EndCommandBuffer(device, exact), kGfxOk);
  Gfx_DestroyCommandBuffer(exact);
  ASSERT_EQ(Gfx_BeginCommandBuffer(device, buffer, 0, 0, 0, nullptr, 0), kGfxOk);
  EXPECT_EQ(Gfx_BeginCommandBuffer(device, buffer, 0, 0, 0, nullptr, 0), kGfxFail);  // already recording
  EXPECT_EQ(Gfx_EndCommandBuffer(device, buffer), kGfxOk);
  EXPECT_EQ(Gfx_BeginCommandBuffer(device, buffer, 0, 0, 0, nullptr, 0), kGfxOk) << "an ended buffer records again";
  EXPECT_EQ(Gfx_EndCommandBuffer(device, buffer), kGfxOk);
  GfxDevice* display = nullptr;
  ASSERT_EQ(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 0, nullptr, &display), kGfxOk);
  // A display device draws directly and can't record, so the begin fails although the buffer
  // itself is free.
  EXPECT_EQ(Gfx_BeginCommandBuffer(display, buffer, 0, 0, 0, nullptr, 0), kGfxFail);  // records nothing
  EXPECT_EQ(Gfx_Device_Release(display), 0u);
  EXPECT_EQ(Gfx_Device_Release(device), 0u);
  Gfx_DestroyCommandBuffer(buffer);
}

// Covers the capabilities, failures asked for through gfx::control, and the limits on textures and
// index buffers. A refused creation returns null, so only what was made is released.
TEST(GfxCreation, CapsAndFailures) {
  GfxCaps caps;
  ASSERT_EQ(Gfx_GetAdapterDeviceCaps(0, kGfxDeviceDisplay, &caps), kGfxOk);
  uint32_t at180;
  // Reads the four bytes at offset 180 by position instead of by field, so the check depends on
  // the layout of the structure. Copying them avoids reading through a pointer of another type.
  std::memcpy(&at180, reinterpret_cast<const uint8_t*>(&caps) + 180, 4);
  EXPECT_GT(at180, 0u);
  EXPECT_EQ((std::vector<uint32_t>{caps.device_type, caps.max_texture_width, caps.max_texture_height,
                                   caps.max_volume_extent, caps.max_simultaneous_textures, caps.max_user_clip_planes,
                                   caps.max_streams, caps.max_render_targets, caps.max_vertex_index}),
            (std::vector<uint32_t>{kGfxDeviceDisplay, 8192, 8192, 1024, kGfxSamplerCount, kGfxClipPlaneCount,
                                   kGfxStreamCount, kGfxRenderTargetCount, 0x00FFFFFF}));
  gfx::control::FailNextCaps();
  EXPECT_LT(Gfx_GetAdapterDeviceCaps(0, kGfxDeviceDisplay, &caps), 0);
  // Not null beforehand, so the check below shows that a failed creation clears the caller's
  // pointer.
  GfxDevice* device = reinterpret_cast<GfxDevice*>(1);
  gfx::control::FailNextCreateDevice();
  EXPECT_LT(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 0, nullptr, &device), 0);
  EXPECT_EQ(device, nullptr);
  // Fails by itself, without being told to: 3 is not a device type that can be created.
  EXPECT_LT(Gfx_CreateDevice(0, 3, nullptr, 0, nullptr, &device), 0);

  // Every extent from 1 to 8192, depths to 1024.
  struct Shape {
    uint32_t width, height, depth;
    bool made;
  };
  // The largest value allowed in each direction, then zero and one too many for each, with the
  // other two extents kept valid.
  for (const Shape& c : {Shape{8192, 1, 1, true}, Shape{1, 8192, 1, true}, Shape{4, 4, 1024, true},
                         Shape{0, 4, 1, false}, Shape{4, 0, 1, false}, Shape{4, 4, 0, false}, Shape{8193, 1, 1, false},
                         Shape{1, 8193, 1, false}, Shape{4, 4, 1025, false}}) {
    GfxTexture* shaped = Gfx_CreateTexture(c.width, c.height, c.depth, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
    EXPECT_EQ(shaped != nullptr, c.made) << c.width << "x" << c.height << "x" << c.depth;
    if (shaped != nullptr) Gfx_Resource_Release(shaped);
  }
  EXPECT_EQ(Gfx_CreateTexture(4, 4, 1, 4, 0, kGfxFormatA8R8G8B8, 0, 3), nullptr);  // 4x4 has 3 levels
  // Zero levels asks for the full chain down to one texel: 8x4, 4x2, 2x1 and 1x1.
  GfxTexture* t = Gfx_CreateTexture(8, 4, 1, 0, 0, kGfxFormatDxt1, 0, 3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->levels, 4u);
  GfxSurfaceDesc desc;
  ASSERT_EQ(Gfx_GetLevelDesc(t, 1, &desc), kGfxOk);
  EXPECT_EQ(desc.width, 4u);
  EXPECT_EQ(desc.height, 2u);
  // A compressed level is stored in whole blocks, so 4 x 2 texels still take a full block of 8
  // bytes.
  EXPECT_EQ(desc.size, 8u);  // one 4x4 block
  EXPECT_EQ(Gfx_GetLevelDesc(t, 4, &desc), kGfxFail);
  // The 8 x 4 level is two blocks wide, 16 bytes; each of the smaller three rounds up to one
  // block.
  EXPECT_EQ(t->data_size, 16u + 8u + 8u + 8u);
  Gfx_Resource_Release(t);
  EXPECT_EQ(Gfx_Resource_Release(nullptr), 0u);

  // An index buffer needs bytes, at most 64 MB, and one of the two index formats.
  struct Indices {
    uint32_t length, format;
    bool made;
  };
  // One byte over 64 MB and an empty buffer are refused, and so is a texture format in place of an
  // index format.
  for (const Indices& c : {Indices{16, kGfxFormatIndex16, true}, Indices{16, kGfxFormatIndex32, true},
                           Indices{0, kGfxFormatIndex16, false}, Indices{(64u << 20) + 1, kGfxFormatIndex16, false},
                           Indices{16, kGfxFormatA8R8G8B8, false}}) {
    GfxIndexBuffer* ib = Gfx_CreateIndexBuffer(c.length, 0, c.format, 0);
    EXPECT_EQ(ib != nullptr, c.made) << c.length << " " << c.format;
    if (ib != nullptr) Gfx_Resource_Release(ib);
  }
}

// Each primitive type's count of primitives for its vertices.
TEST(GfxCreation, EachPrimitiveTypeCountsItsPrimitives) {
  // For 12 vertices: separate primitives divide, by 2 for lines, 3 for triangles and rectangles
  // and 4 for quads. A line strip loses one to its start, and a fan or a triangle strip loses two.
  const std::pair<uint32_t, uint32_t> counts[] = {
      {kGfxPointList, 12}, {kGfxLineList, 6},      {kGfxLineStrip, 11},     {kGfxTriangleList, 4},
      {kGfxTriangleFan, 10}, {kGfxTriangleStrip, 10}, {kGfxRectList, 4}, {kGfxQuadList, 3}};
  for (const auto& [primitive, count] : counts) EXPECT_EQ(Gfx_PrimitiveCount(primitive, 12), count) << primitive;
  // An unknown type counts none rather than failing.
  EXPECT_EQ(Gfx_PrimitiveCount(77, 12), 0u);
}

// A texture header a caller lays out itself is one slice deep unless it says otherwise.
TEST(GfxCreation, ACallersTextureHeaderIsOneSliceDeep) {
  GfxTexture header;
  header.format = kGfxFormatA8R8G8B8;
  header.width = header.height = 8;
  header.levels = 1;
  GfxSurfaceDesc desc{};
  ASSERT_EQ(Gfx_GetLevelDesc(&header, 0, &desc), kGfxOk);
  // The depth was never set, so the size comes out as one slice of 256 bytes only through the
  // header's own default.
  EXPECT_EQ(desc.size, 8u * 8u * 4u);
  EXPECT_EQ(desc.pitch, 32u);
}

// A new texture's levels follow one another in its one block: 8 x 8, 4 x 4, 2 x 2 and 1 x 1 texels of four
// bytes, each level's rows at its own width.
TEST(GfxCreation, ATextureLaysItsLevelsOutOneAfterAnother) {
  GfxTexture* texture = Gfx_CreateTexture(8, 8, 1, 0, 0, kGfxFormatA8R8G8B8, 0, 3);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->levels, 4u);
  EXPECT_EQ(texture->pitch, 32u);
  EXPECT_EQ(texture->data_size, 256u + 64u + 16u + 4u);
  const uint8_t* base = Gfx_GetLevelData(texture, 0);
  std::vector<ptrdiff_t> offsets;
  for (uint32_t level = 0; level < 4; ++level) offsets.push_back(Gfx_GetLevelData(texture, level) - base);
  // Each offset is the sum of the levels before it: 256, then 256 + 64, then 320 + 16.
  EXPECT_EQ(offsets, (std::vector<ptrdiff_t>{0, 256, 320, 336}));
  // Levels 0 to 3 exist; the one past the last gives null, not an address past the block.
  EXPECT_EQ(Gfx_GetLevelData(texture, 4), nullptr);
  Gfx_Resource_Release(texture);
}

// Works on a buffer of 32 bytes. The range is checked as offset plus size, and each successful
// lock needs an unlock of its own.
TEST(GfxBuffers, LockHandsOutTheRangeAskedAndUnlockNeedsALock) {
  GfxVertexBuffer* vb = Gfx_CreateVertexBuffer(32, 0, 0);
  ASSERT_NE(vb, nullptr);
  void* data = nullptr;
  EXPECT_EQ(Gfx_VertexBuffer_Unlock(vb), kGfxFail);  // never locked
  ASSERT_EQ(Gfx_VertexBuffer_Lock(vb, 8, 0, &data, 0), kGfxOk);  // size 0: the rest of the buffer
  EXPECT_EQ(data, vb->bytes.data() + 8);
  // 8 + 25 is 33, one more than the buffer holds.
  EXPECT_EQ(Gfx_VertexBuffer_Lock(vb, 8, 25, &data, 0), kGfxFail);  // one byte past the end
  EXPECT_EQ(Gfx_VertexBuffer_Lock(vb, 33, 0, &data, 0), kGfxFail);
  ASSERT_EQ(Gfx_VertexBuffer_Lock(vb, 8, 24, &data, 0), kGfxOk);  // exactly to the end
  // Two locks succeeded, so two unlocks do; the refused locks did not count, and the third unlock
  // fails.
  EXPECT_EQ(Gfx_VertexBuffer_Unlock(vb), kGfxOk);
  EXPECT_EQ(Gfx_VertexBuffer_Unlock(vb), kGfxOk);
  EXPECT_EQ(Gfx_VertexBuffer_Unlock(vb), kGfxFail);  // the one lock is gone
  EXPECT_EQ(Gfx_VertexBuffer_Unlock(nullptr), kGfxFail);
  Gfx_Resource_Release(vb);
}

// A whole clear is kept as the value it left; clearing a part afterwards, or a copy into texels of another
// size, sees that value everywhere outside the part.
TEST_F(GfxDeviceTest, PartsClearedAfterAWholeClearKeepTheWholeClearsValueAroundThem) {
  struct Case {
    const char* what;
    uint32_t format;
    // Also the step between texels when the checks index into the texture.
    uint32_t texel_bytes;
  };
  const Case cases[] = {{"texels of the target's size", kGfxFormatA8R8G8B8, 4},
                        {"texels of twice its size", 0x1A20015Au, 8}};  // four 16-bit channels
  for (const Case& c : cases) {
    GfxTexture* texture = Gfx_CreateTexture(64, 32, 1, 1, 0, c.format, 0, 3);
    ASSERT_NE(texture, nullptr) << c.what;
    Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0, 0xFF112233, 0, 0);
    const GfxRect corner{0, 0, 2, 2};
    // Follows a clear of the whole target, so everywhere outside these four texels the earlier
    // value must still come through the resolve.
    Gfx_Clear(device_, 1, &corner, kGfxClearTarget0, 0xFF445566, 0, 0);
    Gfx_Resolve(device_, 0, nullptr, texture, nullptr, 0, 0, nullptr, 0, 0, nullptr);
    const uint8_t* texels = Gfx_ReadLevelData(texture, 0);
    auto blue = [&](int x, int y) { return texels[(y * 64 + x) * c.texel_bytes]; };
    EXPECT_EQ(blue(1, 1), 0x66) << c.what;
    // The first texel to the right of the corner; the one before, at (1, 1), is the last inside
    // it.
    EXPECT_EQ(blue(2, 1), 0x33) << c.what;
    EXPECT_EQ(blue(63, 31), 0x33) << c.what;
    // A wider texel takes the target's bytes and keeps the rest of its own.
    if (c.texel_bytes > 4) {
      // Byte 4 is the first beyond the four bytes that come from the target, and it still holds
      // the new texture's zero.
      EXPECT_EQ(texels[(31 * 64 + 63) * c.texel_bytes + 4], 0) << c.what;
    }
    Gfx_Resource_Release(texture);
  }
}

// Every write of a resource's bytes moves its version on (what the drawing hands to GL again); reads leave it.
TEST(GfxBuffers, WritesMoveTheVersionOnAndReadsLeaveIt) {
  GfxVertexBuffer* vb = Gfx_CreateVertexBuffer(32, 0, 0);
  GfxTexture* texture = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 0);
  ASSERT_NE(vb, nullptr);
  ASSERT_NE(texture, nullptr);
  void* data = nullptr;
  struct Case {
    const char* what;
    GfxResource* resource;
    std::function<void()> access;
    // A lower bound where a write is expected; zero means the version must not move at all.
    uint64_t moves;  // at least
  };
  // The cases run in order: the lock to write stays open until the next case unlocks it, so those
  // two must remain side by side.
  const Case cases[] = {
      {"a level read", texture, [&] { EXPECT_NE(Gfx_ReadLevelData(texture, 0), nullptr); }, 0},
      {"a level handed out to write", texture, [&] { EXPECT_NE(Gfx_GetLevelData(texture, 0), nullptr); }, 1},
      {"a level that does not exist", texture, [&] { EXPECT_EQ(Gfx_GetLevelData(texture, 1), nullptr); }, 0},
      {"a lock to read", vb,
       [&] {
         // A failed ASSERT in a lambda leaves the lambda alone, so the loop below still goes on to
         // its own checks.
         ASSERT_EQ(Gfx_VertexBuffer_Lock(vb, 0, 0, &data, kGfxLockReadOnly), kGfxOk);
         ASSERT_EQ(Gfx_VertexBuffer_Unlock(vb), kGfxOk);
       },
       0},
      // Written between the lock and the unlock, on either side of a draw: both move it.
      {"a lock to write", vb, [&] { ASSERT_EQ(Gfx_VertexBuffer_Lock(vb, 0, 0, &data, 0), kGfxOk); }, 1},
      {"its unlock", vb, [&] { ASSERT_EQ(Gfx_VertexBuffer_Unlock(vb), kGfxOk); }, 1},
      {"a refused lock", vb, [&] { EXPECT_EQ(Gfx_VertexBuffer_Lock(vb, 40, 0, &data, 0), kGfxFail); }, 0},
  };
  for (const Case& c : cases) {
    const uint64_t before = c.resource->version.load();
    c.access();
    // The version is read just before and just after the access, so each case is judged by its own
    // step and not by what earlier cases added.
    const uint64_t moved = c.resource->version.load() - before;
    if (c.moves == 0) {
      EXPECT_EQ(moved, 0u) << c.what;
    } else {
      EXPECT_GE(moved, c.moves) << c.what;
    }
  }
  Gfx_Resource_Release(texture);
  Gfx_Resource_Release(vb);
}

}  // namespace
