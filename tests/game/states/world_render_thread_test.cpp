// The world's render thread beside the main thread: the device changes hands, queued frames are drawn and
// presented on the thread (the first one of a new world skipped), a load steps with the previous world still
// drawn between its steps, and frames without a world are drawn on the main thread. The loading bar's
// progress.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/states/loading_bar.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/sys/sys.h"
#include "tests/game/states/frontend/screen_fixture.h"
#include "tests/game/states/level_state_fixture.h"
#include "tests/support/screen_files.h"

namespace {

using namespace level_state_test;

class WorldRenderThreadTest : public LevelStateTest {
 protected:
  GfxDevice* Device() const { return renderer_->mainDevice; }
  uint32_t Owner() const { return Gfx_QueryThreadOwnership(Device()); }
  uint64_t Presented() const { return gfx::control::FramesPresented(Device()); }
  // The thread of the last presented frame's present.
  uint32_t LastPresentThread() const {
    auto frames = gfx::control::CompletedFrames(Device());
    if (frames.empty()) return 0;
    for (const auto& event : frames.back())
      if (event.kind == gfx::control::EventKind::kPresent) return event.thread;
    return 0;
  }
  void ExpectNoDeviceErrors() {
    for (const auto& e : gfx::control::Errors(Device())) ADD_FAILURE() << e.call << ": " << e.what;
  }
};

TEST_F(WorldRenderThreadTest, StoppingAThreadThatDoesNotRunGivesTheDeviceToTheCaller) {
  WorldHolder holder;
  Gfx_ReleaseThreadOwnership(Device());
  holder.StopRenderThread();
  EXPECT_EQ(Owner(), Gfx_CurrentThreadId());
  EXPECT_EQ(holder.renderThread, kSysNullHandle);
  EXPECT_EQ(holder.frameSemaphore, kSysNullHandle);
  const uint64_t before = Presented();
  holder.QueueFrame(renderer_);  // no thread: nothing is drawn
  holder.WaitForFrame(0);
  EXPECT_EQ(Presented(), before);
}

TEST_F(WorldRenderThreadTest, QueuedFramesAreDrawnOnTheThreadAfterTheSkippedFirstOne) {
  World* world = Load(*state_);
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->skipDrawFrames, 1);
  gfx::control::ClearErrors(Device());
  state_->PrepareEnter();
  WorldHolder* holder = state_->activeHolder;
  ASSERT_NE(holder->renderThread, kSysNullHandle);
  ASSERT_NE(state_->screenManager, nullptr);
  EXPECT_NE(Owner(), Gfx_CurrentThreadId());  // the main thread gave the device up

  const uint64_t before = Presented();
  state_->Update();
  state_->Render(renderer_);
  holder->WaitForFrame(0);
  EXPECT_EQ(Presented(), before);  // the first frame of a new world is skipped
  EXPECT_EQ(world->skipDrawFrames, 0);
  EXPECT_EQ(Display(*state_)->draws, 0);

  for (int i = 0; i < 3; ++i) {
    state_->Update();
    state_->Render(renderer_);
  }
  holder->WaitForFrame(0);
  // The token comes back before the present: the stop below joins the thread, after which all are shown.
  holder->StopRenderThread();
  EXPECT_EQ(Presented(), before + 3);
  EXPECT_NE(LastPresentThread(), Gfx_CurrentThreadId());
  EXPECT_EQ(Display(*state_)->draws, 3);
  EXPECT_EQ(Display(*state_)->last_draw_screens, 1);  // no screen open: the display draws its own
  EXPECT_EQ(state_->contents_drawn, 3);
  EXPECT_EQ(Owner(), Gfx_CurrentThreadId());
  ExpectNoDeviceErrors();
}

TEST_F(WorldRenderThreadTest, WaitingWithoutKeepingTheTokenLeavesItFree) {
  ASSERT_NE(Load(*state_), nullptr);
  state_->PrepareEnter();
  WorldHolder* holder = state_->activeHolder;
  state_->Render(renderer_);
  holder->WaitForFrame(0);
  EXPECT_EQ(Sys_WaitForSingleObject(holder->frameSemaphore, 0), kSysWaitObject0);
  Sys_ReleaseSemaphore(holder->frameSemaphore, 1, nullptr);
  holder->WaitForFrame(1);
  EXPECT_EQ(Sys_WaitForSingleObject(holder->frameSemaphore, 0), kSysWaitTimeout);  // held by this thread
  Sys_ReleaseSemaphore(holder->frameSemaphore, 1, nullptr);
}

// A load builds graphics resources on the main thread: were the drawing world's thread not stopped around
// the steps, the device would log calls from a thread that does not own it.
TEST_F(WorldRenderThreadTest, ALoadStepsBesideTheDrawnWorldAndTheNewWorldStartsAtTheNextEnter) {
  ASSERT_NE(Load(*state_), nullptr);
  state_->PrepareEnter();
  WorldHolder* first = state_->activeHolder;
  gfx::control::ClearErrors(Device());
  state_->StartLoading(info_.get(), nullptr);
  int steps = 0;
  while (!state_->LoadStep() && steps < 1000) {
    ++steps;
    EXPECT_NE(first->renderThread, kSysNullHandle);  // drawn again between the steps
    state_->Render(renderer_);
  }
  state_->FinishLoading();
  ExpectNoDeviceErrors();
  ASSERT_NE(state_->activeHolder, nullptr);
  EXPECT_NE(state_->activeHolder, first);
  EXPECT_EQ(state_->activeHolder->renderThread, kSysNullHandle);
  EXPECT_EQ(Owner(), Gfx_CurrentThreadId());
  EXPECT_EQ(gDisplaysLive, 1);
  state_->PrepareEnter();
  EXPECT_NE(state_->activeHolder->renderThread, kSysNullHandle);
  state_->DestroyWorld();
  EXPECT_EQ(Owner(), Gfx_CurrentThreadId());
}

// A state whose armed frame waits on the render thread, inside its drawing, until the device is taken from
// the thread (or a second has passed).
class HeldFrameState : public PlayState {
 public:
  using PlayState::PlayState;
  void DrawContents(Renderer* renderer) override {
    PlayState::DrawContents(renderer);
    if (!hold.exchange(false)) return;
    inside.store(true);
    GfxDevice* device = renderer->mainDevice;
    for (int i = 0; i < 1000 && Gfx_QueryThreadOwnership(device) == Gfx_CurrentThreadId(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::atomic<bool> hold{false};
  std::atomic<bool> inside{false};
};

// The program ends on the results page, the next level loading behind it: the state goes while its
// world is drawn and the load's world is freed.
TEST_F(WorldRenderThreadTest, AStateDestroyedDuringALoadLetsTheFrameBeingDrawnFinishFirst) {
  auto owned = std::make_unique<HeldFrameState>(GetTopStateManager(), GetEngine());
  HeldFrameState* state = owned.get();
  state_ = std::move(owned);
  ASSERT_NE(Load(*state), nullptr);
  state->PrepareEnter();
  state->StartLoading(info_.get(), nullptr);
  state->LoadStep();
  ASSERT_NE(state->pendingHolder, nullptr);
  ASSERT_NE(state->activeHolder->renderThread, kSysNullHandle);
  state->Render(renderer_);  // the first frame of the world is skipped
  state->activeHolder->WaitForFrame(0);
  gfx::control::ClearErrors(Device());
  state->hold.store(true);
  state->Render(renderer_);
  for (int i = 0; i < 5000 && !state->inside.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(state->inside.load());
  state_.reset();
  ExpectNoDeviceErrors();
  EXPECT_EQ(Owner(), Gfx_CurrentThreadId());
}

TEST_F(WorldRenderThreadTest, AKeptWorldStopsDrawingWhenTheNewOneIsFinished) {
  ASSERT_NE(Load(*state_), nullptr);
  state_->PrepareEnter();
  WorldHolder* kept = state_->activeHolder;
  state_->StartLoadingKeepWorld(info_.get(), nullptr);
  state_->FinishLoading();
  EXPECT_EQ(kept->renderThread, kSysNullHandle);
  EXPECT_EQ(state_->keptHolder, kept);
  EXPECT_EQ(Owner(), Gfx_CurrentThreadId());
}

TEST_F(WorldRenderThreadTest, HandingOverStopsTheThreadAndTheReceiverStartsItOnEnter) {
  ASSERT_NE(Load(*state_), nullptr);
  state_->PrepareEnter();
  PlayState receiver(GetTopStateManager(), GetEngine());
  WorldHolder* holder = state_->activeHolder;
  state_->HandOverWorld(&receiver);
  EXPECT_EQ(holder->renderThread, kSysNullHandle);
  EXPECT_EQ(Owner(), Gfx_CurrentThreadId());
  receiver.PrepareEnter();
  EXPECT_NE(holder->renderThread, kSysNullHandle);
  receiver.Render(renderer_);
  receiver.Render(renderer_);
  holder->StopRenderThread();
  EXPECT_EQ(receiver.contents_drawn, 1);
  EXPECT_EQ(state_->contents_drawn, 0);
}

TEST_F(WorldRenderThreadTest, WithoutAWorldTheFrameIsDrawnAndPresentedOnTheMainThread) {
  state_->PrepareEnter();
  gfx::control::ClearErrors(Device());
  const uint64_t before = Presented();
  state_->Render(renderer_);
  EXPECT_EQ(Presented(), before + 1);
  EXPECT_EQ(LastPresentThread(), Gfx_CurrentThreadId());
  EXPECT_EQ(state_->contents_drawn, 1);
  EXPECT_EQ(state_->contents_pass, 8u);  // the contents pass
  state_->DrawLoadingScreenFrame(renderer_);
  EXPECT_EQ(Presented(), before + 2);
  ExpectNoDeviceErrors();
  // The end-scene effect is found by its name, and the main-thread frame ends its scene with it.
  ASSERT_GE(renderer_->FindEffectIndex(guest_data::kLevelStateEndSceneEffectName), 0);
  EXPECT_EQ(state_->endSceneEffect, renderer_->FindEffectIndex(guest_data::kLevelStateEndSceneEffectName));
  state_->endSceneEffect = renderer_->libraryScreenPassIndex + 1;
  state_->DrawLoadingScreenFrame(renderer_);
  EXPECT_EQ(renderer_->screenPassIndex, renderer_->libraryScreenPassIndex + 1);
}

// A state whose screens change in its step and are drawn with its contents, as the play state's are.
class ScreenState : public PlayState {
 public:
  using PlayState::PlayState;
  void Update() override {
    LevelStateBase::Update();
    if (change) change(*screenManager);
  }
  void DrawContents(Renderer* renderer) override {
    PlayState::DrawContents(renderer);
    screenManager->Draw(renderer, 1.0f);
  }
  std::function<void(ScreenManager&)> change;
};

int gBackgroundDraws = 0;
int gOverlayDraws = 0;

ScreenManager* MakeTestManager(Renderer*) { return GameNew<screen_test::TestManager>(); }
void CountBackground(ScreenManager*, Renderer*) { ++gBackgroundDraws; }
void CountOverlay(ScreenManager*, Renderer*) { ++gOverlayDraws; }

// Screens are pushed and popped by the main thread's steps while the render thread draws them: ThreadSanitizer
// and AddressSanitizer report a screen drawn while it changes or after it was freed.
TEST_F(WorldRenderThreadTest, ScreensChangeInTheStepsWhileTheThreadDrawsThem) {
  const LevelScreenHooks hooks{&MakeTestManager, nullptr, &CountBackground, &CountOverlay};
  SetLevelScreenHooks(&hooks);
  gBackgroundDraws = gOverlayDraws = 0;
  screen_files::Element page;
  page.type = 1;
  page.name = "page";
  page.has_children = true;
  for (int i = 0; i < 3; ++i) {
    screen_files::Element child;
    child.type = 2;
    child.name = "item" + std::to_string(i);
    page.children.push_back(child);
  }
  const archive_builder::Bytes bytes = screen_files::ElementBytes(page);
  ScreenState state(GetTopStateManager(), GetEngine());
  ASSERT_NE(Load(state), nullptr);
  state.PrepareEnter();
  ASSERT_NE(state.screenManager, nullptr);
  int step = 0;
  state.change = [&](ScreenManager& screens) {
    if (step++ % 3 == 2) {
      screens.PopAll();
    } else {
      MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
      EXPECT_TRUE(screens.PushScreenFromStream(stream, 0));
    }
  };
  for (int i = 0; i < 30; ++i) {
    state.Update();
    state.Render(renderer_);
  }
  state.activeHolder->StopRenderThread();
  EXPECT_EQ(state.contents_drawn, 29);  // every frame after the skipped first one
  EXPECT_EQ(gBackgroundDraws, 30);  // drawn before the world decides to skip
  EXPECT_EQ(gOverlayDraws, 29);
  // The frame after a step that left screens open tells the display not to draw its own.
  EXPECT_EQ(Display(state)->last_draw_screens, 1);  // the last step popped them all
  state.DestroyWorld();
  SetLevelScreenHooks(nullptr);
}

// The contents of an armed frame wait on the render thread until the screens have been updated (or a
// second has passed); the screens' update notes whether it ran while such a frame was drawn.
std::atomic<bool> gHoldContents{false};
std::atomic<bool> gContentsDrawn{false};
std::atomic<bool> gScreensUpdated{false};
std::atomic<bool> gUpdatedWhileDrawn{false};

class WatchedManager : public screen_test::TestManager {
 public:
  void Update() override {
    gUpdatedWhileDrawn.store(gUpdatedWhileDrawn.load() || gContentsDrawn.load());
    gScreensUpdated.store(true);
    TestManager::Update();
  }
};

ScreenManager* MakeWatchedManager(Renderer*) { return GameNew<WatchedManager>(); }

class HeldContentsState : public PlayState {
 public:
  using PlayState::PlayState;
  void DrawContents(Renderer* renderer) override {
    PlayState::DrawContents(renderer);
    if (!gHoldContents.exchange(false)) return;
    gContentsDrawn.store(true);
    for (int i = 0; i < 1000 && !gScreensUpdated.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gContentsDrawn.store(false);
  }
};

// The frame token covers the world only; the step waits for the frame being drawn before it changes the
// screens that frame draws.
TEST_F(WorldRenderThreadTest, AStepWaitsForTheFrameBeingDrawnBeforeItUpdatesTheScreens) {
  const LevelScreenHooks hooks{&MakeWatchedManager, nullptr, nullptr, nullptr};
  SetLevelScreenHooks(&hooks);
  HeldContentsState state(GetTopStateManager(), GetEngine());
  ASSERT_NE(Load(state), nullptr);
  state.PrepareEnter();
  ASSERT_NE(dynamic_cast<WatchedManager*>(state.screenManager), nullptr);
  state.Render(renderer_);  // the first frame of the world is skipped
  state.activeHolder->WaitForFrame(0);
  gScreensUpdated.store(false);
  gUpdatedWhileDrawn.store(false);
  gHoldContents.store(true);
  state.Render(renderer_);
  for (int i = 0; i < 5000 && !gContentsDrawn.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(gContentsDrawn.load());
  state.Update();
  EXPECT_TRUE(gScreensUpdated.load());
  EXPECT_FALSE(gUpdatedWhileDrawn.load());
  state.DestroyWorld();
  SetLevelScreenHooks(nullptr);
}

ScreenRect RectOf(const Sprite* sprite) {
  const SpriteVertex* v = sprite->vertices;
  return {v[0].x, v[0].y, v[3].x - v[0].x, v[3].y - v[0].y};
}

TEST(LoadingBarTest, ProgressFadesTheCentreAndShrinksTheZoomOntoTheBackdrop) {
  LoadingBar bar;
  ASSERT_NE(bar.centre, nullptr);
  bar.centre->colour = 0x00123456;
  bar.SetProgress(0.0f);  // one unit of progress left: the full zoom of 128 pixels
  EXPECT_EQ(RectOf(bar.leftZoom), (ScreenRect{-128, -36, 768, 792}));
  EXPECT_EQ(RectOf(bar.rightZoom), (ScreenRect{640, -36, 768, 792}));
  EXPECT_EQ(bar.centre->colour, 0xFF123456u);
  EXPECT_EQ(bar.centreVisible, 1);

  bar.SetProgress(0.5f);
  EXPECT_EQ(RectOf(bar.leftZoom), (ScreenRect{-64, -18, 704, 756}));
  EXPECT_EQ(bar.centre->colour >> 24, 127u);
  EXPECT_EQ(bar.centreVisible, 1);

  bar.SetProgress(1.0f);
  EXPECT_EQ(RectOf(bar.leftZoom), (ScreenRect{0, 0, 640, 720}));
  EXPECT_EQ(RectOf(bar.rightZoom), (ScreenRect{640, 0, 640, 720}));
  EXPECT_EQ(bar.centre->colour, 0x00123456u);
  EXPECT_EQ(bar.centreVisible, 0);
}

}  // namespace
