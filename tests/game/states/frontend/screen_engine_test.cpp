// The sample front end's screens and the background in an engine over a game folder: what the screens
// draw in the device log, and the background's systems in the renderer's shared particle engine.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/guest_data.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_system.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/render/view_camera.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/frontend/screen.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/renderer_files.h"
#include "tests/support/screen_files.h"

namespace {

using gfx::control::DrawRecord;
namespace gd = guest_data;

class ScreenEngineTest : public data_test::GameFolderTest {
 protected:
  // The renderer's files and the sample front end; `background` replaces the background file's bytes.
  void Start(const archive_builder::Bytes* background = nullptr) {
    archive_builder::ArchiveBuilder builder(8);
    renderer_files::AddRendererFiles(builder, {renderer_files::ConfigEntry{}}, 6);
    if (background != nullptr) {
      builder.Add(gd::kFrontEndParticleFileName, *background, archive_builder::kStored, 7);
    } else {
      sample_ = screen_files::AddSampleFrontEnd(builder, 0, 7);
    }
    ASSERT_TRUE(builder.Write(data_test::Root()));
    application_ = std::make_unique<Application>();
    ASSERT_TRUE(application_->Init());
    r_ = GetEngine()->renderer();
    ASSERT_NE(r_, nullptr);
    d_ = r_->mainDevice;
  }
  void TearDown() override {
    application_.reset();
    quor::app::ResetTitleState();
    GameFolderTest::TearDown();
  }
  std::vector<DrawRecord> DrawsSince(size_t from) const { return gfx::control::CurrentFrameDraws(d_, from); }
  size_t Mark() const { return gfx::control::CurrentFrame(d_).size(); }
  static uint32_t FirstColour(const DrawRecord& draw) {
    ScreenVertex v{};
    if (draw.vertices.size() >= sizeof v) std::memcpy(&v, draw.vertices.data(), sizeof v);
    return v.colour;
  }
  static std::string Technique(const DrawRecord& draw) {
    return draw.constants != nullptr ? draw.constants->technique : "";
  }

  screen_files::SampleFrontEnd sample_;
  std::unique_ptr<Application> application_;
  Renderer* r_ = nullptr;
  GfxDevice* d_ = nullptr;
};

TEST_F(ScreenEngineTest, TheSampleScreensLoadAndDrawTheirTextsFromTheStringTable) {
  Start();
  ASSERT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  GameScreenManager manager(true);
  for (int file : {sample_.options, sample_.levels, sample_.progress, sample_.main_menu}) {
    ASSERT_TRUE(manager.PushScreen(static_cast<uint32_t>(file), 0)) << file;
  }
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  Screen* main = manager.GetTopScreen();
  EXPECT_STREQ(main->name(), "main");
  EXPECT_STREQ(main->FindByName("title")->text(), "Orvandel");
  EXPECT_STREQ(main->FindByName("start")->text(), "Start");
  EXPECT_STREQ(main->FindByName("quit")->text(), "Quit");

  // The list's items come into view one every 9 updates; after that every element with a text draws it
  // once, in tree order (the title, then the seven items); the root has none.
  for (int i = 0; i < 72; ++i) manager.Update();
  const size_t mark = Mark();
  manager.Draw(r_, 1.0f);
  std::vector<DrawRecord> texts;
  for (const DrawRecord& d : DrawsSince(mark))
    if (Technique(d) == "Text") texts.push_back(d);
  ASSERT_EQ(texts.size(), 8u);
  // Glyph quads: six vertices a glyph, so each draw's size follows its text ("Orvandel", then "Start").
  EXPECT_EQ(texts[0].vertex_count, 6u * 8);
  EXPECT_EQ(texts[1].vertex_count, 6u * 5);
  EXPECT_EQ(texts[7].vertex_count, 6u * 4);

  // Hidden elements draw nothing; the opacity scales the text's alpha.
  main->FindByName("quit")->SetVisible(false);
  const size_t faded = Mark();
  manager.Draw(r_, 0.5f);
  std::vector<DrawRecord> faded_texts;
  for (const DrawRecord& d : DrawsSince(faded))
    if (Technique(d) == "Text") faded_texts.push_back(d);
  ASSERT_EQ(faded_texts.size(), 7u);
  const uint32_t full = FirstColour(texts[0]), half = FirstColour(faded_texts[0]);
  EXPECT_EQ(full & 0x00FFFFFF, half & 0x00FFFFFF);
  EXPECT_EQ(half >> 24, Screen::ScaleAlpha(full, 0.5f) >> 24);
  EXPECT_LT(half >> 24, full >> 24);

  // The press commands open the others: start opens the level list at the next update.
  main->FindByName("start")->Press();
  manager.Update();
  EXPECT_STREQ(manager.GetTopScreen()->name(), "levels");
}

int gBarDraws = 0;
void CountBar(Renderer*) { ++gBarDraws; }

// A screen holding the loading element is drawn over the cleared picture and the loading bar.
TEST_F(ScreenEngineTest, ALoadingPageDrawsTheLoadingBarBehindIt) {
  Start();
  ScreenManager manager;
  manager.set_loading_bar(&CountBar);
  gBarDraws = 0;
  for (const bool loading : {false, true}) {
    SCOPED_TRACE(loading);
    screen_files::Element page = screen_files::Leaf(0, "page");
    page.has_children = true;
    page.children = {screen_files::Leaf(0, loading ? gd::kScreenLoadingElementName : "other")};
    const archive_builder::Bytes bytes = screen_files::ElementBytes(page);
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    manager.PopAll();
    ASSERT_TRUE(manager.PushScreenFromStream(stream, 0));
    const int before = gBarDraws;
    manager.Draw(r_, 1.0f);
    EXPECT_EQ(gBarDraws, before + (loading ? 1 : 0));
  }
}

TEST_F(ScreenEngineTest, TheBackgroundFillsTheSharedEngineWithCopiesOfTheLastRecord) {
  particle_files::SystemRecord first, second;
  first.name = "first";
  second.name = "second";
  second.kind = "sparks";
  const archive_builder::Bytes file = screen_files::BackgroundFileBytes({first, second});
  Start(&file);
  ParticleEngine* shared = r_->particleEngines[0];
  ASSERT_NE(shared, nullptr);
  {
    GameScreenManager manager(true);
    ASSERT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    ASSERT_EQ(manager.shared_engine(), shared);
    ASSERT_EQ(manager.system_capacity(), 33);
    EXPECT_EQ(manager.system(0)->name, "first");
    for (int i = 1; i < 33; ++i) {
      ASSERT_NE(manager.system(i), nullptr) << i;
      EXPECT_EQ(manager.system(i)->name, "second") << i;
      EXPECT_EQ(manager.system(i)->emissionScale, gd::kBackgroundEmissionValue) << i;
    }
    EXPECT_NE(manager.system(2), manager.system(3));
    EXPECT_EQ(shared->registeredCount, 33);
    EXPECT_EQ(shared->origin.x, gd::kBackgroundEmissionValue);

    // Another user empties the shared engine; the restart puts every system back.
    shared->Restart();
    manager.RestartBackground();
    EXPECT_EQ(shared->registeredCount, 33);
    EXPECT_EQ(shared->systems[32], manager.system(32));

    // The highlight effect follows an element only while the background is enabled.
    const GfxVector3 before = manager.system(0)->emitterPosition;
    manager.PlaceBackgroundEffect(100, 60, 200, 100);
    EXPECT_EQ(manager.system(0)->emitterPosition.x, before.x);
    manager.SetBackgroundEnabled(true);
    manager.PlaceBackgroundEffect(100, 60, 200, 100);
    const ParticleSystem& effect = *manager.system(0);
    EXPECT_EQ(effect.emitterPosition.x, IntToFloatScaleE(100 + 100 - 640));
    EXPECT_EQ(effect.emitterPosition.y, IntToFloatScaleF(360 - 60 - 50));  // the sample display is wide
    EXPECT_EQ(effect.emitterPosition.z, gd::kBackgroundEffectDepth);
    EXPECT_EQ(effect.previousPosition.x, before.x);  // moved without resetting the previous position
    EXPECT_EQ(effect.extents[0], IntToFloatScaleE(200) * gd::kBackgroundWidthFactor);
    EXPECT_EQ(effect.extents[1], IntToFloatScaleF(100) * gd::kBackgroundHeightFactor);
    EXPECT_EQ(effect.emissionScale, 200.0f * gd::kBackgroundSizeFactor);
  }
  // The manager leaves the shared engine empty.
  EXPECT_EQ(shared->registeredCount, 0);
}

TEST_F(ScreenEngineTest, TheOverlayCameraIsSetOnlyWhileTheBackgroundIsEnabled) {
  const archive_builder::Bytes file = screen_files::BackgroundFileBytes({particle_files::SystemRecord{}});
  Start(&file);
  GameScreenManager manager(true);
  ASSERT_NE(manager.camera(), nullptr);
  const float fov = manager.camera()->fieldOfView;
  manager.DrawBackgroundOverlay(r_);
  EXPECT_EQ(manager.camera()->fieldOfView, fov);
  manager.SetBackgroundEnabled(true);
  manager.DrawBackgroundOverlay(r_);
  EXPECT_EQ(manager.camera()->fieldOfView, IntToFloatScaleD(9102));
  EXPECT_EQ(manager.camera()->farPlane, IntToFloatScaleA(0x380000));
  EXPECT_EQ(manager.camera()->target.z, IntToFloatScaleA(-0xF0000));
  EXPECT_EQ(manager.camera()->eye.x, manager.camera()->target.x);
}

TEST_F(ScreenEngineTest, EmptyAndOversizedBackgroundFiles) {
  struct Case {
    int64_t count;
    int records;
    bool fault;
  };
  const Case cases[] = {{0, 0, false}, {GameScreenManager::kMaxFileSystems + 1, 1, true}, {3, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const archive_builder::Bytes file = screen_files::BackgroundFileBytes(
        std::vector<particle_files::SystemRecord>(static_cast<size_t>(c.records)), c.count);
    Start(&file);
    data_fault_control::ResetFaults();
    {
      GameScreenManager manager(true);
      EXPECT_EQ(data_fault_control::FaultCount() > 0, c.fault) << data_fault_control::LastFault();
      if (c.fault) {
        EXPECT_NE(data_fault_control::LastFault().find(gd::kFrontEndParticleFileName), std::string::npos);
      }
      if (c.count == 0) {
        EXPECT_EQ(manager.system_capacity(), 0);
      }
      // Nothing to place, and no read beyond the systems there are.
      manager.SetBackgroundEnabled(true);
      manager.PlaceBackgroundEffect(0, 0, 10, 10);
      manager.RestartBackground();
    }
    TearDown();
    SetUp();
  }
}

}  // namespace

namespace {

// Each button code answers exactly one menu query, pressed in the step it went down and held while down.
TEST_F(ScreenEngineTest, MenuInputAnswersForEachOfItsButtonCodes) {
  const archive_builder::Bytes file = screen_files::BackgroundFileBytes({});
  Start(&file);
  InputEventSet& input = GetEngine()->input_events();
  using Query = bool (*)();
  const Query pressed[] = {&Screen::IsUpPressed,     &Screen::IsDownPressed, &Screen::IsLeftPressed,
                           &Screen::IsRightPressed,  &Screen::IsAcceptPressed, &Screen::IsBackPressed,
                           &Screen::IsXPressed,      &Screen::IsYPressed};
  const Query held[] = {&Screen::IsUpHeld, &Screen::IsDownHeld, &Screen::IsLeftHeld, &Screen::IsRightHeld};
  const std::vector<int> codes[] = {{11, 76, 87}, {13, 77, 88}, {12, 78, 89},     {14, 79, 90},
                                    {19, 82, 84}, {62, 20, 83, 85}, {61, 80}, {47, 81}};
  for (int query = 0; query < 8; ++query) {
    for (int code : codes[query]) {
      SCOPED_TRACE(code);
      input.Clear();
      input.Press(code);
      input.BeginStep();
      for (int other = 0; other < 8; ++other) EXPECT_EQ(pressed[other](), other == query) << other;
      input.BeginStep();  // the next step: no longer pressed, still held
      EXPECT_FALSE(pressed[query]());
      for (int other = 0; other < 4; ++other) EXPECT_EQ(held[other](), other == query) << other;
      input.Release(code);
    }
  }
  input.Press(11);
  input.BeginStep();
  Screen::ClearInput();
  EXPECT_FALSE(Screen::IsUpPressed());
  EXPECT_FALSE(Screen::IsUpHeld());
}

}  // namespace
