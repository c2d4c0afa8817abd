// The title state in a started engine: the splash sequence's timing and opacities, the logo movie's slot,
// the start prompt with and without a signed-in user, the countdown into the front end and a later visit.
#include "game/states/title_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"
#include "game/services/background_loader.h"
#include "game/services/live_services.h"
#include "game/render/sprite.h"
#include "game/states/frontend/screen_manager.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/render/model_engine.h"
#include "tests/support/screen_files.h"
#include "tools/sample_movie.h"

namespace {

constexpr uint16_t kPadA = 0x1000;
constexpr uint16_t kPadStart = 0x0010;
constexpr uint16_t kPadB = 0x2000;

// The sprites' rectangles and the centre's colour and visibility: the state SetProgress left a bar in.
struct BarState {
  int32_t corners[5][2];
  uint32_t centre_colour;
  uint8_t centre_visible;
  bool operator==(const BarState&) const = default;
};
BarState StateOf(const LoadingBar& bar) {
  BarState state{};
  const Sprite* sprites[5] = {bar.leftHalf, bar.rightHalf, bar.leftZoom, bar.rightZoom, bar.centre};
  for (int i = 0; i < 5; ++i) {
    state.corners[i][0] = sprites[i]->vertices[0].x;
    state.corners[i][1] = sprites[i]->vertices[0].y;
  }
  state.centre_colour = bar.centre->colour;
  state.centre_visible = bar.centreVisible;
  return state;
}
// A bar of this game's files set to `fraction`.
BarState BarAt(float fraction, Renderer* renderer) {
  LoadingBar bar;
  bar.Load(renderer);
  bar.SetProgress(fraction);
  return StateOf(bar);
}

// The first corner of each draw of the last presented frame, in pixels.
std::vector<std::pair<float, float>> DrawnCorners(GfxDevice* device) {
  std::vector<std::pair<float, float>> out;
  const auto frames = gfx::control::CompletedFrames(device);
  if (frames.empty()) return out;
  for (const gfx::control::Event& event : frames.back()) {
    if (event.kind != gfx::control::EventKind::kDraw || event.draw.vertices.size() < sizeof(ScreenVertex)) continue;
    ScreenVertex vertex;
    std::memcpy(&vertex, event.draw.vertices.data(), sizeof vertex);
    out.emplace_back(vertex.x, vertex.y);
  }
  return out;
}

// Stands for a splash entry's screens: the opacity of every draw, in order, named by the entry.
std::vector<std::pair<int, float>>* gDraws = nullptr;
class RecordingScreens : public ScreenManager {
 public:
  explicit RecordingScreens(int entry) : entry_(entry) {}
  void Draw(Renderer*, float alpha) override { gDraws->emplace_back(entry_, alpha); }

 private:
  int entry_;
};

// A stand-in for the front end, so that the title's request has a state to go to.
class FrontEndStandIn : public State {
 public:
  using State::State;
  int GetId() const override { return kFrontEndStateId; }
};

class TitleStateTest : public render_test::ModelEngineTest {
 protected:
  void SetUp() override {
    render_test::ModelEngineTest::SetUp();
    quor::kernel::UseVirtualClock(1000);
    quor::kernel::ResetXam();
    GetNotificationPumpState() = NotificationPumpState{};
    LiveServices::gActiveUser = -1;
    gDraws = &draws_;
  }
  void TearDown() override {
    render_test::ModelEngineTest::TearDown();
    gDraws = nullptr;
    GetNotificationPumpState() = NotificationPumpState{};
    LiveServices::gActiveUser = -1;
    quor::kernel::ResetXam();
    quor::kernel::SetConsoleLocale(35);
    quor::kernel::UseRealClock();
  }

  // The engine on a folder with the four splash screens, the given locale screens and, unless `movie` is
  // false, the logo movie; a front end to go on to unless `front_end` is false.
  void StartTitle(bool movie = true, std::vector<std::string> locale_files = {}, bool front_end = true) {
    if (movie) {
      std::string error;
      ASSERT_TRUE(sample_movie::WriteSampleMovie(data_test::Root() + "/logo_veltrass.wmv", &error)) << error;
    }
    Start([&](archive_builder::ArchiveBuilder& builder) {
      screen_files::Element page;
      page.name = "splash";
      for (const char* name : guest_data::kTitleSplashScreenFiles)
        builder.Add(name, screen_files::ElementBytes(page), archive_builder::kStored, 7);
      for (const std::string& name : locale_files)
        builder.Add(name, screen_files::ElementBytes(page), archive_builder::kStored, 7);
      // The background loader's weights: none, so its progress counts files.
      builder.Add(guest_data::kPreloadWeightsFileName, archive_builder::Bytes{0, 0, 0, 0}, archive_builder::kStored, 7);
    });
    manager_ = GetTopStateManager();
    ASSERT_NE(manager_, nullptr);
    title_ = GetTitleState();
    ASSERT_NE(title_, nullptr);
    if (front_end) {
      ASSERT_TRUE(manager_->Adopt(GameNew<FrontEndStandIn>(manager_)));
    }
  }

  // One step as the engine runs it: the input latched, then the manager's update (which enters the title
  // on the first); the frame's render follows when `render` is set. The clock moves on 16 ms.
  void Step(bool render = true) {
    GetEngine()->input_events().BeginStep();
    manager_->Update();
    manager_->set_stop_flag(false);
    if (render) manager_->Render(renderer_);
    quor::kernel::AdvanceVirtualClock(16);
  }

  // The entries' screens replaced by recording ones (the state deletes them as its own).
  void RecordSplashDraws() {
    for (int i = 0; i < title_->splashCount; ++i) {
      if (title_->splashes[i].screens == nullptr) continue;
      GameDelete(title_->splashes[i].screens);
      title_->splashes[i].screens = GameNew<RecordingScreens>(i);
    }
  }

  // Steps until the prompt waits; the number of steps taken.
  int RunToPrompt(int limit = 2000) {
    int steps = 0;
    while (title_->countdown != TitleState::kPromptWaiting && steps < limit) {
      Step();
      ++steps;
    }
    return steps;
  }

  // Enters the title and skips to the end of its last entry, so that the prompt waits; `during` runs
  // before that last step (a press made while the sequence still shows).
  void SkipToPrompt(const std::function<void()>& during = {}) {
    Step();
    title_->splashIndex = title_->splashCount - 1;
    title_->splashFrame = 0;
    GetEngine()->OnButtonDown(19);
    if (during) during();
    Step();
    GetEngine()->OnButtonUp(19);
    ASSERT_EQ(title_->countdown, TitleState::kPromptWaiting);
  }

  void Press(uint32_t user, uint16_t buttons) {
    XamGamepad pad;
    pad.buttons = buttons;
    quor::kernel::SetPadState(user, pad);
  }

  void SignIn(uint32_t bits, uint32_t count) {
    GetNotificationPumpState().gSignedInBits = bits;
    GetNotificationPumpState().gSignedInCount = count;
  }

  TopStateManager* manager_ = nullptr;
  TitleState* title_ = nullptr;
  std::vector<std::pair<int, float>> draws_;
};

TEST(SplashAlphaTest, RisesHoldsAndFallsOverTheEntrysPhases) {
  const SplashEntry plain{nullptr, 45, 60, 45, 0};
  const SplashEntry crossing{nullptr, 30, 30, 60, 1};
  const SplashEntry no_fades{nullptr, 0, 10, 0, 0};
  struct Case {
    const SplashEntry* entry;
    int32_t frame;
    float alpha;
  };
  const float w = guest_data::kScreenFullWeight;
  const Case cases[] = {
      {&plain, 0, 0.0f},         {&plain, 1, 1.0f / 45},    {&plain, 44, 44.0f / 45}, {&plain, 45, 1.0f},
      {&plain, 46, w},           {&plain, 105, w},          {&plain, 106, 44.0f / 45}, {&plain, 149, 1.0f / 45},
      {&plain, 150, 0.0f},       {&crossing, 15, 0.5f},     {&crossing, 60, w},        {&crossing, 61, 59.0f / 60},
      {&crossing, 90, 0.5f},     {&crossing, 120, 0.0f},    {&no_fades, 0, w},         {&no_fades, 10, w},
      {&no_fades, 11, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(TitleState::SplashAlpha(*c.entry, c.frame), c.alpha)
        << "fades " << c.entry->fadeIn << "/" << c.entry->hold << "/" << c.entry->fadeOut << " at " << c.frame;
}

TEST_F(TitleStateTest, TheLocaleChoosesItsSplashScreenOrNone) {
  StartTitle(false, {guest_data::kTitleLocaleScreenFiles[0], guest_data::kTitleLocaleScreenFiles[4]});
  struct Case {
    uint32_t locale;
    int file;  // index into the locale files, -1 none
  };
  // Files B, C and D are not in this folder: their locales find none.
  const Case cases[] = {{1, 0}, {24, 0}, {35, 4}, {2, 4}, {9, 4}, {4, -1}, {34, -1}, {0, -1}, {37, -1}, {5, -1}, {13, -1}};
  for (const Case& c : cases) {
    quor::kernel::SetConsoleLocale(c.locale);
    const int expected = c.file < 0 ? -1 : Id(guest_data::kTitleLocaleScreenFiles[c.file]);
    EXPECT_EQ(FindLocaleScreenFile(), expected) << "locale " << c.locale;
  }
  // With a locale screen the list has six entries, the locale's first (its file id as the argument).
  quor::kernel::SetConsoleLocale(1);
  title_->BuildSplashSequence();
  EXPECT_EQ(title_->splashCount, 6);
  EXPECT_EQ(title_->splashes[0].fadeIn, 45);
  EXPECT_EQ(title_->splashes[3].screens != nullptr, true);
  EXPECT_EQ(title_->splashes[2].screens, nullptr) << "the movie slot";
}

TEST_F(TitleStateTest, TheSequenceFadesEachScreenPlaysTheMovieAndCrossFadesIntoTheLast) {
  StartTitle();
  Step();  // entered: the sequence is built and the first entry has had one step
  ASSERT_EQ(title_->splashCount, 5) << "locale 35 has a screen file this folder does not hold";
  EXPECT_EQ(title_->countdown, TitleState::kSequenceRunning);
  ASSERT_NE(title_->GetBackgroundLoader(), nullptr);
  EXPECT_TRUE(title_->GetBackgroundLoader()->IsActive()) << "the preload started";
  EXPECT_GT(title_->GetBackgroundLoader()->list_count(), 0);
  RecordSplashDraws();
  // Entry 0 (45/60/45): steps 1 to 149 are shown, the 150th ends it.
  for (int i = 2; i < 150; ++i) Step();
  EXPECT_EQ(title_->splashIndex, 0);
  EXPECT_EQ(title_->splashFrame, 149);
  Step();
  EXPECT_EQ(title_->splashIndex, 1) << "the movie slot";
  // Each step's draw had the entry's opacity for the frame it had reached.
  ASSERT_GE(draws_.size(), 3u);
  EXPECT_EQ(draws_.front(), (std::pair<int, float>{0, 2.0f / 45}));
  EXPECT_EQ(draws_.back(), (std::pair<int, float>{0, 1.0f / 45}));
  draws_.clear();

  // The movie: made on the first step of its slot, then drawn at its own rate until it ends (2 s).
  Step();
  ASSERT_NE(title_->moviePlayer, nullptr);
  int movie_steps = 1;
  while (title_->moviePlayer != nullptr && movie_steps < 400) {
    Step();
    ++movie_steps;
  }
  EXPECT_EQ(title_->splashIndex, 2);
  EXPECT_GE(movie_steps * 16, 2000);
  EXPECT_LE(movie_steps * 16, 2100);
  EXPECT_TRUE(draws_.empty()) << "no screen is drawn while the movie plays";
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
  // The movie left the viewport and depth test off; its end turns them on again.
  EXPECT_EQ(Gfx_GetViewportEnable(renderer_->mainDevice), 1u);
  EXPECT_EQ(Gfx_GetZEnable(renderer_->mainDevice), 1u);

  // Entry 2 (30/300/30) runs its 360 steps; entry 3 (30/30/60, cross-fading) hands over to entry 4 at
  // entry 4's fadeIn (60), so that entry 4 starts fully shown.
  for (int i = 0; i < 360; ++i) Step();
  EXPECT_EQ(title_->splashIndex, 3);
  EXPECT_EQ(title_->splashFrame, 0);
  draws_.clear();
  for (int i = 0; i < 61; ++i) Step();
  // In entry 3's fade-out the next entry is drawn first, with the complementary opacity.
  ASSERT_EQ(draws_.size(), 61u + 1u);
  EXPECT_EQ(draws_[59], (std::pair<int, float>{3, 1.0f}));
  EXPECT_EQ(draws_[60], (std::pair<int, float>{4, 1.0f - 59.0f / 60}));
  EXPECT_EQ(draws_[61], (std::pair<int, float>{3, 59.0f / 60}));
  for (int i = 0; i < 59; ++i) Step();
  EXPECT_EQ(title_->splashIndex, 4);
  EXPECT_EQ(title_->splashFrame, 60);
  draws_.clear();
  Step();
  EXPECT_EQ(draws_, (std::vector<std::pair<int, float>>{{4, 1.0f}})) << "entry 4 starts fully shown";
  // Entry 4 (60/30/30) ends 60 steps after it began at frame 60: the prompt waits.
  EXPECT_EQ(RunToPrompt(), 59);
  EXPECT_EQ(title_->splashIndex, TitleState::kSequenceRunning);
  EXPECT_TRUE(title_->promptText.has_value());
  Step();
  ASSERT_NE(title_->loadingBar, nullptr) << "the loading bar is made by the first prompt frame";
  EXPECT_EQ(StateOf(*title_->loadingBar), BarAt(guest_data::kLoadingBarInitialProgress, renderer_));
  // Its five sprites are the frame's first draws, in order, before the prompt's text.
  const auto corners = DrawnCorners(renderer_->mainDevice);
  const LoadingBar& bar = *title_->loadingBar;
  const Sprite* sprites[5] = {bar.leftHalf, bar.rightHalf, bar.leftZoom, bar.rightZoom, bar.centre};
  ASSERT_GE(corners.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(corners[i], (std::pair<float, float>{sprites[i]->vertices[0].x - guest_data::kCentreFactor,
                                                   sprites[i]->vertices[0].y - guest_data::kCentreFactor}))
        << "sprite " << i;
  EXPECT_GT(title_->pulseCounter, 0);
}

TEST_F(TitleStateTest, SkipEndsAScreenAtOnceButNotTheMovie) {
  StartTitle();
  Step();
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(title_->splashIndex, 0);
  GetEngine()->OnButtonDown(19);
  Step();
  GetEngine()->OnButtonUp(19);
  EXPECT_EQ(title_->splashIndex, 1);
  EXPECT_EQ(title_->splashFrame, 0);
  Step();
  ASSERT_NE(title_->moviePlayer, nullptr);
  GetEngine()->OnButtonDown(19);
  Step();
  GetEngine()->OnButtonUp(19);
  EXPECT_NE(title_->moviePlayer, nullptr);
  EXPECT_EQ(title_->splashIndex, 1);
  // Asked for anew while the movie plays, the title starts its list again without it, keeping its loader.
  BackgroundLoader* loader = title_->GetBackgroundLoader();
  manager_->RequestState(kTitleStateId);
  Step(false);
  EXPECT_EQ(title_->moviePlayer, nullptr);
  EXPECT_EQ(title_->splashIndex, 0);
  EXPECT_EQ(title_->splashFrame, 1);
  EXPECT_EQ(title_->GetBackgroundLoader(), loader);
}

TEST_F(TitleStateTest, AMovieThatDoesNotPlayIsAFaultNamingItAndTheSequenceGoesOn) {
  StartTitle(false);
  data_test::WriteRootFile("logo_veltrass.wmv", archive_builder::Bytes(64, 0));
  Step();
  GetEngine()->OnButtonDown(19);
  Step();
  GetEngine()->OnButtonUp(19);
  Step();
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
  EXPECT_NE(data_fault_control::LastFault().find("logo_veltrass.wmv"), std::string::npos)
      << data_fault_control::LastFault();
  EXPECT_EQ(title_->moviePlayer, nullptr);
  EXPECT_EQ(title_->splashIndex, 2);
}

TEST_F(TitleStateTest, StartFromASignedInControllerCountsDownIntoTheFrontEnd) {
  StartTitle();
  SignIn(0b10, 1);
  Press(1, 0);
  Press(0, 0);
  // A press made during the sequence is still pending when it ends: it is dropped, not taken.
  SkipToPrompt([this] { Press(1, kPadStart); });
  Step();
  EXPECT_EQ(title_->countdown, TitleState::kPromptWaiting) << "the pending press was dropped";
  EXPECT_EQ(LiveServices::gActiveUser.load(), -1);
  // The release of START is a keystroke too, and passes the prompt as a press would. Each countdown step
  // sets the bar to i times the step.
  ASSERT_NE(title_->loadingBar, nullptr);
  std::vector<BarState> bars;
  Press(1, 0);
  Step(false);
  bars.push_back(StateOf(*title_->loadingBar));
  EXPECT_EQ(LiveServices::gActiveUser.load(), 1);
  EXPECT_FALSE(title_->promptText.has_value());
  EXPECT_EQ(title_->countdown, 59) << "the countdown's first step runs in the same step";
  for (int i = 0; i < 58; ++i) {
    Step(false);
    bars.push_back(StateOf(*title_->loadingBar));
  }
  EXPECT_EQ(title_->countdown, 1);
  EXPECT_EQ(manager_->GetPendingStateId(), -1);
  EXPECT_FALSE(GetEngine()->front_end_reset());
  Step(false);
  bars.push_back(StateOf(*title_->loadingBar));
  EXPECT_EQ(title_->countdown, 0);
  EXPECT_EQ(manager_->GetPendingStateId(), kFrontEndStateId);
  EXPECT_TRUE(GetEngine()->front_end_reset());
  ASSERT_EQ(bars.size(), 60u);
  for (int i = 0; i < 60; ++i)
    EXPECT_EQ(bars[i], BarAt(static_cast<float>(i) * guest_data::kTitleCountdownProgressStep, renderer_)) << "step " << i;
  EXPECT_NE(bars.front(), bars.back()) << "the bar moved";
  // The next step leaves the title, whose exit sets the reset flag again and lets its screens go.
  GetEngine()->set_front_end_reset(false);
  Step(false);
  EXPECT_EQ(manager_->GetCurrentStateId(), kFrontEndStateId);
  EXPECT_TRUE(GetEngine()->front_end_reset());
  for (const SplashEntry& entry : title_->splashes) EXPECT_EQ(entry.screens, nullptr);
}

TEST_F(TitleStateTest, TheCountdownPausesWhileTheSignedInCountIsOutOfRange) {
  StartTitle(false);
  SignIn(0b1, 1);
  Press(0, 0);
  SkipToPrompt();
  Press(0, kPadA);
  Step();
  ASSERT_EQ(title_->countdown, 59);
  SignIn(0b1, 0);
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(title_->countdown, 59);
  SignIn(0b1, 5);
  Step();
  EXPECT_EQ(title_->countdown, 59);
  SignIn(0b1, 1);
  Step();
  EXPECT_EQ(title_->countdown, 58);
}

// A game without a level order has no front end: the countdown's end is a fault naming the missing file,
// not a title that waits for ever.
TEST_F(TitleStateTest, WithoutALevelOrderTheCountdownsEndIsAFaultNamingIt) {
  StartTitle(false, {}, false);
  SignIn(0b1, 1);
  Press(0, 0);
  SkipToPrompt();
  Press(0, kPadA);
  for (int i = 0; i < 60; ++i) Step(false);
  EXPECT_EQ(title_->countdown, 0);
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
  EXPECT_NE(data_fault_control::FirstFault().find(guest_data::kLevelOrderFileName), std::string::npos)
      << data_fault_control::FirstFault();
  EXPECT_EQ(manager_->GetPendingStateId(), -1);
}

TEST_F(TitleStateTest, AControllerWithoutASignedInUserAsksForTheSignInScreenOnce) {
  StartTitle(false);
  SignIn(0b1, 1);
  Press(2, 0);
  SkipToPrompt();
  struct Case {
    uint16_t buttons;
    bool ui_showing;
    bool requested;
  };
  // B is no start key; START and A from controller 2, whose user is not signed in, ask for the screen
  // unless it is showing already.
  const Case cases[] = {{kPadB, false, false}, {kPadStart, true, false}, {kPadA, false, true}, {kPadStart, false, true}};
  for (const Case& c : cases) {
    GetNotificationPumpState().gSigninUiRequested = false;
    GetNotificationPumpState().gSystemUiShowing = c.ui_showing;
    Press(2, c.buttons);
    Step();
    Press(2, 0);
    Step();  // the release: a keystroke of its own
    EXPECT_EQ(GetNotificationPumpState().gSigninUiRequested, c.requested) << "buttons " << c.buttons;
    EXPECT_EQ(title_->countdown, TitleState::kPromptWaiting);
    EXPECT_EQ(LiveServices::gActiveUser.load(), -1);
  }
}

TEST_F(TitleStateTest, ALaterVisitShowsThePromptAtOnceWithTheSignInNotice) {
  StartTitle(false);
  SignIn(0b1, 1);
  Press(0, 0);
  SkipToPrompt();
  Press(0, kPadStart);
  Step();
  while (title_->countdown > 0) Step();
  Step();
  ASSERT_EQ(manager_->GetCurrentStateId(), kFrontEndStateId);
  // A sign-in change sends the game back: the user is gone, a keystroke was left pending.
  SignIn(0, 0);
  Press(0, 0);
  LoadingBar* bar = title_->loadingBar;
  ASSERT_NE(bar, nullptr);
  bar->centreVisible = 0;
  manager_->RequestState(kTitleStateId);
  Step();
  EXPECT_EQ(title_->countdown, TitleState::kPromptWaiting);
  EXPECT_EQ(title_->splashIndex, TitleState::kSequenceRunning) << "no splash sequence again";
  EXPECT_TRUE(title_->signInNoticeText.has_value());
  EXPECT_EQ(title_->loadingBar, bar) << "the loading bar is the one made on the first visit";
  EXPECT_EQ(bar->centreVisible, 1) << "the centre is shown again";
  EXPECT_EQ(StateOf(*bar), BarAt(guest_data::kTitleRevisitLoadingBarProgress, renderer_));
  // The release of START was the pending keystroke: dropped, it does not pass the prompt.
  Step();
  EXPECT_EQ(title_->countdown, TitleState::kPromptWaiting);
}

}  // namespace
