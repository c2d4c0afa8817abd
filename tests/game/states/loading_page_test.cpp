// The loading page between the front end and play, in a started engine over the sample run: the front end
// loads the chosen level behind the page's loading tips, the tips turn ready when the build completes, the
// player's confirmation asks for play, and the page draws the title's loading bar after its clear.
#include "game/states/loading_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/sprite.h"
#include "game/states/front_end_state.h"
#include "game/states/frontend/elements/loading_tips.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/gameplay_state.h"
#include "game/states/level_order.h"
#include "game/states/title_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/level_order_files.h"
#include "tests/support/screen_files.h"
#include "tests/support/world_files.h"

namespace {

constexpr int kAccept = 19;
constexpr const char* kPageName = "loading_page.scr";

// The page: the loading element (the screens draw the loading frame under it), the tips (two tips for
// every level; a tip stays for good), the parts that hide once the level is ready and the prompt that
// shows then.
screen_files::Element Page() {
  screen_files::Element tips = screen_files::Leaf(23, guest_data::kLoadingTipsElementName);
  tips.class_fields = archive_builder::Bytes{0xA0, 0x86, 0x01, 0x00};  // 100,000 ms
  tips.has_children = true;
  tips.children = {screen_files::Leaf(0, guest_data::kLoadingTipsCommonName),
                   screen_files::Leaf(0, guest_data::kLoadingTipsCommonName)};
  screen_files::Element page = screen_files::Leaf(0, "page");
  page.has_children = true;
  page.children = {screen_files::Leaf(0, guest_data::kScreenLoadingElementName),
                   screen_files::Leaf(0, guest_data::kLoadingTipsReadyShownName), tips,
                   screen_files::Leaf(0, guest_data::kLoadingTipsReadyHiddenNames[0]),
                   screen_files::Leaf(0, guest_data::kLoadingTipsReadyHiddenNames[1])};
  return page;
}

class LoadingPageTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    data_fault_control::ResetFaults();
    Start([](archive_builder::ArchiveBuilder& b) {
      world_files::AddSampleRun(b, 7);
      level_order_files::AddSampleLevelOrder(b, 7);
      b.Add(guest_data::kMainMenuScreenFileName, screen_files::ElementBytes(screen_files::Leaf(0, "menu")),
            archive_builder::kStored, 7);
      b.Add(kPageName, screen_files::ElementBytes(Page()), archive_builder::kStored, 7);
      b.Add(guest_data::kFrontEndParticleFileName, screen_files::BackgroundFileBytes({}), archive_builder::kStored, 7);
    });
    front_end_ = GetFrontEndState();
    ASSERT_NE(front_end_, nullptr);
    // The game's manager (the page's tips are a game class), without the background.
    front_end_->screenManager = GameNew<GameScreenManager>(false);
    GetEngine()->set_front_end_reset(true);
    GetTopStateManager()->SwitchStateNow(kFrontEndStateId);
    front_end_->Enter();
  }
  void TearDown() override {
    EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    world_test::WorldTest::TearDown();
  }
  ScreenManager* Screens() { return front_end_->screenManager; }
  Screen* Named(const char* name) { return Screens()->FindInTopScreen(name); }
  LoadingTips* Tips() { return dynamic_cast<LoadingTips*>(Named(guest_data::kLoadingTipsElementName)); }
  World* WorldInPlay() {
    GameplayState* play = GetGameplayState();
    return play != nullptr && play->activeHolder != nullptr ? play->activeHolder->world : nullptr;
  }
  int32_t AskedState() {
    State* current = GetTopStateManager()->current();
    State* next = current != nullptr && current->pending() != nullptr ? current->pending() : current;
    return next != nullptr ? next->GetId() : -1;
  }
  // One front-end step with the buttons held during it.
  void Update(std::initializer_list<int> buttons = {}) {
    for (int b : buttons) GetEngine()->OnButtonDown(b);
    GetEngine()->input_events().BeginStep();
    front_end_->Update();
    for (int b : buttons) GetEngine()->OnButtonUp(b);
    GetEngine()->input_events().BeginStep();
  }

  FrontEndState* front_end_ = nullptr;
};

TEST_F(LoadingPageTest, TheTipsTurnReadyWhenTheLevelIsBuiltAndTheConfirmationAsksForPlay) {
  front_end_->StartNewRun(0, 1);
  const LevelInfo* chosen = front_end_->pendingLevel;
  ASSERT_NE(chosen, nullptr);
  ASSERT_TRUE(Screens()->PushScreen(static_cast<uint32_t>(Id(kPageName)), 0));
  LoadingTips* tips = Tips();
  ASSERT_NE(tips, nullptr) << "the front end finds the page's tips by their name";
  EXPECT_EQ(tips->levelRow, chosen->index) << "the row of the level being loaded";
  EXPECT_TRUE(tips->IsPreloadStopped()) << "the title has no preload running";
  EXPECT_FALSE(Named(guest_data::kLoadingTipsReadyShownName)->visible()) << "no prompt while the level loads";
  front_end_->DrawContents(renderer_);

  int steps = 0;
  while (WorldInPlay() == nullptr && steps < 400) {
    Update();
    ++steps;
  }
  ASSERT_NE(WorldInPlay(), nullptr);
  EXPECT_GT(steps, 1) << "one build step per update";
  EXPECT_EQ(WorldInPlay()->levelInfo, chosen);
  EXPECT_TRUE(tips->ready);
  for (const char* name : guest_data::kLoadingTipsReadyHiddenNames) EXPECT_FALSE(Named(name)->visible()) << name;
  EXPECT_TRUE(Named(guest_data::kLoadingTipsReadyShownName)->visible());
  EXPECT_NE(AskedState(), kGameplayStateId) << "the page waits for the player";
  Update();
  EXPECT_NE(AskedState(), kGameplayStateId);

  // The sample run is row 0: its first A shows the next tip, the second starts play.
  ASSERT_EQ(tips->levelRow, 0);
  const int32_t first_tip = tips->shownTip;
  Update({kAccept});
  EXPECT_NE(AskedState(), kGameplayStateId);
  EXPECT_NE(tips->shownTip, first_tip);
  Update({kAccept});
  EXPECT_EQ(AskedState(), kGameplayStateId);
}

TEST_F(LoadingPageTest, InPlayTheTipsAreForTheLevelAfterTheOneInPlay) {
  front_end_->StartNewRun(0, 1);
  front_end_->DrawContents(renderer_);
  for (int i = 0; i < 400 && WorldInPlay() == nullptr; ++i) Update();
  ASSERT_NE(WorldInPlay(), nullptr);
  GetTopStateManager()->SwitchStateNow(kGameplayStateId);
  ASSERT_TRUE(GetEngine()->IsInGameplay());
  const LevelInfo* next = front_end_->GetNextLevel(WorldInPlay()->levelInfo);
  ASSERT_NE(next, nullptr);
  ASSERT_NE(next->index, 0);
  GameScreenManager screens;
  ASSERT_TRUE(screens.PushScreen(static_cast<uint32_t>(Id(kPageName)), 0));
  auto* tips = dynamic_cast<LoadingTips*>(screens.FindInTopScreen(guest_data::kLoadingTipsElementName));
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tips->levelRow, next->index);
  screens.PopAll();
}

// The first corner of each of the frame's draws, in pixels.
std::vector<std::pair<float, float>> Corners(const std::vector<gfx::control::DrawRecord>& draws) {
  std::vector<std::pair<float, float>> out;
  for (const gfx::control::DrawRecord& draw : draws) {
    if (draw.vertices.size() < sizeof(ScreenVertex)) continue;
    ScreenVertex vertex;
    std::memcpy(&vertex, draw.vertices.data(), sizeof vertex);
    out.emplace_back(vertex.x, vertex.y);
  }
  return out;
}

// A level state's loading page (the gameplay state's, drawn on the main thread while it has no world) draws
// the title's loading bar after its full clear.
TEST_F(LoadingPageTest, ThePageDrawsTheTitlesLoadingBarAsTheLoadProgresses) {
  TitleState* title = GetTitleState();
  ASSERT_NE(title, nullptr);
  ASSERT_EQ(title->GetLoadingBar(), nullptr);
  GameplayState* play = GetGameplayState();
  play->PrepareEnter();
  ASSERT_NE(dynamic_cast<GameScreenManager*>(play->screenManager), nullptr);
  ASSERT_TRUE(play->screenManager->PushScreen(static_cast<uint32_t>(Id(kPageName)), 0));
  // The page's draws after its full clear, in the last presented frame.
  auto page_draws = [&] {
    play->Render(renderer_);
    const auto frames = gfx::control::CompletedFrames(renderer_->mainDevice);
    std::vector<gfx::control::DrawRecord> draws;
    if (frames.empty()) return draws;
    const std::vector<gfx::control::Event>& frame = frames.back();
    size_t clear = frame.size();
    for (size_t i = 0; i < frame.size(); ++i)
      if (frame[i].kind == gfx::control::EventKind::kClear && frame[i].clear.flags == 15 &&
          frame[i].clear.argb == 0xFF000000u)
        clear = i;
    for (size_t i = clear; i < frame.size(); ++i)
      if (frame[i].kind == gfx::control::EventKind::kDraw) draws.push_back(frame[i].draw);
    return draws;
  };
  EXPECT_TRUE(page_draws().empty()) << "no bar before the title made one";

  title->loadingBar = GameNew<LoadingBar>();
  title->loadingBar->Load(renderer_);
  LoadingBar& bar = *title->loadingBar;
  // The front end's entry sets the bar: the title's own, which the front end asks the title for.
  front_end_->Enter();
  LoadingBar expected;
  expected.Load(renderer_);
  expected.SetProgress(guest_data::kFrontEndLoadingBarValue);
  EXPECT_EQ(bar.leftZoom->vertices[0].x, expected.leftZoom->vertices[0].x);
  EXPECT_EQ(bar.centre->colour, expected.centre->colour);
  EXPECT_EQ(bar.centreVisible, expected.centreVisible);

  // Each progress moves the zoom halves, and each frame draws the bar's sprites after the page's clear.
  bar.centreVisible = 1;
  const Sprite* sprites[5] = {bar.leftHalf, bar.rightHalf, bar.leftZoom, bar.rightZoom, bar.centre};
  std::vector<float> left_edges;
  for (float progress : {0.0f, 0.5f, guest_data::kLoadingBarComplete}) {
    SCOPED_TRACE(progress);
    title->SetLoadingBarProgress(progress);
    const auto corners = Corners(page_draws());
    const size_t drawn = bar.centreVisible != 0 ? 5 : 4;
    ASSERT_GE(corners.size(), drawn);
    for (size_t i = 0; i < drawn; ++i)
      EXPECT_EQ(corners[i], (std::pair<float, float>{sprites[i]->vertices[0].x - guest_data::kCentreFactor,
                                                     sprites[i]->vertices[0].y - guest_data::kCentreFactor}))
          << "sprite " << i;
    left_edges.push_back(corners[2].first);
  }
  EXPECT_LT(left_edges[0], left_edges[1]);
  EXPECT_LT(left_edges[1], left_edges[2]);
  EXPECT_EQ(left_edges[2], -guest_data::kCentreFactor) << "complete: the zoom is the backdrop";
  EXPECT_EQ(bar.centreVisible, 0) << "complete: the centre is hidden";
  play->screenManager->PopAll();
}

}  // namespace
