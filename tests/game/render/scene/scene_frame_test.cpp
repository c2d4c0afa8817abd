// One frame of a scene with an animated model, a static model, fake opaque and translucent drawables and
// a reflective level mesh, read back from the device's frame log.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/effects/effect_library.h"
#include "game/render/level/level_mesh.h"
#include "game/render/model/animated_model.h"
#include "game/render/model/character_model.h"
#include "game/render/model/static_model.h"
#include "game/render/scene/scene_renderer.h"
#include "game/render/sprite.h"
#include "game/render/view_camera.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/render/device_renderer.h"
#include "tests/game/render/level/level_mesh_fixture.h"
#include "tests/game/render/model/walker_engine.h"
#include "tests/game/render/scene/scene_fakes.h"
#include "tests/support/particle_files.h"
#include "tests/support/scene_files.h"

namespace {

using gfx::control::Event;
using gfx::control::EventKind;
using render_test::DrawCall;
using render_test::FakeDrawable;

// Keeps log order and repeats, so comparing the result with a whole list checks which passes drew
// the named fake, in what order and how often. A fake drawn once in the reflection and once in the
// opaque pass gives exactly those two entries. An unknown name gives an empty list.
std::vector<uint32_t> Passes(const std::vector<DrawCall>& log, const std::string& name) {
  std::vector<uint32_t> passes;
  for (const DrawCall& c : log)
    if (c.name == name) passes.push_back(c.pass);
  return passes;
}

// Each test gets a running engine with the walker model, a scene holding four drawables, and a
// level mesh that is not yet in the scene. Tests adjust the mesh first, then call AddMesh, then
// RenderFrame, and search the returned events. The mesh belongs to the fixture until AddMesh and
// to the scene afterwards.
class SceneFrameTest : public render_test::WalkerEngineTest {
 protected:
  // A failed assertion in here returns early and leaves mesh_ null. TearDown copes with that,
  // because deleting a null pointer does nothing.
  void SetUp() override {
    StartWalker([](archive_builder::ArchiveBuilder& b) {
      scene_files::AddSceneFiles(b, 7);
      const int32_t colour[4] = {255, 255, 255, 255};
      // A second settings file, which the trail test expects Load to refuse. It is added here
      // because the archive's contents are fixed before the engine starts.
      b.Add("long.trail", scene_files::TrailSettingsBytes(27, colour, 1 << 16), archive_builder::kStored, 7);
    });
    device_ = renderer_->mainDevice;
    scene_ = std::make_unique<SceneRenderer>(renderer_);
    scene_->SetRegionTable(&regions_);
    // The scene gets the bare pointer. The fixture keeps no copy and never deletes it.
    scene_->viewCamera = new ViewCamera;
    scene_->viewCamera->Init();
    auto* animated = new AnimatedModel;
    ASSERT_TRUE(animated->SetModel(Id(model_files::kWalkerModelName), renderer_));
    scene_->AddDrawable(animated);
    auto* still = new StaticModel;
    ASSERT_TRUE(still->SetModel(Id("sample.mdl"), renderer_));
    scene_->AddDrawable(still);
    // The fakes append each of their draws to log_ through this pointer, so log_ has to outlive
    // the scene that holds them.
    scene_->AddDrawable(new FakeDrawable(&log_, "opaque"));
    scene_->AddDrawable(new FakeDrawable(&log_, "translucent", false, false, true));
    // A flat square of 1000 by 1000 units at height -50. It stays out of the scene so that a test
    // can still change fields such as meshOpacity before registering it.
    mesh_ = render_test::MakeLevelMesh(*renderer_, render_test::Horizontal(-500, 500, -500, 500, -50), 128);
  }
  // The scene goes first: it deletes its drawables and any registered mesh while the renderer and
  // device still exist. The base class shuts those down last.
  void TearDown() override {
    scene_.reset();
    // Once added, the mesh has been deleted with the scene, so deleting it here as well would be a
    // second delete.
    if (!added_) delete mesh_;
    WalkerEngineTest::TearDown();
  }
  // Call this at most once per mesh. The flag is set before the hand-over, so from here on
  // TearDown leaves the mesh to the scene. The region number decides whether the mesh reflects
  // while a given region is current.
  void AddMesh(int32_t region) {
    added_ = true;
    scene_->AddLevelMesh(mesh_, region);
    scene_->PrepareLevelMeshes(renderer_);
  }
  // The events of one Render.
  std::vector<Event> RenderFrame() {
    // The device log covers the whole current frame and keeps growing across calls, so the earlier
    // events are cut off. With 40 events before and 95 after, the result is the last 55, and
    // indices into it start at 0.
    const size_t before = gfx::control::CurrentFrame(device_).size();
    scene_->Render(renderer_);
    std::vector<Event> all = gfx::control::CurrentFrame(device_);
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }
  // Returns events.size() when nothing matches, and also when `from` is already the size. A chain
  // of searches, each starting at the previous result, therefore carries a miss through to its
  // end, and checking the last index covers the whole chain.
  static size_t Find(const std::vector<Event>& events, size_t from, const std::function<bool(const Event&)>& match) {
    for (size_t i = from; i < events.size(); ++i)
      if (match(events[i])) return i;
    return events.size();
  }
  // Compares the flags for equality and not as a mask, so Clear(0x10) does not match a clear with
  // 0x1F. The tests tell the different clears of a frame apart this way.
  static std::function<bool(const Event&)> Clear(uint32_t flags) {
    return [flags](const Event& e) { return e.kind == EventKind::kClear && e.clear.flags == flags; };
  }
  static std::function<bool(const Event&)> Kind(EventKind kind) {
    return [kind](const Event& e) { return e.kind == kind; };
  }
  // Needs the destination and the flags to match both, since the same texture may be resolved with
  // other flags. The texture pointer is captured by value when the matcher is made, so build the
  // matcher after any change of mesh.
  std::function<bool(const Event&)> ResolveInto(GfxTexture* texture, uint32_t flags) {
    return [texture, flags](const Event& e) {
      return e.kind == EventKind::kResolve && e.resolve.destination == texture && e.resolve.flags == flags;
    };
  }

  GfxDevice* device_ = nullptr;
  std::unique_ptr<SceneRenderer> scene_;
  // The scene holds a pointer to this table. Tests steer it through `current` and `special`. It is
  // declared after scene_ and so would be destroyed before it, which is one reason TearDown resets
  // the scene explicitly.
  render_test::FakeRegionTable regions_;
  LevelMesh* mesh_ = nullptr;
  // True once the scene owns mesh_.
  bool added_ = false;
  std::vector<DrawCall> log_;
};

// Reads one frame as a chain of landmarks: reflection clear, resolve, main clear, tiling begin,
// tiling end. It then inspects the draws between those landmarks, so a draw in the wrong phase
// fails even if its own states are right.
TEST_F(SceneFrameTest, PassesRunInOrderWithTheirStates) {
  AddMesh(0);
  // Each of these getters hands out a reference. The two taken here and the two taken after the
  // frame are all released at the end of the test, even if they name the same surface.
  GfxSurface* target_before = Gfx_GetRenderTarget(device_, 0);
  GfxSurface* depth_before = Gfx_GetDepthStencilSurface(device_);
  const std::vector<Event> events = RenderFrame();

  // Reflection: cleared, drawn into the mesh's surface, resolved into its texture; then the tiled view.
  const size_t reflect = Find(events, 0, Clear(0x1F));
  const size_t resolved = Find(events, reflect, ResolveInto(mesh_->targetTexture, 0x300));
  const size_t main_clear = Find(events, resolved, Clear(0x3F));
  const size_t tiling = Find(events, main_clear, Kind(EventKind::kBeginTiling));
  const size_t tiled_end = Find(events, tiling, Kind(EventKind::kEndTiling));
  // This one check proves that all five landmarks were found and in this order, because each
  // search began where the previous one ended.
  ASSERT_LT(tiled_end, events.size());
  EXPECT_EQ(Find(events, 0, Clear(0x10)), events.size());  // the capture textures are only bound
  EXPECT_EQ(events[main_clear].clear.argb, 0xFF000000u);
  EXPECT_EQ(events[main_clear].clear.stencil, guest_data::kSceneStencilClear);
  // Every draw between the reflection's clear and its resolve has to go to the mesh's own colour
  // and depth surfaces. One that went to the main target would show up here.
  int reflected = 0;
  for (size_t i = reflect; i < resolved; ++i) {
    if (events[i].kind != EventKind::kDraw) continue;
    ++reflected;
    EXPECT_EQ(events[i].draw.render_targets[0], mesh_->colourSurface);
    EXPECT_EQ(events[i].draw.depth_stencil, mesh_->depthSurface);
  }
  EXPECT_GE(reflected, 4);  // both models, both fakes, the mesh
  // In the tiled view the mesh is recognised by sampling its own reflection texture in slot 0 with
  // an indexed draw. The tiling flag on that draw shows it was recorded inside the tiled section.
  bool mesh_drawn = false;
  for (size_t i = tiling; i < tiled_end; ++i)
    if (events[i].kind == EventKind::kDraw && events[i].draw.indexed &&
        events[i].draw.textures[0] == mesh_->targetTexture) {
      mesh_drawn = true;
      EXPECT_TRUE(events[i].draw.tiling);
    }
  EXPECT_TRUE(mesh_drawn);
  // The reflection comes first in both lists because it is rendered before the main view. The two
  // fakes then part ways, one into the opaque pass and the other into the blended pass.
  EXPECT_EQ(Passes(log_, "opaque"), (std::vector<uint32_t>{kPassReflection, kPassOpaque}));
  EXPECT_EQ(Passes(log_, "translucent"), (std::vector<uint32_t>{kPassReflection, kPassBlended}));
  // Reflections draw with the material override on, the main view without it.
  for (const DrawCall& c : log_) EXPECT_EQ(c.materialOverride, c.pass == kPassReflection ? 1 : 0) << c.name;
  // The blended pass's states reach the translucent drawable's draw.
  const gfx::control::DrawRecord* last_fake = nullptr;
  // Keeps overwriting the pointer so that the last draw with user vertices wins. The blended pass
  // follows the opaque one, so that last draw is the translucent fake's.
  for (size_t i = tiling; i < tiled_end; ++i)
    if (events[i].kind == EventKind::kDraw && events[i].draw.user_vertices) last_fake = &events[i].draw;
  ASSERT_NE(last_fake, nullptr);
  EXPECT_EQ(last_fake->render_states[kGfxRsAlphaBlendEnable], 1u);
  EXPECT_EQ(last_fake->render_states[kGfxRsSrcBlend], 1u);
  EXPECT_EQ(last_fake->render_states[kGfxRsDestBlend], 7u);
  // The override was 1 during the reflection, so a zero here shows that it was switched off again
  // and does not leak into the next frame.
  EXPECT_EQ(renderer_->materialOverride, 0);

  // The reflection gave back the targets it borrowed, and holds no reference.
  GfxSurface* target_after = Gfx_GetRenderTarget(device_, 0);
  GfxSurface* depth_after = Gfx_GetDepthStencilSurface(device_);
  EXPECT_EQ(target_after, target_before);
  EXPECT_EQ(depth_after, depth_before);
  // The mesh parks the borrowed targets in these two fields while it renders. Null afterwards
  // means that it let go of them.
  EXPECT_EQ(mesh_->savedRenderTarget, nullptr);
  EXPECT_EQ(mesh_->savedDepthSurface, nullptr);
  // Four getter calls, so four releases. A null surface is skipped, since there may be none bound.
  for (GfxSurface* s : {target_before, depth_before, target_after, depth_after})
    if (s != nullptr) Gfx_Resource_Release(s);
}

TEST_F(SceneFrameTest, ATranslucentMeshBlendsInTheBlendedPassAndRestoresTheBlendState) {
  // Set before the mesh is registered and the frame rendered. An opacity below 1 is what moves the
  // mesh's draw to blending.
  mesh_->meshOpacity = 0.5f;
  AddMesh(0);
  const std::vector<Event> events = RenderFrame();
  const size_t tiling = Find(events, 0, Kind(EventKind::kBeginTiling));
  const size_t tiled_end = Find(events, tiling, Kind(EventKind::kEndTiling));
  const gfx::control::DrawRecord* mesh_draw = nullptr;
  // Here the mesh is found by its vertex declaration. The last match is kept, so the states
  // checked below are those of its final draw in the tiled view.
  for (size_t i = tiling; i < tiled_end; ++i)
    if (events[i].kind == EventKind::kDraw && events[i].draw.declaration == mesh_->vertexDeclaration)
      mesh_draw = &events[i].draw;
  ASSERT_NE(mesh_draw, nullptr);
  EXPECT_EQ(mesh_draw->render_states[kGfxRsAlphaBlendEnable], 1u);
  EXPECT_EQ(mesh_draw->render_states[kGfxRsSrcBlend], 6u);
  EXPECT_EQ(mesh_draw->render_states[kGfxRsDestBlend], 7u);
  // Its three samplers filter linearly and clamp.
  for (int s = 0; s < 3; ++s) {
    const auto& states = mesh_draw->sampler_states[s];
    EXPECT_EQ(states[kGfxSsMinFilter], 1u) << s;
    EXPECT_EQ(states[kGfxSsMagFilter], 1u) << s;
    EXPECT_EQ(states[kGfxSsMipFilter], 1u) << s;
    EXPECT_EQ(states[kGfxSsAddressU], 2u) << s;
    EXPECT_EQ(states[kGfxSsAddressV], 2u) << s;
  }
  // On its own it turns blending on for its draw only, and puts back what it found.
  renderer_->SetPass(kPassReflection);
  // Runs with blending found off and found on, so that neither "always turn off" nor "always leave
  // on" can pass. The factors 2 and 4 differ from the mesh's own 6 and 7, so a missing restore
  // shows.
  for (uint32_t enable : {0u, 1u}) {
    Gfx_SetAlphaBlendEnable(device_, enable);
    Gfx_SetSrcBlend(device_, 2);
    Gfx_SetDestBlend(device_, 4);
    mesh_->Draw(renderer_);
    EXPECT_EQ(Gfx_GetAlphaBlendEnable(device_), enable);
    EXPECT_EQ(Gfx_GetSrcBlend(device_), 2u);
    EXPECT_EQ(Gfx_GetDestBlend(device_), 4u);
  }
  renderer_->FinishCapturePass();
}

TEST_F(SceneFrameTest, TheReflectionSeesTheMirroredEye) {
  // Reads the main effect's eye while it is drawn in a reflection.
  struct EyeProbe : FakeDrawable {
    using FakeDrawable::FakeDrawable;
    // Reads the eye before calling the base Draw and only in the reflection pass, so the later
    // main view cannot overwrite what was captured.
    void Draw(Renderer* renderer) override {
      if (renderer->passKind == kPassReflection)
        renderer->mainEffect->Get()->GetFloatArray(renderer->GetHandle(3), &eye.x, 3);
      FakeDrawable::Draw(renderer);
    }
    // A starting value that shows up as a mismatch if the probe is never drawn in a reflection.
    GfxVector3 eye{-1, -1, -1};
  };
  // The scene deletes the probe along with its other drawables. This pointer stays usable until
  // TearDown, so reading it after the frame is fine.
  auto* probe = new EyeProbe(&log_, "probe");
  scene_->AddDrawable(probe);
  // Three different non-zero components, so that a swapped or dropped axis cannot go unnoticed.
  scene_->viewCamera->eye = {30, 200, -40};
  AddMesh(0);
  const std::vector<Event> events = RenderFrame();
  // The reflection is drawn untiled: the scene's own tiling is the frame's only one.
  size_t tilings = 0;
  // Adds 1 for each begin of tiling. A reflection that opened tiling of its own would make the
  // total 2.
  for (const Event& e : events) tilings += e.kind == EventKind::kBeginTiling ? 1 : 0;
  EXPECT_EQ(tilings, 1u);
  EXPECT_FLOAT_EQ(probe->eye.x, mesh_->mirrorEye.x);
  EXPECT_FLOAT_EQ(probe->eye.y, mesh_->mirrorEye.y);
  EXPECT_FLOAT_EQ(probe->eye.z, mesh_->mirrorEye.z);
  // Without this, the three comparisons above could pass with an eye that was never mirrored.
  EXPECT_NE(mesh_->mirrorEye.x, mesh_->viewEye.x);
}

TEST_F(SceneFrameTest, TheMeshTechniqueFollowsItsOwnTextureAndSurfacePass) {
  AddMesh(0);
  // Both levels are checked because the loop below uses the inner effect directly.
  ASSERT_NE(mesh_->effect, nullptr);
  GfxEffect* effect = mesh_->effect->Get();
  ASSERT_NE(effect, nullptr);
  // The expected index is own + 2 * surface: {1, 0} gives 1, {0, 1} gives 2 and {1, 1} gives 3.
  // The four rows cover every combination of the two flags.
  const struct { uint8_t own, surface; int technique; } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}};
  for (const auto& c : cases) {
    mesh_->hasOwnTexture = c.own;
    mesh_->surfacePass = c.surface;
    // Writing the two fields does not select anything by itself. LoadEffect has to run again to
    // choose the technique from them.
    mesh_->LoadEffect(renderer_);
    EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechniqueByName(guest_data::kLevelMeshTechniqueNames[c.technique]))
        << int(c.own) << int(c.surface);
  }
}

// Goes through all the optional screen passes of one frame: the surface pass before the
// reflection, the post pass between two resolves of the reflection, and the scene effect after the
// tiled view. The last part then checks which meshes take the surface pass.
TEST_F(SceneFrameTest, TheSceneEffectTheReflectionPostPassAndTheSurfacePassRun) {
  // Three screen-pass chains of the Copy entry; the scene's takes eight values.
  EffectLibrary& library = *renderer_->effectLibrary;
  // All eight start at -1, which none of the values set below equals, so a parameter that was
  // never written stands out.
  std::vector<particle_files::Param> eight;
  for (int p = 0; p < 8; ++p) eight.push_back({"Value" + std::to_string(p), -1.0f});
  // The order matters, because index[] follows it: 0 is the scene effect, 1 the reflection's post
  // pass and 2 the surface pass.
  const particle_files::Set sets[3] = {{guest_data::kSceneEffectName, {{"Copy", eight}}},
                                       {guest_data::kLevelMeshPostPassName, {{"Copy", {}}}},
                                       {guest_data::kLevelMeshSurfacePassName, {{"Copy", {{"Intensity", 0.25f}}}}}};
  int32_t index[3];
  for (int i = 0; i < 3; ++i) {
    const archive_builder::Bytes bytes = particle_files::SetFileBytes(sets[i]);
    // The bytes are a local of the same iteration, so they stay alive for as long as the stream
    // reads them.
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    index[i] = library.ReadSet(stream);
    ASSERT_GE(index[i], 0);
  }
  // A scene and a mesh made now find them.
  scene_ = std::make_unique<SceneRenderer>(renderer_);
  // The scene built in SetUp looked up its effects before the sets were loaded, so it is replaced.
  // The new one starts empty and needs its region table, camera and drawables again.
  scene_->SetRegionTable(&regions_);
  scene_->viewCamera = new ViewCamera;
  scene_->viewCamera->Init();
  scene_->AddDrawable(new FakeDrawable(&log_, "opaque"));
  // This mesh was never added, so no scene owns it and it has to be deleted by hand before the
  // pointer is overwritten.
  delete mesh_;
  mesh_ = render_test::MakeLevelMesh(*renderer_, render_test::Horizontal(-500, 500, -500, 500, -50), 128);
  AddMesh(0);
  ASSERT_EQ(scene_->sceneEffectIndex, index[0]);
  mesh_->surfacePass = 1;  // nothing in the game sets it yet
  const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  scene_->SetEffectValues01(values[0], values[1]);
  // The third argument fills slot 6, which is why params[6] is expected to be 7 below.
  scene_->SetEffectValues23(values[2], values[3], 7);
  scene_->SetEffectValues45(values[4], values[5]);
  // Fills slot 7. Raising the strength above its resting value is also what makes the scene effect
  // run at all.
  scene_->SetEffectStrength(values[7]);
  const std::vector<Event> events = RenderFrame();

  // The surface pass draws from its own texture with its intensity, before any reflection.
  auto surface_pass = [this](const Event& e) {
    return e.kind == EventKind::kDraw && e.draw.textures[0] == mesh_->surfacePassTexture;
  };
  const size_t surface = Find(events, 0, surface_pass);
  // A missing surface pass gives the size of the list, which is never below the other index, so
  // this line also checks that the pass took place.
  EXPECT_LT(surface, Find(events, 0, Clear(0x1F)));
  // The parameter was loaded as 0.25 and has to be overwritten with the mesh's intensity. The next
  // line makes sure that the two differ, since otherwise an untouched parameter would pass.
  EXPECT_EQ(library.sets[index[2]].items[0].params[0].value, mesh_->surfacePassIntensity);
  EXPECT_NE(mesh_->surfacePassIntensity, 0.25f);
  // The reflection is resolved, passed through its post pass and resolved again.
  const size_t first = Find(events, 0, ResolveInto(mesh_->targetTexture, 0x300));
  const size_t post = Find(events, first, [this](const Event& e) {
    return e.kind == EventKind::kDraw && e.draw.textures[0] == mesh_->targetTexture;
  });
  // The post pass samples the texture while drawing into the colour surface, so its result reaches
  // the texture only through a second resolve. Without that, the mesh would show the unprocessed
  // reflection.
  const size_t second = Find(events, post, ResolveInto(mesh_->targetTexture, 0x300));
  ASSERT_LT(second, events.size());
  EXPECT_EQ(events[post].draw.render_targets[0], mesh_->colourSurface);
  // After the tiled view the scene's effect runs over the frame with its eight values.
  const size_t end = Find(events, second, Kind(EventKind::kEndTiling));
  // The search starts after the tiling ends, so a draw that uses this texture earlier in the frame
  // is not mistaken for the effect.
  const size_t effect = Find(events, end, [this](const Event& e) {
    return e.kind == EventKind::kDraw && e.draw.textures[0] == renderer_->tilingTexture;
  });
  EXPECT_LT(effect, events.size());
  const std::vector<EffectParam>& params = library.sets[index[0]].items[0].params;
  ASSERT_EQ(params.size(), 8u);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(params[p].value, scene_->effectValues[p]) << p;
  // Ties one slot to a literal. The loop above only compares the parameters with the scene's own
  // array and would not notice a value stored in the wrong slot of it.
  EXPECT_EQ(params[6].value, 7.0f);

  // Only the current region's visible meshes, and its special meshes hidden or not, take the surface pass.
  regions_.current = 1;
  std::vector<Event> elsewhere = RenderFrame();
  EXPECT_EQ(Find(elsewhere, 0, surface_pass), elsewhere.size()) << "a mesh of another region";
  // With the mesh hidden and in another region, its place in the special list is the only thing
  // left that can let it through.
  mesh_->visible = 0;
  regions_.special = {mesh_};
  std::vector<Event> special = RenderFrame();
  EXPECT_LT(Find(special, 0, surface_pass), special.size()) << "a hidden special mesh of the current region";
  // Leaves the table without a pointer to the mesh, which the scene deletes in TearDown.
  regions_.special.clear();
  mesh_->visible = 1;
  regions_.current = 0;
}

// With the material flag off, the shadow captures run ahead of the reflection, and the fakes' log
// shows which drawables each of them takes.
TEST_F(SceneFrameTest, ShadowPassesDrawTheirListsWhenTheMaterialFlagIsOff) {
  AddMesh(0);
  renderer_->materialFlagEnable = 0;
  scene_->SetShadowLightCount(2);
  const std::vector<Event> events = RenderFrame();
  // Two lights use the pass numbers 1 to 4. The opaque fake appears in 1 and 3, while the
  // translucent one appears in all four.
  EXPECT_EQ(Passes(log_, "opaque"), (std::vector<uint32_t>{1, 3, kPassReflection, kPassOpaque}));
  EXPECT_EQ(Passes(log_, "translucent"), (std::vector<uint32_t>{1, 2, 3, 4, kPassReflection, kPassBlended}));
  const size_t first = Find(events, 0, ResolveInto(renderer_->captureTextures[0], 0x100));
  const size_t second = Find(events, first, ResolveInto(renderer_->captureTextures[1], 0x100));
  // A resolve that is missing gives the size of the list and fails here, so this checks both that
  // the captures exist and that they precede the reflection.
  EXPECT_LT(second, Find(events, 0, Clear(0x1F)));
  EXPECT_EQ(renderer_->materialLightCount, 2u);
}

TEST_F(SceneFrameTest, TheMainViewTakesTheActiveLightsShadowParameters) {
  AddMesh(0);
  render_test::CountingLight* lights[2];
  // Puts lights that count their calls into the scene and keeps pointers to them, so the test can
  // read the counters after each frame.
  render_test::UseCountingLights(*scene_, lights);
  for (int count : {0, 1, 2}) {
    // Cleared for each count, so the numbers below belong to a single frame.
    lights[0]->applied = lights[1]->applied = 0;
    scene_->SetShadowLightCount(count);
    RenderFrame();
    // The material flag is on: no shadow capture, only the main view applies them.
    EXPECT_EQ(lights[0]->applied, count >= 1 ? 1 : 0) << count;
    EXPECT_EQ(lights[1]->applied, count >= 2 ? 1 : 0) << count;
    EXPECT_EQ(renderer_->materialLightCount, static_cast<uint32_t>(count));
  }
}

TEST_F(SceneFrameTest, TheTrailIsDrawnUntilItsTimeSinceTheLastStopPassesItsLifetime) {
  CharacterModel trail;
  trail.Init(renderer_);
  ASSERT_TRUE(trail.Load(Id(scene_files::kTrailSettingsFileName)));
  for (int i = 0; i < 4; ++i) trail.PushTrailPoints({float(i), 0, 0}, {float(i), 10, 0});
  // Tells whether DrawTrail logged anything, by comparing the log's length before and after. It
  // captures by reference, so it sees the trail as it is at each call.
  auto draws = [&] {
    const size_t start = gfx::control::CurrentFrame(device_).size();
    trail.DrawTrail(renderer_);
    return gfx::control::CurrentFrame(device_).size() > start;
  };
  // A lifetime of 2 from the stop time, which a new trail has at rest.
  trail.Advance(2.0f);
  EXPECT_TRUE(draws()) << "at exactly the lifetime";
  // The clock now stands at 2.25 against a lifetime of 2. Both steps are exact in binary, so the
  // earlier check falls on the limit itself and shows that the limit still draws.
  trail.Advance(0.25f);
  EXPECT_FALSE(draws()) << "past the lifetime";
}

TEST_F(SceneFrameTest, OnlyMeshesOfTheCurrentRegionAndItsSpecialMeshesReflect) {
  // Region 1 is not the current one, so the mesh must not reflect, while the main view still draws
  // the opaque fake.
  AddMesh(1);
  std::vector<Event> events = RenderFrame();
  EXPECT_EQ(Find(events, 0, Clear(0x1F)), events.size());
  EXPECT_EQ(Passes(log_, "opaque"), (std::vector<uint32_t>{kPassOpaque}));
  // The same mesh as a special mesh of the current region reflects, hidden or not.
  mesh_->visible = 0;
  regions_.special = {mesh_};
  log_.clear();
  events = RenderFrame();
  const size_t reflect = Find(events, 0, Clear(0x1F));
  // If no reflection clear was found, this search starts at the end and fails too, so one check
  // covers both.
  EXPECT_LT(Find(events, reflect, ResolveInto(mesh_->targetTexture, 0x300)), events.size());
  regions_.special.clear();
}

TEST_F(SceneFrameTest, TheScreenEffectRunsOnlyAboveRest) {
  AddMesh(0);
  // Changes slots 2, 3 and 6 but not the strength in slot 7, so the effect has to stay off.
  scene_->SetEffectValues23(1, 2, 10);
  std::vector<Event> events = RenderFrame();
  size_t end = Find(events, 0, Kind(EventKind::kEndTiling));
  // Looks only after the tiling ends, so an earlier resolve into the same texture does not count.
  EXPECT_EQ(Find(events, end, ResolveInto(renderer_->tilingTexture, 0x100)), events.size());
  scene_->SetEffectStrength(1);
  events = RenderFrame();
  end = Find(events, 0, Kind(EventKind::kEndTiling));
  EXPECT_LT(Find(events, end, ResolveInto(renderer_->tilingTexture, 0x100)), events.size());
}

TEST_F(SceneFrameTest, TheBackdropIsSizedForTheAspectAndClearsBehindItself) {
  AddMesh(0);
  const float clear_depth = renderer_->clearDepth;
  // A value that a sprite would not have by itself, so the depth checked below can only come from
  // the renderer's clear depth.
  renderer_->clearDepth = 0.75f;  // a sprite's own depth is 0
  scene_->CreateOverlaySprite(renderer_, Id(guest_data::kBarTextureFileName));
  // The second call finds a sprite already in place, so replacing one is exercised as well as
  // creating one.
  scene_->CreateOverlaySprite(renderer_, Id(guest_data::kBarTextureFileName));
  renderer_->clearDepth = clear_depth;
  ASSERT_NE(scene_->overlaySprite, nullptr);
  // Vertex 3 is the corner opposite vertex 0, so it gives the full size, here 1280 by 720.
  EXPECT_EQ(scene_->overlaySprite->vertices[3].x, 1280);
  EXPECT_EQ(scene_->overlaySprite->vertices[3].y, 720);
  EXPECT_EQ(scene_->overlaySprite->depthTest, 1);
  EXPECT_EQ(scene_->overlaySprite->depth, 0.75f);
  const std::vector<Event> events = RenderFrame();
  EXPECT_LT(Find(events, 0, Clear(0x30)), events.size());
  // With a backdrop the main clear uses 0x30 in place of 0x3F, and the full clear must not appear
  // as well.
  EXPECT_EQ(Find(events, 0, Clear(0x3F)), events.size());
  renderer_->config.widescreen = 0;
  scene_->CreateOverlaySprite(renderer_, Id(guest_data::kBarTextureFileName));
  // Outside widescreen the sprite reaches 72 beyond the screen at the top and the bottom: from -72
  // to 720 + 72 = 792, which is 864 high.
  EXPECT_EQ(scene_->overlaySprite->vertices[0].y, -72);
  EXPECT_EQ(scene_->overlaySprite->vertices[3].y, 792);
  renderer_->config.widescreen = 1;
}

TEST_F(SceneFrameTest, TheTrailDrawsEachPixelOnceAndRestoresTheDevice) {
  CharacterModel trail;
  trail.Init(renderer_);
  ASSERT_TRUE(trail.Load(Id(scene_files::kTrailSettingsFileName)));
  EXPECT_EQ(trail.trailVertexCount, 30);
  EXPECT_FALSE(trail.Load(Id("long.trail")));
  EXPECT_EQ(trail.trailVertexCount, 30);  // refused, the settings stay
  // Ten steps of 0.1 bring the clock to about 1, within the lifetime of 2, so the trail is still
  // drawn.
  for (int i = 0; i < 10; ++i) {
    trail.PushTrailPoints({float(i), 0, 0}, {float(i), 10, 0});
    trail.Advance(0.1f);
  }
  // Taken before the draw, since the trail changes all three and has to put them back.
  const uint32_t before[3] = {Gfx_GetCullMode(device_), Gfx_GetZWriteEnable(device_),
                              Gfx_GetRenderState(device_, kGfxRsStencilEnable)};
  size_t start = gfx::control::CurrentFrame(device_).size();
  trail.DrawTrail(renderer_);
  std::vector<Event> events = gfx::control::CurrentFrame(device_);
  const gfx::control::DrawRecord* draw = render_test::LastDraw(events);
  ASSERT_NE(draw, nullptr);
  // LastDraw looks through the whole frame. New events after `start` show that the trail itself
  // added something.
  ASSERT_GT(events.size(), start);
  EXPECT_EQ(draw->primitive, kGfxTriangleList);
  // As a triangle list, 60 vertices make 20 triangles.
  EXPECT_EQ(draw->vertex_count, 60u);
  EXPECT_EQ(draw->stride, 16u);
  // The stencil function, pass operation and reference are the same for both windings, and culling
  // is 0, so a trail that twists over follows one rule on both of its sides.
  const struct { GfxRenderState state; uint32_t value; } states[] = {
      {kGfxRsStencilEnable, 1}, {kGfxRsStencilPass, 2},    {kGfxRsStencilFunc, 4},    {kGfxRsStencilRef, 1},
      {kGfxRsTwoSidedStencil, 1}, {kGfxRsCcwStencilPass, 2}, {kGfxRsCcwStencilFunc, 4}, {kGfxRsCcwStencilRef, 1},
      {kGfxRsCullMode, 0},      {kGfxRsAlphaBlendEnable, 1}, {kGfxRsSrcBlend, 6},     {kGfxRsDestBlend, 7},
      {kGfxRsZWriteEnable, 0},  {kGfxRsHiZEnable, 0},
  };
  for (const auto& s : states) EXPECT_EQ(draw->render_states[s.state], s.value) << s.state;
  EXPECT_EQ(Gfx_GetCullMode(device_), before[0]);
  EXPECT_EQ(Gfx_GetZWriteEnable(device_), before[1]);
  EXPECT_EQ(Gfx_GetRenderState(device_, kGfxRsStencilEnable), before[2]);
  // The effect gets the reciprocal of the lifetime of 2.
  ASSERT_NE(draw->constants, nullptr);
  const GfxConstantValue* inverse = draw->constants->Find("TrailInverseLife");
  ASSERT_NE(inverse, nullptr);
  ASSERT_EQ(inverse->floats.size(), 1u);
  EXPECT_FLOAT_EQ(inverse->floats[0], 0.5f);
  // Stopped, it draws nothing more.
  trail.StopTrail();
  start = gfx::control::CurrentFrame(device_).size();
  trail.DrawTrail(renderer_);
  EXPECT_EQ(gfx::control::CurrentFrame(device_).size(), start);
}

}  // namespace
