/*
 * Tests how the scene gathers, sorts and draws its two lists. CollectDrawables files registered
 * drawables, level meshes, region objects and particle systems into listA or listB, SortDrawLists
 * orders them by each list's comparator, and the draw calls filter by mask, visibility and
 * opacity. Fake drawables append to a shared log as they draw, so the log's order and flags are
 * the evidence. Tests of drawing alone write into listA directly and must reset listACount before
 * their drawables go away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/framework/guest_data.h"
#include "game/render/level/level_mesh.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_system.h"
#include "game/render/scene/scene_renderer.h"
#include "tests/game/render/device_renderer.h"
#include "tests/game/render/model_engine.h"
#include "tests/game/render/scene/scene_fakes.h"

namespace {

using render_test::DrawCall;
using render_test::FakeDrawable;

std::vector<std::string> Names(const std::vector<DrawCall>& log) {
  std::vector<std::string> names;
  for (const DrawCall& c : log) names.push_back(c.name);
  return names;
}

// Reduces a comparator result to -1, 0 or 1, since the sign is what a sort depends on and the
// magnitude is left open.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(SceneCompareTest, ListAPutsBatchablesFirstThenFarthestFirst) {
  // Batchability outranks depth: in the first row a batchable at depth 0 still precedes a plain
  // drawable at 9. Depth decides within each group, batchables included, as the last row shows.
  const struct { bool batch_a; float depth_a; bool batch_b; float depth_b; int expected; } cases[] = {
      {true, 0, false, 9, -1}, {false, 9, true, 0, 1},  {false, 2, false, 1, -1},
      {false, 1, false, 2, 1}, {true, 3, true, 3, 0},   {true, 1, true, 5, 1},
  };
  for (const auto& c : cases) {
    FakeDrawable a(nullptr, "a", c.batch_a, true, false, c.depth_a);
    FakeDrawable b(nullptr, "b", c.batch_b, true, false, c.depth_b);
    // The comparators receive addresses of list entries, so a real Drawable* variable is needed;
    // the address of a FakeDrawable* would have the wrong type.
    Drawable* pa = &a;
    Drawable* pb = &b;
    EXPECT_EQ(Sign(SceneRenderer::CompareListA(&pa, &pb)), c.expected) << c.depth_a << " " << c.depth_b;
  }
}

TEST(SceneCompareTest, ListBPutsDepthBiasLastThenNearestFirst) {
  // In the first row the drawable with 0x400 goes last although it is nearer, 0 against 9. When
  // both carry the flag, depth decides again.
  const struct { uint32_t flags_a; float depth_a; uint32_t flags_b; float depth_b; int expected; } cases[] = {
      {0x400, 0, 0, 9, 1}, {0, 9, 0x400, 0, -1}, {0, 2, 0, 1, 1}, {0, 1, 0, 2, -1}, {0x400, 1, 0x400, 2, -1},
      {0, 4, 0, 4, 0},
  };
  for (const auto& c : cases) {
    FakeDrawable a(nullptr, "a", false, false, true, c.depth_a);
    FakeDrawable b(nullptr, "b", false, false, true, c.depth_b);
    a.renderFlags = c.flags_a;
    b.renderFlags = c.flags_b;
    Drawable* pa = &a;
    Drawable* pb = &b;
    EXPECT_EQ(Sign(SceneRenderer::CompareListB(&pa, &pb)), c.expected) << c.depth_a << " " << c.depth_b;
  }
}

class SceneListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render_test::MakeDeviceRenderer(r_);
    scene_ = std::make_unique<SceneRenderer>(&r_);
    scene_->SetRegionTable(&regions_);
  }
  void TearDown() override {
    // The scene goes first, as it was built on this renderer and should not outlive its resources.
    scene_.reset();
    r_.ReleaseResources();
  }
  // Hands the new drawable to the scene and never deletes it here. The returned pointer is for
  // adjusting its fields before collection.
  FakeDrawable* Add(std::string name, bool batch = false, bool in_a = true, bool in_b = false, float depth = 0) {
    auto* d = new FakeDrawable(&log_, std::move(name), batch, in_a, in_b, depth);
    scene_->AddDrawable(d);
    return d;
  }

  Renderer r_;
  render_test::FakeRegionTable regions_;
  std::unique_ptr<SceneRenderer> scene_;
  std::vector<DrawCall> log_;
};

TEST_F(SceneListTest, SortOrdersBothLists) {
  Add("a1", false, true, false, 1);
  Add("a2", true, true, false, 2);
  Add("a3", false, true, false, 3);
  Add("a0", true, true, false, 0);
  FakeDrawable* b1 = Add("b1", false, false, true, 1);
  Add("b5", false, false, true, 5);
  Add("b2", false, false, true, 2);
  FakeDrawable* b0 = Add("b0", false, false, true, 0);
  b1->renderFlags |= kDrawableDepthBias;
  b0->renderFlags |= kDrawableDepthBias;
  // Collection fills the lists and sorting works on what it finds there, so this order is required
  // before drawing.
  scene_->CollectDrawables(&r_);
  scene_->SortDrawLists(&r_);
  r_.SetPass(kPassShadowSecond1);  // no batching, so list order is draw order
  scene_->DrawListA(&r_, kAllPassMask);
  scene_->DrawListB(&r_, kAllPassMask);
  // List A gives the batchables a2 and a0, then a3 and a1, each group farthest first. List B gives
  // the unbiased b2 and b5, then the biased b0 and b1, nearest first.
  EXPECT_EQ(Names(log_), (std::vector<std::string>{"a2", "a0", "a3", "a1", "b2", "b5", "b0", "b1"}));
}

// A drawable whose sort depth is known only once the view asks for it (until then it is the opposite).
class LateDepthDrawable : public FakeDrawable {
 public:
  LateDepthDrawable(std::vector<DrawCall>* log, std::string name, bool in_a, float depth)
      : FakeDrawable(log, std::move(name), false, in_a, !in_a, -depth), depth_(depth) {}
  void UpdateSortPosition(const GfxMatrix*) override { sortPosition.z = depth_; }

 private:
  float depth_;
};

// Sorting asks every drawable of both lists for its depth in this view, the first of each list too.
TEST_F(SceneListTest, SortingTakesEachDrawablesDepthInThisView) {
  // Added in the order 3, 1, 2, which matches neither list's sorted order. Had the initial depths
  // been used, the result would be a1, a2, a3 and b3, b2, b1.
  for (const auto& [name, depth] : {std::pair{"a3", 3.0f}, std::pair{"a1", 1.0f}, std::pair{"a2", 2.0f}})
    scene_->AddDrawable(new LateDepthDrawable(&log_, name, true, depth));
  for (const auto& [name, depth] : {std::pair{"b3", 3.0f}, std::pair{"b1", 1.0f}, std::pair{"b2", 2.0f}})
    scene_->AddDrawable(new LateDepthDrawable(&log_, name, false, depth));
  scene_->CollectDrawables(&r_);
  scene_->SortDrawLists(&r_);
  r_.SetPass(kPassShadowSecond1);  // no batching, so list order is draw order
  scene_->DrawListA(&r_, kAllPassMask);
  scene_->DrawListB(&r_, kAllPassMask);
  EXPECT_EQ(Names(log_), (std::vector<std::string>{"a3", "a2", "a1", "b1", "b2", "b3"}));
}

TEST_F(SceneListTest, MasksAndVisibilityChooseWhatIsDrawn) {
  // The zero-flags row shows that kAllPassMask does not demand a flag. The last three rows each
  // switch off one condition, visible, enabled or opacity, on an otherwise drawable object.
  const struct { uint32_t flags; uint8_t visible, enabled; float opacity; uint32_t mask; bool drawn; } cases[] = {
      {0x270, 1, 1, 1, kShadowPassMask, true},   {0x250 & ~0x20u, 1, 1, 1, kShadowPassMask, false},
      {0, 1, 1, 1, kAllPassMask, true},          {0x270, 0, 1, 1, kAllPassMask, false},
      {0x270, 1, 0, 1, kAllPassMask, false},     {0x270, 1, 1, guest_data::kRestValue, kAllPassMask, false},
  };
  for (const auto& c : cases) {
    FakeDrawable d(&log_, "d");
    d.renderFlags = c.flags;
    d.visible = c.visible;
    d.enabled = c.enabled;
    d.opacity = c.opacity;
    // Placed in the list by hand so that collection cannot filter it out first; DrawListA's own
    // tests are what is measured.
    scene_->listA[0] = &d;
    scene_->listACount = 1;
    log_.clear();
    scene_->DrawListA(&r_, c.mask);
    EXPECT_EQ(log_.size(), c.drawn ? 1u : 0u) << std::hex << c.flags << " " << c.mask;
  }
  // The entry still points at a destroyed local, so the list is emptied before anyone reads it
  // again.
  scene_->listACount = 0;
}

TEST_F(SceneListTest, CollectionFilesDrawablesMeshesAndRegionObjects) {
  Add("opaque");
  Add("both", false, true, true);
  FakeDrawable* fading = Add("fading");
  // Only the target is changed. Collection copies it into opacity before testing, which is why the
  // drawable is dropped in the same call.
  fading->targetOpacity = guest_data::kRestValue;
  FakeDrawable region_mesh(&log_, "region");
  regions_.regionMeshes = {&region_mesh};
  auto* here = new LevelMesh;
  auto* elsewhere = new LevelMesh;
  auto* translucent = new LevelMesh;
  translucent->meshOpacity = 0.5f;
  auto* hidden = new LevelMesh;
  hidden->visible = 0;
  scene_->AddLevelMesh(here, 0);
  scene_->AddLevelMesh(elsewhere, 1);
  scene_->AddLevelMesh(translucent, 0);
  scene_->AddLevelMesh(hidden, 0);
  LevelMesh special;
  special.visible = 0;  // special meshes are listed without the visibility test
  regions_.special = {&special};
  scene_->CollectDrawables(&r_);
  EXPECT_EQ(fading->opacity, guest_data::kRestValue);  // latched, then left out
  const std::vector<Drawable*> a(scene_->listA, scene_->listA + scene_->listACount);
  const std::vector<Drawable*> b(scene_->listB, scene_->listB + scene_->listBCount);
  // Region meshes lead, followed by drawables in the order added, level meshes of region 0, and
  // special meshes. The half-opaque mesh moves to list B, while "both" is filed in each list.
  EXPECT_EQ(a, (std::vector<Drawable*>{&region_mesh, scene_->drawables[0], scene_->drawables[1], here, &special}));
  EXPECT_EQ(b, (std::vector<Drawable*>{scene_->drawables[1], translucent}));
  // Without a current region only meshes registered for -1 count, and the table adds nothing.
  regions_.current = -1;
  scene_->CollectDrawables(&r_);
  // What remains is "opaque" and "both" in list A and "both" in list B. The counts also show that
  // a new collection replaces the old lists instead of appending.
  EXPECT_EQ(scene_->listACount, 2);
  EXPECT_EQ(scene_->listBCount, 1);
}

TEST_F(SceneListTest, FullListsStopAtTheirCapacity) {
  // Leaves eight free slots after the region meshes. Of the twenty drawables added, the first
  // eight fit, so the last slot holds drawables[7] and twelve are left out.
  std::vector<std::unique_ptr<FakeDrawable>> region(kSceneListCapacity - 8);
  for (auto& d : region) {
    d = std::make_unique<FakeDrawable>(nullptr, "r");
    regions_.regionMeshes.push_back(d.get());
  }
  for (int i = 0; i < 20; ++i) Add("d");
  scene_->CollectDrawables(&r_);
  EXPECT_EQ(scene_->listACount, kSceneListCapacity);
  EXPECT_EQ(scene_->listA[kSceneListCapacity - 1], scene_->drawables[7]);
}

class SceneBatchTest : public render_test::ModelEngineTest {
 protected:
  void SetUp() override {
    Start();
    scene_ = std::make_unique<SceneRenderer>(renderer_);
  }
  void TearDown() override {
    scene_.reset();
    ModelEngineTest::TearDown();
  }
  // Fills listA in the given order and draws it in one pass. The local vector keeps the drawables
  // alive during the draw, and the count is zeroed before they are destroyed.
  void Draw(uint32_t pass, const std::vector<std::pair<std::string, bool>>& entries) {
    std::vector<std::unique_ptr<FakeDrawable>> drawables;
    for (const auto& [name, batch] : entries) {
      drawables.push_back(std::make_unique<FakeDrawable>(&log_, name, batch));
      scene_->listA[scene_->listACount++] = drawables.back().get();
    }
    renderer_->SetPass(pass);
    // inEffectPass is judged by whether a vertex shader is bound, so one left from earlier drawing
    // would give a false positive.
    Gfx_SetVertexShader(renderer_->mainDevice, nullptr);
    scene_->DrawListA(renderer_, kAllPassMask);
    renderer_->FinishCapturePass();
    scene_->listACount = 0;
  }
  std::unique_ptr<SceneRenderer> scene_;
  std::vector<DrawCall> log_;
};

TEST_F(SceneBatchTest, BatchablesShareTheMainEffectOutsideTheShadowPasses) {
  Draw(kPassOpaque, {{"b1", true}, {"b2", true}, {"solo", false}, {"b3", true}});
  ASSERT_EQ(Names(log_), (std::vector<std::string>{"b1", "b2", "solo", "b3"}));
  // The flag is checked for b1 and b2 alone. For "solo" and "b3" the test covers just their place
  // in the order.
  EXPECT_TRUE(log_[0].inEffectPass);
  EXPECT_TRUE(log_[1].inEffectPass);
  for (uint32_t pass : {kPassShadowDepth1, kPassShadowSecond1, kPassShadowDepth2, kPassShadowSecond2}) {
    log_.clear();
    Draw(pass, {{"b1", true}, {"b2", true}});
    ASSERT_EQ(log_.size(), 2u) << pass;
    EXPECT_FALSE(log_[0].inEffectPass) << pass;
    EXPECT_FALSE(log_[1].inEffectPass) << pass;
  }
}

TEST_F(SceneBatchTest, ARunLongerThanTheBatchKeepsItsOrder) {
  std::vector<std::pair<std::string, bool>> entries;
  // Overfills one batch by 88, so it must be drawn and restarted midway. The unbatched "last" then
  // checks that the remainder is drawn before it.
  for (int i = 0; i < kSceneBatchCapacity + 88; ++i) entries.emplace_back(std::to_string(i), true);
  entries.emplace_back("last", false);
  Draw(kPassOpaque, entries);
  ASSERT_EQ(log_.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(log_[i].name, entries[i].first);
}

// Draws with the vertex shader unbound afterwards, so that only the first draw of each batch's effect
// pass finds the pass's shader bound.
class UnbindingDrawable : public FakeDrawable {
 public:
  using FakeDrawable::FakeDrawable;
  void Draw(Renderer* renderer) override {
    FakeDrawable::Draw(renderer);
    Gfx_SetVertexShader(renderer->mainDevice, nullptr);
  }
};

TEST_F(SceneBatchTest, ABatchHoldsFiveHundredAndTwelveDrawables) {
  // Returns how many draws found a shader bound. Since each drawable unbinds it afterwards, that
  // counts effect passes begun, not drawables.
  auto batch_starts = [this](int count) {
    std::vector<std::unique_ptr<FakeDrawable>> drawables;
    for (int i = 0; i < count; ++i) {
      drawables.push_back(std::make_unique<UnbindingDrawable>(&log_, "b", true));
      scene_->listA[scene_->listACount++] = drawables.back().get();
    }
    log_.clear();
    renderer_->SetPass(kPassOpaque);
    Gfx_SetVertexShader(renderer_->mainDevice, nullptr);
    scene_->DrawListA(renderer_, kAllPassMask);
    renderer_->FinishCapturePass();
    scene_->listACount = 0;
    int starts = 0;
    for (const DrawCall& c : log_) starts += c.inEffectPass ? 1 : 0;
    return starts;
  };
  // Measured rather than taken as 1, because the effect may run several passes per batch. With 513
  // drawables a second batch holds the one left over, doubling the count.
  const int one = batch_starts(1);
  ASSERT_GT(one, 0);
  EXPECT_EQ(batch_starts(512), one);
  EXPECT_EQ(batch_starts(513), 2 * one);
}

TEST_F(SceneBatchTest, TheFirstEnginesParticleSystemsJoinListB) {
  ParticleEngine* engine = renderer_->particleEngines[0];
  ASSERT_NE(engine, nullptr);
  ParticleSystem system;
  ASSERT_TRUE(engine->RegisterSystem(&system));
  scene_->AddDrawable(new FakeDrawable(&log_, "blended", false, false, true));
  scene_->CollectDrawables(renderer_);
  ASSERT_EQ(scene_->listBCount, 2);
  // Particle systems are appended after the scene's own drawables, so this one follows "blended"
  // at index 1.
  EXPECT_EQ(scene_->listB[1], &system);
  // Runs while the local system still exists, as the engine was given its address.
  engine->Restart();
}

}  // namespace
