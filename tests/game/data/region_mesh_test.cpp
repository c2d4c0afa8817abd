/*
 * Checks how a region's meshes are drawn, scrolled, lit and handed to the scene. Each drawing test
 * loads a sample level of two regions, sets the renderer's pass kind or pass, draws, and then
 * reads back what the graphics control recorded or what the effect and renderer now hold. Tables,
 * meshes and renderer are shared through the fixture, so a test changes a mesh's public fields
 * directly before drawing it. Regions must be selected before the scene or the table can collect
 * their meshes.
 */
#include "game/data/region_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game/data/level_geometry_record.h"
#include "game/data/region_table.h"
#include "game/render/effect.h"
#include "game/render/light.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_renderer.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "tests/game/data/region_table_fixture.h"

namespace {

class RegionDrawTest : public data_test::RegionTableTest {
 protected:
  // The sample level, prepared as the background loader does before the table is built.
  void LoadSample() {
    StartLevel();
    LevelGeometryRecord* geometry = AcquireGeometry(region_files::kLevelGeometryName);
    ASSERT_NE(geometry, nullptr);
    geometry->PrepareMeshes();
    // The solids must be set before the table loads, because the tests read placed meshes and
    // lights straight after loading. Region 0 covers x 0 to 5 and region 1 covers x 8 to 16.
    SetSolids({{0, 0, 5, 5}, {8, 0, 16, 5}});
    LoadTable(region_files::kLevelGeometryName, "regions.bin");
    ASSERT_EQ(load_result_, 1);
  }
  // Holds every draw recorded so far in the current frame, so tests compare its size before and
  // after a call instead of expecting an absolute count.
  std::vector<gfx::control::DrawRecord> Draws() {
    return gfx::control::CurrentFrameDraws(renderer_->mainDevice);
  }
  // Reads back from the main effect itself, so a value seen here was really set there and not
  // merely computed. The vector is sized first because the effect writes straight into it.
  std::vector<float> Parameter(int handle, uint32_t count) {
    std::vector<float> v(count);
    renderer_->mainEffect->Get()->GetFloatArray(renderer_->GetHandle(handle), v.data(), count);
    return v;
  }
};

TEST_F(RegionDrawTest, AMeshWithoutAContainerMeshDrawsNothingAndChangesNoState) {
  LoadSample();
  LevelMeshContainer empty{};
  RegionMesh without_container;
  RegionMesh without_mesh;
  without_mesh.container = &empty;
  // The scrolling bit and a distinct translation make a leak visible: a draw that set state before
  // checking for a mesh would change parameter 43 or the renderer's world matrix.
  without_mesh.renderFlags |= kRegionMeshScrolling;
  GfxUtil_MatrixTranslation(&without_mesh.transform, 5, 6, 7);
  const GfxMatrix world = renderer_->worldMatrix;
  const size_t before = Draws().size();
  const std::vector<float> scroll = Parameter(43, 2);
  // These three kinds stand for the three meshes a container can offer: its main mesh and its two
  // clones.
  for (uint32_t kind : {0u, 1u, 2u}) {
    renderer_->passKind = kind;
    without_container.Draw(renderer_);
    without_mesh.Draw(renderer_);
  }
  EXPECT_EQ(Draws().size(), before);
  EXPECT_EQ(std::memcmp(&renderer_->worldMatrix, &world, sizeof world), 0);
  EXPECT_EQ(Parameter(43, 2), scroll);
  // With no container a mesh belongs to neither list, so collecting a region would not pick it up.
  EXPECT_FALSE(without_container.IsInListA() || without_container.IsInListB());
}

TEST_F(RegionDrawTest, EachPassKindDrawsItsOwnMesh) {
  LoadSample();
  RegionMesh& floor = Region(0).meshes[0];
  const LevelMeshContainer& c = *floor.container;
  // The shadow kinds draw only meshes flagged for them (0x20), the second clone only blended ones (0x100).
  struct Case {
    uint32_t kind;
    uint32_t flags;
    GfxMesh* mesh;
  } cases[] = {{0, 0, c.Mesh()},
               {1, 0x20, c.firstClone},
               {3, 0x20, c.firstClone},
               {2, 0x120, c.secondClone},
               {4, 0x120, c.secondClone}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    renderer_->passKind = k.kind;
    floor.renderFlags = k.flags;
    const size_t before = Draws().size();
    floor.Draw(renderer_);
    const std::vector<gfx::control::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), before + 1);
    // The vertex buffer bound to stream 0 tells which of the container's meshes was drawn.
    EXPECT_EQ(draws.back().stream0, k.mesh->vertex_buffer());
    EXPECT_EQ(std::memcmp(&renderer_->worldMatrix, &floor.transform, sizeof floor.transform), 0);
  }
}

TEST_F(RegionDrawTest, TheMainPassSamplesWithMipsAndNamesItsLightCount) {
  LoadSample();
  RegionMesh& floor = Region(0).meshes[0];
  ASSERT_EQ(floor.lights.GetCount(), 1);
  GfxDevice* d = renderer_->mainDevice;
  // Every sampler starts from values other than the expected ones, mip filter 0 and U addressing
  // 2, so the 1 and 0 found in the draw record can only come from the draw itself.
  for (uint32_t s = 0; s < 5; ++s) {
    Gfx_SetSamplerMipFilter(d, s, 0);
    Gfx_SetSamplerAddressU(d, s, 2);
  }
  renderer_->passKind = 0;
  floor.renderFlags = 0x40;  // the material mode takes the light count
  floor.Draw(renderer_);
  const gfx::control::DrawRecord draw = Draws().back();
  for (uint32_t s = 0; s < 5; ++s) {
    EXPECT_EQ(draw.sampler_states[s][kGfxSsMipFilter], 1u) << s;
    EXPECT_EQ(draw.sampler_states[s][kGfxSsMinFilter], 1u) << s;
    EXPECT_EQ(draw.sampler_states[s][kGfxSsAddressU], 0u) << s;
  }
  // Starts at -1 so that a read which leaves it alone cannot pass for the expected 1, the mesh's
  // light count asserted above.
  int32_t mode = -1;
  ASSERT_GE(renderer_->mainEffect->Get()->GetInt(renderer_->GetHandle(51), &mode), 0);
  EXPECT_EQ(mode, 1);
}

TEST_F(RegionDrawTest, TheObjectParameterIsSetOnlyWhenItIsNotNeutral) {
  LoadSample();
  RegionMesh& floor = Region(0).meshes[0];
  renderer_->passKind = 0;
  // The sevens are a marker. The upper scroll bound counts as neutral and leaves them in place,
  // while 0.25 makes the draw overwrite them, with that same bound in all three components and not
  // with 0.25.
  renderer_->SetObjectParameters(7, 7, 7);
  floor.entryValues[0] = guest_data::kRegionScrollUpper;
  floor.Draw(renderer_);
  EXPECT_EQ(Parameter(8, 3), (std::vector<float>{7, 7, 7}));
  floor.entryValues[0] = 0.25f;
  floor.Draw(renderer_);
  const float n = guest_data::kRegionScrollUpper;
  EXPECT_EQ(Parameter(8, 3), (std::vector<float>{n, n, n}));
}

// Whole offsets end on the bound of their own sign: 2 and 3 give 1, while -1 and -3 give 0. Others
// keep their fraction, so 3.25 gives 0.25 and -2.5 gives 0.5. Stepping by 1 would never bring 1e30
// into range, since 1e30 - 1 is still 1e30 in a float.
TEST_F(RegionDrawTest, ScrollOffsetsWrapAndAlwaysEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float offset, wrapped;
  } cases[] = {{0.5f, 0.5f},  {1.0f, 1.0f}, {3.25f, 0.25f}, {-0.25f, 0.75f}, {-2.5f, 0.5f},
               {2.0f, 1.0f},  {3.0f, 1.0f}, {-1.0f, 0.0f},  {-3.0f, 0.0f},   {0.0f, 0.0f},
               {1024.0f, 1.0f}, {1024.5f, 0.5f}, {-1024.0f, 0.0f},
               {nan, 0.0f},   {inf, 0.0f}, {-inf, 0.0f},   {1e30f, 0.0f}};
  for (const Case& c : cases) {
    const float w = RegionMesh::WrapScroll(c.offset);
    // NaN fails any comparison, so the two range checks also prove that the result is a number.
    EXPECT_GE(w, guest_data::kRegionScrollLower) << c.offset;
    EXPECT_LE(w, guest_data::kRegionScrollUpper) << c.offset;
    // For 1e30 only the range and the return matter; the exact result is left open.
    if (c.offset != 1e30f) {
      EXPECT_FLOAT_EQ(w, c.wrapped) << c.offset;
    }
  }
  RegionMesh m;
  m.entryValues[1] = 0.5f;
  m.entryValues[2] = -0.5f;
  m.Advance(1.0f);  // no scrolling bit: nothing moves
  EXPECT_EQ(m.scroll[0], 0.0f);
  m.renderFlags |= kRegionMeshScrolling;
  // Offsets grow by speed times time and then wrap: 0.5 * 2.5 = 1.25 becomes 0.25, and -0.5 * 2.5
  // = -1.25 becomes 0.75.
  m.Advance(2.5f);
  EXPECT_FLOAT_EQ(m.scroll[0], 0.25f);
  EXPECT_FLOAT_EQ(m.scroll[1], 0.75f);
}

TEST_F(RegionDrawTest, ExtraLightsAreKeptPerFrameWithinTheirCapacity) {
  LoadSample();
  // Sized once, before addresses are taken, because growing the vector would move the lights the
  // pointers refer to. Forty is more than a region keeps.
  std::vector<Light> extra(40);
  std::vector<Light*> pointers;
  for (Light& l : extra) {
    l.SetPosition({2, 2, 0});
    l.SetRange(1, 5);
    pointers.push_back(&l);
  }
  RegionRecord& r = Region(0);
  r.DrawB(pointers.data(), static_cast<int32_t>(pointers.size()));
  EXPECT_EQ(r.extraLightCount, kRegionExtraLightCapacity);
  EXPECT_GT(r.meshes[0].lights.countB, 0);
  // An empty list clears the previous frame's extra lights from the region and from every one of
  // its meshes.
  r.DrawB(nullptr, 0);
  EXPECT_EQ(r.extraLightCount, 0);
  for (int i = 0; i < r.meshCount; ++i) EXPECT_EQ(r.meshes[i].lights.countB, 0);
  // The region's own selection takes the extra lights while there are some, and drops them after.
  r.DrawB(pointers.data(), 2);
  r.GatherMeshLights();
  EXPECT_EQ(r.lightSelection.countB, 2);
  r.DrawB(nullptr, 0);
  r.GatherMeshLights();
  EXPECT_EQ(r.lightSelection.countB, 0);
}

TEST_F(RegionDrawTest, PlayLightsJoinTheRegionsHoldingThemUntilTheListIsFull) {
  LoadSample();
  // One light more than the spare room, so the last finds region 0 full. The table stores the
  // addresses, hence a vector that never grows. At x 3 with an outer range of 2 the lights reach x
  // 1 to 5, short of region 1 at x 8, which keeps just its own light.
  std::vector<Light> lights(kRegionPlayLightRoom + 1);
  for (Light& l : lights) {
    l.SetPosition({3, 3, 0});
    l.SetRange(1, 2);
  }
  for (Light& l : lights) table_->AddLight(&l);
  EXPECT_EQ(Region(0).lightCount, Region(0).lightCapacity);
  // Slot 0 holds the light loaded with the level, so the first added light lands in slot 1.
  EXPECT_EQ(Region(0).lights[1], &lights[0]);
  EXPECT_EQ(Region(1).lightCount, 1);
  EXPECT_EQ(Region(0).meshes[0].lights.countA, 4);
}

TEST_F(RegionDrawTest, TheSceneCollectsTheCurrentRegionsMeshes) {
  LoadSample();
  SceneRenderer scene(renderer_);
  scene.SetWorld(table_.get());
  table_->SelectRegion(renderer_, 1, -1);
  scene.CollectDrawables(renderer_);
  ASSERT_EQ(scene.listBCount, 1);
  EXPECT_EQ(scene.listB[0], &Region(1).meshes[0]);
  EXPECT_EQ(scene.listACount, 0);
  // A full list takes no more.
  Drawable* none[1] = {nullptr};
  // Both capacities are 0 although each list has a slot, so a write that ignored the capacity
  // would show in the array or the counts.
  int32_t a = 0, b = 0;
  table_->DrawCurrentRegionA(none, &a, 0, none, &b, 0);
  EXPECT_EQ(a + b, 0);
  EXPECT_EQ(none[0], nullptr);
  // Index -1 selects no region, and the scene then collects nothing.
  table_->SelectRegion(renderer_, -1, -1);
  scene.CollectDrawables(renderer_);
  EXPECT_EQ(scene.listACount + scene.listBCount, 0);
  scene.SetWorld(nullptr);
}

// In the main pass the region mesh draws inside the scene's batch, whose main-effect pass takes the mesh's
// own world matrix and lights when the mesh commits them (outside a pass they would never reach the draw).
TEST_F(RegionDrawTest, TheScenesMainPassDrawsARegionMeshWithItsOwnWorldMatrixAndLights) {
  LoadSample();
  SceneRenderer scene(renderer_);
  scene.SetWorld(table_.get());
  table_->SelectRegion(renderer_, 0, -1);
  RegionMesh& floor = Region(0).meshes[0];
  GfxUtil_MatrixTranslation(&floor.transform, 3.0f, 4.0f, 0.0f);
  scene.CollectDrawables(renderer_);
  ASSERT_EQ(scene.listACount, 1);
  renderer_->SetPass(kPassOpaque);
  const size_t before = Draws().size();
  scene.DrawListA(renderer_, kAllPassMask);
  const std::vector<gfx::control::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), before + 1);
  ASSERT_NE(draws.back().constants, nullptr);
  const GfxConstantValue* world = draws.back().constants->Find("World");
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->floats.size(), 16u);
  // Floats 12 and 13 are the start of the matrix's fourth row, which holds the translation; a
  // transposed matrix would have it at 3 and 7.
  EXPECT_EQ(world->floats[12], 3.0f);
  EXPECT_EQ(world->floats[13], 4.0f);
  const GfxConstantValue* colours = draws.back().constants->Find("LightColours");
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->floats[0], 1.0f);  // the first room's red light
  scene.SetWorld(nullptr);
}

// The level as the world drives it: select each region, collect and draw its meshes.
TEST_F(RegionDrawTest, EachRegionDrawsItsMeshesWithItsLights) {
  LoadSample();
  ASSERT_EQ(table_->regionCount, 2);
  struct Expect {
    const char* frame;
    bool translucent;
    float red, blue;
  } expects[] = {{"floor_", false, 1, 0}, {"wall_", true, 0, 1}};
  for (int region = 0; region < 2; ++region) {
    SCOPED_TRACE(region);
    EXPECT_EQ(table_->SelectRegion(renderer_, region, -1), 1);
    table_->Update(1.0f / 60);
    Drawable* opaque[2048];
    Drawable* blended[2048];
    int32_t opaque_count = 0, blended_count = 0;
    table_->DrawCurrentRegionA(opaque, &opaque_count, 2048, blended, &blended_count, 2048);
    const Expect& e = expects[region];
    ASSERT_EQ(opaque_count + blended_count, 1);
    Drawable* mesh = e.translucent ? blended[0] : opaque[0];
    const auto* frame = static_cast<LevelFrame*>(GfxUtil_FrameFind(table_->geometry->frameRoot, e.frame));
    // The region mesh shares the frame's container, so the pointers themselves must match.
    EXPECT_EQ(static_cast<RegionMesh*>(mesh)->container, frame->Container());

    renderer_->passKind = 0;
    const size_t before = Draws().size();
    mesh->Draw(renderer_);
    const std::vector<gfx::control::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), before + 1);
    EXPECT_EQ(draws.back().stream0, frame->Container()->Mesh()->vertex_buffer());
    const std::vector<float> colours = Parameter(0, 3);
    EXPECT_EQ(colours[0], e.red);
    EXPECT_EQ(colours[2], e.blue);
    Light* lights[8];
    int32_t count = 0;
    // Returns the current region's index and fills the list with pointers into the table's own
    // lights, where light 0 belongs to region 0 and light 1 to region 1.
    EXPECT_EQ(table_->GetCurrentRegionLights(&count, lights, 8), region);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(lights[0], &table_->lights[region]);
  }
}

}  // namespace
