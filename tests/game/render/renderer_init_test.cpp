/*
 * These tests drive a Renderer directly, without an engine or game files. The first group calls
 * Init itself, checks the devices, surfaces, textures and declarations it makes, then forces
 * failures at chosen steps and checks that ReleaseResources returns whatever had been made. The
 * second group starts from a renderer prepared by a helper and follows frames through the device's
 * event record, including when Present rebuilds the gamma ramp. Counts of live devices, resources
 * and physical blocks are taken before each Init test and compared after release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/data/data_fault_control.h"
#include "game/render/renderer.h"
#include "game/render/renderer_gamma.h"
#include "game/render/sprite.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/sys/sys_control.h"
#include "tests/game/render/device_renderer.h"

namespace {

// Without game files the configuration fault is reported and the title would end; here the quit
// returns, so the renderer goes on with its built-in entry.
class RendererInitTest : public testing::Test {
 protected:
  void SetUp() override {
    // The empty handler makes a fault return to its caller. Clearing the count lets a test expect
    // exactly one fault.
    data_fault_control::SetQuitHandler([] {});
    data_fault_control::ResetFaults();
  }
  // The handler is shared by the whole process, so it must not stay in place for other tests.
  void TearDown() override { data_fault_control::SetQuitHandler(nullptr); }

  // These baselines are read before the test body runs, so the tests compare differences and do
  // not need the process to start from zero.
  const int live_devices_ = gfx::control::LiveDevices();
  const int live_resources_ = gfx::control::LiveResources();
  const int physical_blocks_ = sdk::sys::PhysicalBlocksInUse();
};

TEST_F(RendererInitTest, InitBuildsTheDevicesAndSurfacesAndReleaseGivesEverythingBack) {
  {
    // The inner block ends the renderer's life before the final counts, so they cover its
    // destructor as well as ReleaseResources.
    Renderer r;
    EXPECT_EQ(r.initialised, 0u);
    ASSERT_EQ(r.Init(), kRendererOk);
    EXPECT_EQ(data_fault_control::FaultCount(), 1);  // the missing configuration file
    EXPECT_EQ(r.initialised, 1u);
    EXPECT_EQ(r.config.width, 1280u);
    ASSERT_NE(r.mainDevice, nullptr);
    ASSERT_NE(r.loaderDevice, nullptr);
    EXPECT_EQ(gfx::control::DeviceType(r.loaderDevice), kGfxDeviceCommandBuffer);
    // The loader device is a command buffer device and must already be recording into the
    // renderer's loader buffer when Init returns.
    EXPECT_EQ(gfx::control::RecordingBuffer(r.loaderDevice), r.GetLoaderBuffer());

    // The device block: every word the renderer sets, and nothing else.
    GfxPresentParameters expected{};
    expected.back_buffer_width = 1280;
    expected.back_buffer_height = 720;
    expected.back_buffer_format = 0x18280186;
    expected.enable_auto_depth_stencil = 1;
    expected.auto_depth_stencil_format = 0x1A220197;
    expected.flags = 0;  // a widescreen mode
    expected.presentation_interval = 1;
    expected.presentation_options[0] = 1;
    expected.presentation_options[1] = 1;
    const GfxPresentParameters p = gfx::control::Parameters(r.mainDevice);
    EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0);
    EXPECT_EQ(Gfx_GetBackendControlMode(r.mainDevice), 2u);
    struct Made {
      GfxTexture* texture;
      uint32_t width, format;
    };
    // The size follows from the width: textures 512 wide are square, and the 1280 wide ones are
    // 720 high.
    for (const Made& m : {Made{r.presentTexture, 1280, 0x28280106}, Made{r.tilingTexture, 1280, 0x28280186},
                          Made{r.captureTextures[0], 512, 0x2D200199}, Made{r.captureTextures[1], 512, 0x2D200199},
                          Made{r.captureDepthTexture, 512, 0x1A220197}}) {
      SCOPED_TRACE(m.format);
      ASSERT_NE(m.texture, nullptr);
      EXPECT_EQ(m.texture->width, m.width);
      EXPECT_EQ(m.texture->height, m.width == 512 ? 512u : 720u);
      EXPECT_EQ(m.texture->depth, 1u);
      EXPECT_EQ(m.texture->levels, 1u);
      EXPECT_EQ(m.texture->usage, 0u);
      EXPECT_EQ(m.texture->pool, 0u);
      EXPECT_EQ(m.texture->resource_type, 3u);
      EXPECT_EQ(m.texture->format, m.format);
    }
    // Everything but the secondary size stays 0. 0x300000 is 3 MiB, or 3145728 bytes.
    GfxRingBufferParameters ring{};
    ring.secondary_ring_size = 0x300000;
    const GfxRingBufferParameters set = gfx::control::RingBuffer(r.mainDevice);
    EXPECT_EQ(std::memcmp(&set, &ring, sizeof ring), 0);

    // The largest 1280 x 180 tile: 1280 wide (a multiple of 40 and 32), 192 high (184, then 32).
    ASSERT_NE(r.tileColourSurface, nullptr);
    EXPECT_EQ(r.tileColourSurface->width, 1280u);
    EXPECT_EQ(r.tileColourSurface->height, 192u);
    EXPECT_EQ(r.tileColourSurface->format, 0x18280186u);
    EXPECT_EQ(r.tileColourSurface->multisample_type, 2u);
    EXPECT_EQ(r.tileColourSurface->placement.base, 0u);
    ASSERT_NE(r.tileDepthSurface, nullptr);
    EXPECT_EQ(r.tileDepthSurface->width, 1280u);
    EXPECT_EQ(r.tileDepthSurface->height, 192u);
    EXPECT_EQ(r.tileDepthSurface->format, 0x1A220197u);
    EXPECT_EQ(r.tileDepthSurface->multisample_type, 2u);
    // The depth surface begins where the colour surface ends. Placement counts in units of 5120,
    // so the colour surface's size is divided by that; a smaller base would make the two overlap
    // while both are in use.
    EXPECT_EQ(r.tileDepthSurface->placement.base, r.tileColourSurface->edram_size / 5120);
    EXPECT_EQ(r.tileDepthSurface->placement.hierarchical_z_base, 0u);
    EXPECT_EQ(r.tileDepthSurface->placement.colour_exp_bias, 0u);
    struct Chip {
      GfxSurface* surface;
      uint32_t width, height, format;
    };
    // These three surfaces have one sample per pixel and all start at base 0, as the tile colour
    // surface does, so they share the same memory instead of following one another.
    for (const Chip& c : {Chip{r.frameSurface, 1280, 720, 0x18280186}, Chip{r.captureColourSurface, 512, 512, 0x2D20AB8D},
                          Chip{r.captureDepthSurface, 512, 512, 0x1A220197}}) {
      SCOPED_TRACE(c.format);
      ASSERT_NE(c.surface, nullptr);
      EXPECT_EQ(c.surface->width, c.width);
      EXPECT_EQ(c.surface->height, c.height);
      EXPECT_EQ(c.surface->format, c.format);
      EXPECT_EQ(c.surface->multisample_type, 0u);
      EXPECT_EQ(c.surface->placement.base, 0u);
    }
    GfxSurface* target = Gfx_GetRenderTarget(r.mainDevice, 0);
    EXPECT_EQ(target, r.frameSurface);
    // Asking for the render target adds a reference. Without this release the surface would
    // outlive the renderer and the resource count at the end would be off.
    Gfx_Resource_Release(target);
    EXPECT_EQ(Gfx_GetZFunc(r.mainDevice), 6u);
    EXPECT_EQ(Gfx_GetZEnable(r.mainDevice), 1u);
    GfxViewport viewport;
    Gfx_GetViewport(r.mainDevice, &viewport);
    // The depth range is reversed: it runs from 1 down to 0.
    EXPECT_EQ(viewport.min_z, 1.0f);
    EXPECT_EQ(viewport.max_z, 0.0f);

    // Capture textures laid out over physical memory, and the nine declarations.
    for (GfxTexture* t : {r.captureTextures[0], r.captureTextures[1], r.captureDepthTexture}) {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->width, 512u);
      EXPECT_NE(t->base_data, nullptr);
    }
    // One physical block for each of the two capture textures and one for the capture depth
    // texture.
    EXPECT_EQ(sdk::sys::PhysicalBlocksInUse(), physical_blocks_ + 3);
    EXPECT_EQ(r.captureDepthTexture->format, 0x1A220197u);
    for (GfxVertexDeclaration* d : r.vertexDeclarations) EXPECT_NE(d, nullptr);
    // The gamma of the chosen entry is applied once at the end.
    EXPECT_EQ(gfx::control::GammaUpdates(r.mainDevice), 1u);

    // A scene and a capture left open hold references that teardown still gives back.
    r.BeginScene(1);
    r.SetPass(1);

    // Checked before the release, so that the null checks after it prove the pointers were cleared
    // and not merely never set.
    for (Sprite* s : r.barSprites) ASSERT_NE(s, nullptr);
    ASSERT_NE(r.fadeSprite, nullptr);
    ASSERT_NE(r.textRenderer, nullptr);
    r.ReleaseResources();
    EXPECT_EQ(r.initialised, 0u);
    EXPECT_EQ(r.mainDevice, nullptr);
    // The last declaration and the last capture texture stand for their arrays: a release loop
    // that stopped early would leave them set.
    EXPECT_TRUE(r.vertexDeclarations[8] == nullptr && r.captureTextures[1] == nullptr);
    for (Sprite* s : r.barSprites) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(r.fadeSprite, nullptr);
    EXPECT_EQ(r.textRenderer, nullptr);
    EXPECT_EQ(r.loaderDevice, nullptr);
    // A second teardown finds nothing to release twice.
    r.ReleaseResources();
  }
  EXPECT_EQ(sdk::sys::PhysicalBlocksInUse(), physical_blocks_);
  EXPECT_EQ(gfx::control::LiveDevices(), live_devices_);
  EXPECT_EQ(gfx::control::LiveResources(), live_resources_);
}

TEST_F(RendererInitTest, FailedInitLeavesOnlyWhatWasMadeForRelease) {
  struct Case {
    const char* name;
    void (*fail)();
  };
  const Case cases[] = {{"device", gfx::control::FailNextCreateDevice}, {"capabilities", gfx::control::FailNextCaps}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer r;
    // Armed once the renderer exists and just before Init, and only for the next such call, so
    // each case fails at its own step.
    c.fail();
    EXPECT_EQ(r.Init(), kRendererFail);
    // Both failures come before the textures, the depth surface and the loader device are made, so
    // those pointers must still be null.
    EXPECT_EQ(r.presentTexture, nullptr);
    EXPECT_EQ(r.deviceDepthSurface, nullptr);
    EXPECT_EQ(r.loaderDevice, nullptr);
    // A failed Init does not replace the release: the caller still has to call ReleaseResources to
    // give back what was made up to the failure.
    r.ReleaseResources();
    r.ReleaseResources();  // a second teardown finds nothing left
    EXPECT_EQ(gfx::control::LiveDevices(), live_devices_);
    EXPECT_EQ(gfx::control::LiveResources(), live_resources_);
  }
}

TEST_F(RendererInitTest, AVertexDeclarationThatCannotBeMadeEndsTheEffectsThere) {
  // Creation order: screen effect, declarations 1 and 2, auxiliary effect 1, declaration 3, auxiliary
  // effect 2, declaration 4, main effect, declarations 5 to 9, the two material effects.
  for (int failing = 1; failing <= kVertexDeclarationCount; ++failing) {
    SCOPED_TRACE(failing);
    Renderer r;
    gfx::control::FailVertexDeclaration(failing);
    EXPECT_EQ(r.Init(), kRendererFail);
    // Switches the failure off, so that it does not reach into later tests.
    gfx::control::FailVertexDeclaration(0);
    for (int i = 0; i < kVertexDeclarationCount; ++i) EXPECT_EQ(r.vertexDeclarations[i] != nullptr, i + 1 < failing);
    EXPECT_NE(r.screenEffect, nullptr);
    EXPECT_EQ(r.auxiliaryEffects[0] != nullptr, failing > 2);
    EXPECT_EQ(r.auxiliaryEffects[1] != nullptr, failing > 3);
    EXPECT_EQ(r.mainEffect != nullptr, failing > 4);
    // The material effects come after the last declaration, so they are missing whichever one
    // fails. The capture textures are not reached either.
    EXPECT_EQ(r.materialEffects[0], nullptr);
    EXPECT_EQ(r.captureTextures[0], nullptr);
    r.ReleaseResources();
    EXPECT_EQ(gfx::control::LiveDevices(), live_devices_);
    EXPECT_EQ(gfx::control::LiveResources(), live_resources_);
  }
}

// Starts from a renderer made by the shared helper, so these tests do not go through the
// configuration fault that Init reports without files.
class RendererPresentTest : public testing::Test {
 protected:
  void SetUp() override { render_test::MakeDeviceRenderer(r_); }
  void TearDown() override { r_.ReleaseResources(); }
  Renderer r_;
};

TEST_F(RendererPresentTest, TwoDimensionalFrameFollowsTheFrameProtocol) {
  GfxDevice* d = r_.mainDevice;
  // A recognisable index, to show below that the frame takes its screen pass from this field.
  r_.libraryScreenPassIndex = 4;
  r_.BeginScene(0);
  r_.SetPass(8);
  render_test::DrawTriangle(d);
  // Finishing the pass sets the pass kind back to 0. It has to come before EndScene, which closes
  // the scene that the pass was drawn in.
  r_.FinishCapturePass();
  r_.EndScene(-1);
  r_.Present();

  EXPECT_EQ(r_.passKind, 0u);
  EXPECT_EQ(r_.screenPassIndex, 4);
  // Present completes the frame, so the events are found in the last completed one and the current
  // frame is empty again.
  const auto frame = gfx::control::CompletedFrames(d).back();
  ASSERT_EQ(frame.size(), 3u);  // the draw, the resolve into the present texture, the present
  const auto& draw = frame[0].draw;
  EXPECT_EQ(frame[0].kind, gfx::control::EventKind::kDraw);
  // With BeginScene(0) the triangle is drawn straight to the frame surface, without tiling. The
  // states that follow are those SetPass(8) leaves: no depth test, and blending on.
  EXPECT_FALSE(draw.tiling);
  EXPECT_EQ(draw.render_targets[0], r_.frameSurface);
  EXPECT_EQ(draw.render_states[kGfxRsZEnable], 0u);
  EXPECT_EQ(draw.render_states[kGfxRsAlphaBlendEnable], 1u);
  EXPECT_EQ(draw.render_states[kGfxRsSrcBlend], 6u);
  EXPECT_EQ(frame[1].resolve.destination, r_.presentTexture);
  EXPECT_EQ(frame[2].kind, gfx::control::EventKind::kPresent);
  EXPECT_TRUE(gfx::control::CurrentFrame(d).empty());
}

TEST_F(RendererPresentTest, PresentResolvesSwapsAndRebuildsTheRampOnlyOnChange) {
  GfxDevice* d = r_.mainDevice;
  r_.config.gammaParams[0] = 0.5f;  // v = sqrt(u)
  r_.config.gammaParams[1] = 0.0f;
  r_.config.gammaParams[2] = 0.0f;
  // Making the renderer may already have set a ramp, so the updates are counted from here.
  const uint32_t updates = gfx::control::GammaUpdates(d);
  r_.Present();

  const auto frames = gfx::control::CompletedFrames(d);
  ASSERT_FALSE(frames.empty());
  const auto& frame = frames.back();
  // Only the last two events matter: the resolve into the present texture, then the present that
  // shows it. Earlier ones are allowed.
  ASSERT_GE(frame.size(), 2u);
  EXPECT_EQ(frame[frame.size() - 2].kind, gfx::control::EventKind::kResolve);
  EXPECT_EQ(frame[frame.size() - 2].resolve.destination, r_.presentTexture);
  EXPECT_EQ(frame[frame.size() - 2].resolve.flags, 0x100u);
  EXPECT_EQ(frame.back().kind, gfx::control::EventKind::kPresent);
  EXPECT_EQ(frame.back().present.front_buffer, r_.presentTexture);
  EXPECT_TRUE(frame.back().present.flushed);
  uint32_t vs = 0, ps = 0;
  Gfx_GetShaderGprAllocation(d, &vs, &ps);
  // The present leaves the shader registers split 32 to 96, which is 128 in all.
  EXPECT_EQ(vs, 32u);
  EXPECT_EQ(ps, 96u);

  const GfxGammaRamp ramp = gfx::control::GammaRamp(d);
  EXPECT_EQ(gfx::control::GammaUpdates(d), updates + 1);
  // The square root of 64 / 255 is about 0.501, so the entry is near 32832. The tolerance of 2
  // allows for float rounding and truncation.
  EXPECT_NEAR(ramp.red[64], std::sqrt(64.0 / 255.0) * 65535.0, 2.0);
  EXPECT_EQ(ramp.green[255], 65535);
  EXPECT_EQ(std::memcmp(ramp.red, ramp.blue, sizeof ramp.red), 0);
  // Present keeps a copy of the parameters it last applied and compares against it, which is why
  // the second Present below changes nothing.
  EXPECT_EQ(r_.appliedGamma[0], 0.5f);

  r_.Present();
  EXPECT_EQ(gfx::control::GammaUpdates(d), updates + 1);  // unchanged parameters leave the ramp

  // The saved options change only the first parameter; that alone rebuilds the ramp.
  r_.config.gammaParams[0] = 0.25f;
  r_.Present();
  EXPECT_EQ(r_.appliedGamma[0], 0.25f);
  GfxGammaRamp expected;
  ComputeGammaRamp(&expected, 0.25f, 0.0f, 0.0f);
  const GfxGammaRamp shown = gfx::control::GammaRamp(d);
  EXPECT_EQ(std::memcmp(&shown, &expected, sizeof shown), 0);
  EXPECT_EQ(gfx::control::GammaUpdates(d), updates + 2);
  // So does the second alone.
  r_.config.gammaParams[1] = 0.125f;
  r_.Present();
  ComputeGammaRamp(&expected, 0.25f, 0.125f, 0.0f);
  const GfxGammaRamp second = gfx::control::GammaRamp(d);
  EXPECT_EQ(std::memcmp(&second, &expected, sizeof second), 0);

  // A contrast that is not a number spoils every entry, which then truncates to 0.
  r_.config.gammaParams[2] = std::nanf("");
  r_.Present();
  // The four updates are the first ramp, the change to 0.25, the change to 0.125 and this one; the
  // Present with unchanged values added none.
  EXPECT_EQ(gfx::control::GammaUpdates(d), updates + 4);
  EXPECT_EQ(gfx::control::GammaRamp(d).red[200], 0);
  // Tested with isnan because a value that is not a number compares unequal even to itself.
  EXPECT_TRUE(std::isnan(r_.appliedGamma[2]));
}

}  // namespace
