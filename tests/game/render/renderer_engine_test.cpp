/*
 * These tests run the renderer inside a fully started engine, over an archive written to a
 * temporary game folder. Start writes the files, creates the application and lets Init build the
 * renderer; the test then drives renderer methods and reads back what reached the effects, the
 * device or the log. The effect handle table is the common thread: its numbers index names looked
 * up at creation, and later calls write through them. Tests that need a damaged archive, a missing
 * file or a failed start skip Start and repeat its steps themselves. TearDown destroys the
 * application before it compares device counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/effects/effect_library.h"
#include "game/render/renderer.h"
#include "game/render/renderer_gamma.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/log_control.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/particle_files.h"
#include "tests/support/renderer_files.h"

namespace {

using renderer_files::ConfigEntry;

// The engine started on a game folder with the renderer's files.
class RendererEngineTest : public data_test::GameFolderTest {
 protected:
  // Returns void because the ASSERT macros need it. The archive must be written before Init, which
  // reads it, and the renderer pointer is borrowed from the engine, so it is valid only while
  // application_ lives.
  void Start(const std::vector<ConfigEntry>& entries = {ConfigEntry{}}, bool effect_library = false) {
    archive_builder::ArchiveBuilder builder(7);
    renderer_files::AddRendererFiles(builder, entries, 6);
    if (effect_library) particle_files::AddEffectLibraryFiles(builder);
    ASSERT_TRUE(builder.Write(data_test::Root()));
    application_ = std::make_unique<Application>();
    ASSERT_TRUE(application_->Init());
    renderer_ = GetEngine()->renderer();
    ASSERT_NE(renderer_, nullptr);
  }
  void TearDown() override {
    // The application goes first, since it holds the devices that the count below expects to be
    // gone. The title state is shared by the tests in the process and is reset for the next one.
    application_.reset();
    quor::app::ResetTitleState();
    EXPECT_EQ(gfx::control::LiveDevices(), live_devices_);
    GameFolderTest::TearDown();
  }

  // Gives null when the effect file could not be loaded, though mainEffect itself must exist.
  GfxEffect* Main() const { return renderer_->mainEffect->Get(); }

  // Taken when the fixture is constructed, before a test starts anything, so TearDown checks a
  // difference and not an absolute count.
  const int live_devices_ = gfx::control::LiveDevices();
  std::unique_ptr<Application> application_;
  Renderer* renderer_ = nullptr;
};

TEST_F(RendererEngineTest, EngineStartsWithEffectsAndTheirHandleTable) {
  ConfigEntry entry;
  // Two different nonzero settings, both exact in binary, so that swapped or ignored parameters
  // would give another ramp below.
  entry.gamma[0] = 0.25f;
  entry.gamma[1] = 0.125f;
  Start({entry});
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  EXPECT_EQ(GetRenderer(), renderer_);
  EXPECT_EQ(renderer_->initialised, 1u);
  for (Effect* e : {renderer_->screenEffect, renderer_->auxiliaryEffects[0], renderer_->auxiliaryEffects[1],
                    renderer_->mainEffect, renderer_->materialEffects[0], renderer_->materialEffects[1]}) {
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->Get(), nullptr);
  }
  for (int i = 0; i < kEffectHandleCount; ++i) {
    const bool unused = i == 2 || i == 6 || (i >= 32 && i <= 35);
    // Comparing the two booleans checks both directions: a gap in the table must be 0 and every
    // other number must have resolved.
    EXPECT_EQ(renderer_->GetHandle(i) == 0, unused) << "handle " << i;
  }
  // Shared technique names resolve on their own effects.
  EXPECT_EQ(renderer_->GetHandle(61), renderer_->materialEffects[0]->GetTechniqueByName(guest_data::kTechniqueSkinned));
  EXPECT_NE(renderer_->captureHandles[0], 0u);
  EXPECT_EQ(renderer_->captureHandles[0], renderer_->GetHandle(42));
  EXPECT_NE(renderer_->captureHandles[1], 0u);

  // Values set at creation: object colour and opacity, and the screen adjust.
  float values[3] = {};
  ASSERT_EQ(Main()->GetFloatArray(renderer_->GetHandle(8), values, 3), kGfxOk);
  EXPECT_EQ(values[0], 1.0f);
  EXPECT_EQ(values[2], 1.0f);
  ASSERT_EQ(Main()->GetFloatArray(renderer_->GetHandle(21), values, 1), kGfxOk);
  EXPECT_EQ(values[0], 1.0f);
  // The values go to the effect at once, with no draw in between, and a negative one arrives
  // unclamped.
  renderer_->SetObjectParameters(0.5f, 2.0f, -1.0f);
  ASSERT_EQ(Main()->GetFloatArray(renderer_->GetHandle(8), values, 3), kGfxOk);
  EXPECT_EQ(values[0], 0.5f);
  EXPECT_EQ(values[1], 2.0f);
  EXPECT_EQ(values[2], -1.0f);
  ASSERT_EQ(renderer_->screenEffect->Get()->GetFloatArray(renderer_->GetHandle(48), values, 1), kGfxOk);
  EXPECT_EQ(values[0], 720.0f);

  // The chosen entry's gamma is on the display.
  GfxGammaRamp expected;
  // The third argument is 0 because the entry's third gamma value was left at its default. The
  // whole ramp is compared byte for byte.
  ComputeGammaRamp(&expected, 0.25f, 0.125f, 0.0f);
  const GfxGammaRamp shown = gfx::control::GammaRamp(renderer_->mainDevice);
  EXPECT_EQ(std::memcmp(&shown, &expected, sizeof shown), 0);
}

TEST_F(RendererEngineTest, EveryHandleIsItsNameLookedUpOnItsOwnEffect) {
  Start();
  Renderer& r = *renderer_;
  Effect* main = r.mainEffect;
  Effect* screen = r.screenEffect;
  Effect* m1 = r.materialEffects[0];
  Effect* m2 = r.materialEffects[1];
  // Which effect each handle number belongs to, written out by hand so that the test does not
  // depend on the renderer's own table. Null marks the numbers that stay unused.
  auto owner = [&](int i) -> Effect* {
    if (i == 2 || i == 6 || (i >= 32 && i <= 35)) return nullptr;
    if (i == 47 || i == 48 || i == 49 || i == 56 || i == 58 || i == 59) return screen;
    if (i == 57) return r.auxiliaryEffects[1];
    if (i == 61 || i == 65 || i == 67 || i == 70) return m1;
    if (i == 62 || i == 66 || i == 68 || i == 71) return m2;
    return main;
  };
  for (int i = 0; i < kEffectHandleCount; ++i) {
    SCOPED_TRACE(i);
    Effect* effect = owner(i);
    if (effect == nullptr) {
      EXPECT_EQ(r.GetHandle(i), 0u);
      continue;
    }
    const char* name = guest_data::kEffectHandleNames[i];
    // Numbers from 57 up are technique names and those below are parameter names. So 56 is looked
    // up as a parameter of the screen effect, but 57 as a technique of the second auxiliary
    // effect.
    const uint32_t expected = i >= 57 ? effect->GetTechniqueByName(name) : effect->GetParameterByName(0, name);
    // Without this check a name that fails to resolve in both places would pass as 0 equal to 0.
    EXPECT_NE(expected, 0u);
    EXPECT_EQ(r.GetHandle(i), expected);
  }
}

TEST_F(RendererEngineTest, ACaptureBeforeTheWorldNamesItsConversionsDrawsNoScreenPass) {
  Start({ConfigEntry{}}, true);  // a library whose sets a conversion index could name
  Renderer& r = *renderer_;
  ASSERT_NE(r.effectLibrary, nullptr);
  ASSERT_GT(r.effectLibrary->setCount, 0);
  EXPECT_EQ(r.captureLibraryIndices[0], -1);  // neither conversion is chosen yet
  EXPECT_EQ(r.captureLibraryIndices[1], -1);
  for (uint32_t kind : {1u, 3u}) {
    SCOPED_TRACE(kind);
    // A capture is a pair of passes, 1 then 2 or 3 then 4, and FinishCapturePass closes the
    // second.
    r.SetPass(kind);
    r.SetPass(kind + 1);
    // Events recorded so far are skipped below, so only what FinishCapturePass adds is judged: two
    // resolves and no draw.
    const size_t before = gfx::control::CurrentFrame(r.mainDevice).size();
    r.FinishCapturePass();
    const auto frame = gfx::control::CurrentFrame(r.mainDevice);
    int resolves = 0;
    for (size_t i = before; i < frame.size(); ++i) {
      EXPECT_NE(frame[i].kind, gfx::control::EventKind::kDraw);
      if (frame[i].kind == gfx::control::EventKind::kResolve) ++resolves;
    }
    EXPECT_EQ(resolves, 2);
  }
}

TEST_F(RendererEngineTest, IncludesAreServedFromTheArchivesWithATrailingZero) {
  Start();
  EffectInclude include;
  const void* data = nullptr;
  uint32_t bytes = 0;
  // The reported size leaves out the added zero, so the byte just past it can be read. The data
  // must be compared before Close, which ends its use.
  ASSERT_EQ(include.Open(0, "renderer_common.fxh", nullptr, &data, &bytes), kGfxOk);
  // Relies on renderer_common.fxh being the first entry of the effect file list.
  const std::string text = renderer_files::EffectFiles()[0].second;
  ASSERT_EQ(bytes, text.size());
  EXPECT_EQ(std::memcmp(data, text.data(), bytes), 0);
  EXPECT_EQ(static_cast<const char*>(data)[bytes], '\0');
  include.Close(data);

  // data and bytes still hold the results of the first Open here, so the checks show that a failed
  // Open clears both.
  EXPECT_NE(include.Open(0, "missing.fxh", nullptr, &data, &bytes), kGfxOk);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(bytes, 0u);
}

TEST_F(RendererEngineTest, MaterialParametersFollowTheFlags) {
  Start();
  Renderer& r = *renderer_;
  auto integer = [&](int handle) {
    // Starts at a value that no case expects, so a read that stores nothing cannot pass for a 0 or
    // a 1.
    int32_t v = -1;
    EXPECT_EQ(Main()->GetInt(r.GetHandle(handle), &v), kGfxOk);
    return v;
  };
  auto number = [&](int handle) {
    float v = -1;
    EXPECT_EQ(Main()->GetFloatArray(r.GetHandle(handle), &v, 1), kGfxOk);
    return v;
  };
  // The low bits count only together with 0x40: 0x07 lacks it and gives 0. With it, 0x43 gives 3,
  // while 0x47 and 0x44 both give 4, so bit 0x4 wins over the two below it.
  const std::pair<uint32_t, int32_t> modes[] = {{0x47, 4}, {0x43, 3}, {0x07, 0}, {0x44, 4}};
  for (const auto& [flags, mode] : modes) {
    r.SetMaterialParameters(flags, 1);
    EXPECT_EQ(integer(51), mode) << std::hex << flags;
  }

  // Each boolean and the flags that turn it on.
  struct Booleans {
    uint32_t flags;
    int on[2];  // handles set; 0 ends the list
  } booleans[] = {{0x0, {}},         {0x10, {55}},    {0x200, {28}},   {0x2000, {31}},
                  {0x4000, {53}},    {0x8000, {}},    {0xC000, {53, 52}}, {0x10000, {54}}};
  // All six handles are read for each row, so a boolean left on by the row before shows up: 0x10
  // turns 55 on, and the 0x200 row must find it off again. 0x8000 does nothing alone, but with
  // 0x4000 it adds 52 to 53.
  for (const Booleans& b : booleans) {
    r.SetMaterialParameters(b.flags, 0);
    for (int h : {28, 31, 52, 53, 54, 55}) {
      const bool on = h == b.on[0] || h == b.on[1];
      EXPECT_EQ(integer(h), on ? 1 : 0) << std::hex << b.flags << std::dec << " handle " << h;
    }
  }
  // With this switch at 0 the flag 0x10 no longer turns handle 55 on. It is put back because the
  // later checks use the same renderer.
  r.materialFlagEnable = 0;
  r.SetMaterialParameters(0x10, 0);
  EXPECT_EQ(integer(55), 0);
  r.materialFlagEnable = 1;

  // 0xC010 is 0x8000, 0x4000 and 0x10 together, so 52, 53 and 55 must be on and the light count
  // must reach handle 50. That gives the override below something to clear.
  r.materialLightCount = 3;
  r.SetMaterialParameters(0xC010, 0);
  EXPECT_EQ(integer(50), 3);
  EXPECT_EQ(integer(52), 1);
  EXPECT_EQ(integer(53), 1);
  EXPECT_EQ(integer(55), 1);
  // The override forces the light count and these booleans to 0 whatever the flags say, but the
  // mode still follows them: 0x40 with 0x2 gives 2.
  r.materialOverride = 1;
  r.SetMaterialParameters(0xC050 | 0x2, 0);
  for (int h : {50, 52, 53, 54, 55}) EXPECT_EQ(integer(h), 0) << h;
  EXPECT_EQ(integer(51), 2);
  r.materialOverride = 0;

  // The material float blends toward the world's value by the blend weight.
  const float vector[4] = {1, 2, 3, 4};
  // 0.25 is the world's value. Only the two ends of the blend are checked: weight 1 gives 0.25 and
  // weight 0 gives 1.
  r.SetEffectVector(vector, 0.25f);
  r.SetMaterialBlendWeight(1.0f)->SetMaterialParameters(0x1000, 0);
  EXPECT_EQ(number(29), 0.25f);
  r.SetMaterialBlendWeight(0.0f)->SetMaterialParameters(0x1000, 0);
  EXPECT_EQ(number(29), 1.0f);
  EXPECT_EQ(Gfx_GetDestBlend(r.mainDevice), 7u);
  // The destination blend was 7 after the 0x1000 material, so the 1 read next comes from this
  // call.
  r.SetMaterialParameters(0x80, 0);
  EXPECT_EQ(Gfx_GetDestBlend(r.mainDevice), 1u);
  EXPECT_EQ(r.effectVectorSet, 1u);
}

TEST_F(RendererEngineTest, TechniqueAndWorldMatricesReachTheEffects) {
  Start();
  Renderer& r = *renderer_;
  // The flagged material of the second shadow passes draws with the depth-cast technique of the effect
  // that draws it, whichever effect that is.
  struct Flagged {
    // Flag 0x8 moves a material from the main effect to the first material effect, and 0x20000 on
    // top of it selects the second. 0x1000 is the flag under test in all three rows.
    uint32_t kind, flags;
    Effect* effect;
  } flagged[] = {{2, 0x1000, r.mainEffect},
                 {4, 0x8 | 0x1000, r.materialEffects[0]},
                 {2, 0x20008 | 0x1000, r.materialEffects[1]}};
  // Capturing spans the whole loop, so a message from any of the rows is caught.
  quor::log::control::BeginCapture();
  for (const Flagged& c : flagged) {
    SCOPED_TRACE(c.flags);
    GfxEffect* effect = c.effect->Get();
    // Sets a different technique first, so that one left from earlier cannot satisfy the check
    // after ApplyMaterial.
    ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName(guest_data::kTechniqueDepthOnly)), kGfxOk);
    // SetPass has to come before ApplyMaterial, which picks the technique by the current pass
    // kind.
    r.SetPass(c.kind);
    r.ApplyMaterial(c.flags);
    EXPECT_EQ(r.currentEffect, c.effect);
    EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechniqueByName(guest_data::kTechniqueDepthCast));
    EXPECT_EQ(Gfx_GetVertexDeclaration(r.mainDevice), r.vertexDeclarations[1]);
    r.FinishCapturePass();
  }
  EXPECT_FALSE(quor::log::control::Captured("another effect"));
  quor::log::control::EndCapture();

  // Each kind's technique, on the main effect and on each material effect.
  struct Chosen {
    uint32_t kind;
    int main, first, second;  // handle numbers
  } chosen[] = {{1, 63, 65, 66}, {3, 63, 65, 66}, {2, 64, 67, 68}, {4, 64, 67, 68}, {5, 69, 70, 71},
                {0, 60, 61, 62}, {6, 60, 61, 62}, {7, 60, 61, 62}, {8, 60, 61, 62}, {9, 60, 61, 62}};
  // A probe shader, bound again before each material, because a depth-only pass clears it and the
  // next check would otherwise start from null.
  GfxPixelShader* shader = Gfx_CreatePixelShader("probe");
  for (const Chosen& c : chosen) {
    const std::pair<uint32_t, int> materials[] = {{0, c.main}, {0x8, c.first}, {0x20008, c.second}};
    for (const auto& [flags, handle] : materials) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flags " << std::hex << flags);
      Gfx_SetPixelShader(r.mainDevice, shader);
      // Set directly, without SetPass, so that ApplyMaterial is tested alone and no capture has to
      // be finished for each kind.
      r.passKind = c.kind;
      r.ApplyMaterial(flags);
      ASSERT_NE(r.currentEffect, nullptr);
      EXPECT_EQ(r.currentEffect, flags == 0 ? r.mainEffect : r.materialEffects[flags == 0x8 ? 0 : 1]);
      EXPECT_EQ(r.currentEffect->Get()->GetCurrentTechnique(), r.GetHandle(handle));
      // Depth-only drawing runs without a pixel shader; the other kinds leave the shader alone.
      EXPECT_EQ(Gfx_GetPixelShader(r.mainDevice), c.kind == 5 ? nullptr : shader);
    }
  }
  // The device lets go of the probe before its reference is released, and the pass kind goes back
  // to 0 before SetPass is used again.
  Gfx_SetPixelShader(r.mainDevice, nullptr);
  Gfx_Resource_Release(shader);
  r.passKind = 0;

  // A depth capture pass hands its three parameters to the main effect.
  r.depthCaptureParams[0] = 0.5f;
  r.depthCaptureParams[1] = 2.0f;
  r.depthCaptureParams[2] = -3.0f;
  for (uint32_t kind : {1u, 3u}) {
    SCOPED_TRACE(kind);
    // Overwrites the three parameters before each kind. Otherwise kind 3 could pass on values that
    // kind 1 had left behind.
    for (int h : {44, 45, 46}) ASSERT_EQ(Main()->SetFloat(r.GetHandle(h), 9.0f), kGfxOk);
    r.SetPass(kind);
    for (int i = 0; i < 3; ++i) {
      float v = 0;
      ASSERT_EQ(Main()->GetFloatArray(r.GetHandle(44 + i), &v, 1), kGfxOk);
      EXPECT_EQ(v, r.depthCaptureParams[i]) << "handle " << 44 + i;
    }
    r.SetPass(kind + 1);
    r.FinishCapturePass();
  }

  GfxMatrix world;
  // A scale of 2 tells the matrix from its inverse: handle 19 must show 2 and handle 20 must show
  // 0.5.
  GfxUtil_MatrixScaling(&world, 2.0f, 2.0f, 2.0f);
  r.SetWorldMatrix(&world);
  float m[16];
  ASSERT_EQ(Main()->GetFloatArray(r.GetHandle(19), m, 16), kGfxOk);
  EXPECT_EQ(m[0], 2.0f);
  ASSERT_EQ(Main()->GetFloatArray(r.GetHandle(20), m, 16), kGfxOk);
  EXPECT_EQ(m[0], 0.5f);
  // World x view x projection with the remapped identity projection: z becomes w - z.
  GfxMatrix identity;
  GfxUtil_MatrixIdentity(&identity);
  r.SetViewMatrix(&identity);
  r.SetProjectionMatrix(&identity);
  // The world scale gives 2z and the remap then gives w - 2z, so with w = 1 the z factor is -2 and
  // the constant is 1.
  ASSERT_EQ(Main()->GetFloatArray(r.GetHandle(26), m, 16), kGfxOk);
  EXPECT_EQ(m[10], -2.0f);
  EXPECT_EQ(m[14], 1.0f);
  // View x projection alone, without the world's scale.
  ASSERT_EQ(Main()->GetFloatArray(r.GetHandle(27), m, 16), kGfxOk);
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(m[10], -1.0f);
  EXPECT_EQ(m[14], 1.0f);

  // Clip planes: two of mode 1, none of mode 3; more than the device's six are not added.
  r.AddClipPlane(5.0f, 1);
  r.AddClipPlane(6.0f, 1);
  r.AddClipPlane(7.0f, 3);
  EXPECT_EQ(r.clipPlaneCount, 2u);
  EXPECT_EQ(r.clipPlaneMask, 3u);
  // Adding planes fills only the renderer's own list and mask; this call hands them to the device.
  r.SetClipPlanes();
  EXPECT_EQ(Gfx_GetClipPlaneEnable(r.mainDevice), 3u);
  // Two planes are already held, so the first four of these eight fill the six places and the rest
  // are dropped. The mask has one bit for each plane held: 3 for two, 0x3F for six.
  for (int i = 0; i < 8; ++i) r.AddClipPlane(1.0f, 2);
  EXPECT_EQ(r.clipPlaneCount, kGfxClipPlaneCount);
  EXPECT_EQ(r.clipPlaneMask, 0x3Fu);
  r.ClearClipPlanes();
  EXPECT_EQ(Gfx_GetClipPlaneEnable(r.mainDevice), 0u);
  EXPECT_EQ(r.clipPlaneCount, 0u);

  // The packed colour has alpha in its top byte, then red, green and blue, while the effect takes
  // red first and alpha last. 0x80 is 128, hence 128 / 255.
  r.SetTextColour(0x80FF0000);
  float colour[4];
  ASSERT_EQ(r.screenEffect->Get()->GetFloatArray(r.GetHandle(56), colour, 4), kGfxOk);
  EXPECT_FLOAT_EQ(colour[0], 1.0f);
  EXPECT_EQ(colour[1], 0.0f);
  EXPECT_FLOAT_EQ(colour[3], 128.0f / 255.0f);
}

TEST_F(RendererEngineTest, MissingEffectFilesAreLoggedAndDrawingGoesOnWithoutThem) {
  archive_builder::ArchiveBuilder builder(7);
  // Only the configuration goes into the archive, so each effect file is missing but the renderer
  // can still choose its entry.
  builder.Add(guest_data::kRendererConfigFileName, renderer_files::ConfigBytes({ConfigEntry{}}),
              archive_builder::kStored, 6);
  ASSERT_TRUE(builder.Write(data_test::Root()));
  quor::log::control::BeginCapture();
  application_ = std::make_unique<Application>();
  ASSERT_TRUE(application_->Init());
  quor::log::control::EndCapture();
  renderer_ = GetEngine()->renderer();
  ASSERT_NE(renderer_, nullptr);
  EXPECT_TRUE(quor::log::control::Captured(std::string("\"") + guest_data::kMainEffectFileName + "\""));
  // The wrapper object exists even without its file; it just holds no effect, and handles looked
  // up on it are 0.
  ASSERT_NE(renderer_->mainEffect, nullptr);
  EXPECT_EQ(renderer_->mainEffect->Get(), nullptr);
  EXPECT_EQ(renderer_->GetHandle(19), 0u);

  Renderer& r = *renderer_;
  GfxMatrix m;
  GfxUtil_MatrixIdentity(&m);
  r.SetWorldMatrix(&m);
  r.SetProjectionMatrix(&m);
  r.SetPass(6);
  // 0x1008 combines the material effect flag with the flagged material, so this path also meets an
  // effect that did not load.
  r.ApplyMaterial(0x1008);
  r.SetPass(1);
  r.SetPass(2);
  r.FinishCapturePass();
  r.SetTextColour(0xFFFFFFFF);
  r.SetScreenAdjust(1, 2, 3);
  r.Present();
  // Wrong use of the device would be recorded as an error, so an empty list shows that the calls
  // above did not pass it anything it rejects.
  EXPECT_TRUE(gfx::control::Errors(r.mainDevice).empty());
}

TEST_F(RendererEngineTest, ConfigurationCountBeyondTheFileIsAFaultNamingTheFile) {
  // A configuration that claims three entries and holds one.
  archive_builder::Bytes config = renderer_files::ConfigBytes({ConfigEntry{}});
  config[0] = 3;
  archive_builder::ArchiveBuilder broken(7);
  broken.Add(guest_data::kRendererConfigFileName, config, archive_builder::kStored, 6);
  // The effect and screen files are added whole, which leaves the configuration as the only
  // damaged file.
  for (const auto& [name, text] : renderer_files::EffectFiles()) broken.Add(name, text, archive_builder::kStored, 6);
  renderer_files::AddScreenFiles(broken, 6);
  ASSERT_TRUE(broken.Write(data_test::Root()));
  application_ = std::make_unique<Application>();
  ASSERT_TRUE(application_->Init());  // the test's quit returns
  ExpectFault(guest_data::kRendererConfigFileName, "entry count");
  renderer_ = GetEngine()->renderer();
  ASSERT_NE(renderer_, nullptr);
  // After the fault the renderer carries on with a 1280 wide entry.
  EXPECT_EQ(renderer_->config.width, 1280u);
}

TEST_F(RendererEngineTest, TheKernelsVideoModeChoosesTheEntryAndTheDeviceFlag) {
  struct Case {
    XVideoMode mode;
    uint32_t entry_width;  // of the entry chosen
    uint32_t device_flag;
  };
  // The file: a 640 x 480 narrow entry and the 1280 x 720 progressive widescreen HD entry.
  ConfigEntry narrow;
  narrow.width = 640;
  narrow.height = 480;
  narrow.widescreen = 0;
  narrow.hi_def = 0;
  const Case cases[] = {
      {{1280, 720, 0, 1, 1, 60.0f, 1, {}}, 1280, 0},
      {{640, 480, 0, 0, 0, 60.0f, 1, {}}, 640, 1},
      // A narrow HD display has no entry: the widescreen fallback is used, but the device flag follows
      // the display.
      {{1280, 720, 0, 0, 1, 60.0f, 1, {}}, 1280, 1},
  };
  for (const Case& c : cases) {
    // The sums 1281, 640 and 1280 differ, so the trace tells the three cases apart.
    SCOPED_TRACE(c.mode.display_width + c.mode.widescreen);
    // The mode must be set before Start, because the entry and the device flag are chosen while
    // the renderer is created.
    quor::kernel::SetVideoMode(c.mode);
    Start({narrow, ConfigEntry{}});
    EXPECT_EQ(renderer_->config.width, c.entry_width);
    EXPECT_EQ(gfx::control::Parameters(renderer_->mainDevice).flags, c.device_flag);
    // Each case needs a fresh engine, so the old one is destroyed and the title state cleared
    // inside the loop. TearDown then finds no application left.
    application_.reset();
    quor::app::ResetTitleState();
  }
  // The video mode outlives the engine, so it is put back for the tests that follow.
  quor::kernel::ResetVideoMode();
}

TEST_F(RendererEngineTest, RelaunchLetsGoOfTheDevicesThisThreadOwns) {
  Start();
  const uint32_t self = Gfx_CurrentThreadId();
  ASSERT_EQ(Gfx_QueryThreadOwnership(renderer_->mainDevice), self);
  ASSERT_EQ(Gfx_QueryThreadOwnership(renderer_->GetLoaderDevice()), self);
  // Under test the launch leaves by this exception instead of ending the process, so the devices
  // can still be examined afterwards. An owner of 0 means that no thread holds the device.
  EXPECT_THROW(Engine::Relaunch(), quor::kernel::TitleExitUnwind);
  EXPECT_TRUE(quor::app::TitleExitRequested());
  EXPECT_EQ(Gfx_QueryThreadOwnership(renderer_->mainDevice), 0u);
  EXPECT_EQ(Gfx_QueryThreadOwnership(renderer_->GetLoaderDevice()), 0u);
  // The teardown that follows the launch takes the devices back before it releases them.
  quor::log::control::BeginCapture();
  application_.reset();
  quor::log::control::EndCapture();
  EXPECT_FALSE(quor::log::control::Captured("no owner"));
}

TEST_F(RendererEngineTest, FailedRendererStartEndsTheTitleWithNothingLeft) {
  archive_builder::ArchiveBuilder builder(7);
  renderer_files::AddRendererFiles(builder, {ConfigEntry{}}, 6);
  ASSERT_TRUE(builder.Write(data_test::Root()));
  // Counted before the application exists, so anything the failed start leaves behind shows as a
  // difference.
  const int live_resources = gfx::control::LiveResources();
  application_ = std::make_unique<Application>();
  // Makes the next capability query fail. It is armed just before Init so that the renderer's own
  // query meets it.
  gfx::control::FailNextCaps();
  EXPECT_THROW(application_->Init(), quor::kernel::TitleExitUnwind);
  // The application is still alive here, so the counts below show that the failed start cleaned up
  // after itself and did not leave that to the teardown.
  ASSERT_NE(GetEngine(), nullptr);
  EXPECT_EQ(GetEngine()->renderer(), nullptr);
  EXPECT_EQ(gfx::control::LiveDevices(), live_devices_);
  EXPECT_EQ(gfx::control::LiveResources(), live_resources);
}

}  // namespace
