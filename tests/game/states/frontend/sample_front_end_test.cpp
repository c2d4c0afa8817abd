// The sample game's front end in an engine over the sample game's files, loaded through the game's screen
// manager and driven with the pad through the game's input: the focus moving, the options changing, the
// commands the items issue and where the screens lead, and what the device log drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/services/options_data.h"
#include "game/services/storage_manager.h"
#include "game/services/storage_support.h"
#include "game/states/front_end_state.h"
#include "game/states/top_state_manager.h"
#include "game/states/frontend/elements/element_host.h"
#include "game/states/frontend/elements/leaderboard_list.h"
#include "game/states/frontend/elements/leaderboard_row.h"
#include "game/states/frontend/elements/level_button.h"
#include "game/states/frontend/elements/menu_list.h"
#include "game/states/frontend/elements/option_selector_element.h"
#include "game/states/frontend/elements/rival_card.h"
#include "game/states/frontend/elements/slider_element.h"
#include "game/states/frontend/elements/value_text_element.h"
#include "game/states/frontend/front_end_commands.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/frontend/screen.h"
#include "game/world/level_info.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/level_order_files.h"
#include "tests/support/screen_files.h"
#include "tests/support/world_files.h"

namespace {

using Words = std::vector<uint32_t>;
enum Pad : int { kUp = 11, kLeft = 12, kDown = 13, kRight = 14, kAccept = 19, kBack = 20 };

class Services : public CommandServices {
 public:
  FrontEndCommandTarget* GetFrontEnd() override { return front_end; }
  void SetGameExitFlag() override { exit = true; }
  FrontEndCommandTarget* front_end = nullptr;
  bool exit = false;
};

class Host : public ElementHost {
 public:
  void ApplyOptions() override {
    ++applied;
    if (state != nullptr) state->ApplyOptions();
  }
  void SelectBackgroundLevel(int32_t id) override { backgrounds.push_back(id); }
  const char* FormatStatText(int32_t) override { return ""; }
  FrontEndState* state = nullptr;
  int applied = 0;
  std::vector<int32_t> backgrounds;
};

// The game's manager, with its background, recording every command list it is handed.
class Screens : public GameScreenManager {
 public:
  Screens() : GameScreenManager(true) {}
  bool HandleCommand(const uint32_t* words, int32_t count, Screen* issuer) override {
    handled.emplace_back(words, words + count);
    return GameScreenManager::HandleCommand(words, count, issuer);
  }
  std::vector<Words> handled;
};

class SampleFrontEndTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    data_fault_control::ResetFaults();
    data_fault_control::SetQuitHandler([] {});
    Start([&](archive_builder::ArchiveBuilder& b) {
      world_files::AddSampleRun(b, 7);
      level_order_files::AddSampleLevelOrder(b, 7);
      sample_ = screen_files::AddSampleFrontEnd(b, 0, 7, 1);
      play_ = screen_files::AddSamplePlayScreens(b, sample_, 7);
    });
    ASSERT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    fe_ = GetFrontEndState();
    ASSERT_NE(fe_, nullptr);
    services_.front_end = fe_;  // the state answers the commands itself
    screens_ = GameNew<Screens>();
    screens_->set_services(&services_);
    fe_->screenManager = screens_;  // the state's, destroyed with it
    host_.state = fe_;
    SetElementHost(&host_);
    run_ = Id(world_files::kSampleRunDescriptionName);
    world_ = Id(level_files::kSampleDescriptionName);
  }
  void TearDown() override {
    SetElementHost(nullptr);
    screens_->PopAll();
    world_test::WorldTest::TearDown();
    data_fault_control::SetQuitHandler(nullptr);
  }

  // Pushes the screen file and runs the updates in which its items come into view.
  void Open(int file) {
    ASSERT_TRUE(screens_->PushScreen(static_cast<uint32_t>(file), 0));
    Idle(70);
    screens_->handled.clear();
  }
  void Idle(int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      GetEngine()->input_events().BeginStep();
      screens_->Update();
    }
  }
  // One step with the button pressed through the game's input, then one without (it carries out what
  // the step queued).
  void Press(int button) {
    GetGame()->OnButton(true, button);
    GetEngine()->input_events().BeginStep();
    screens_->Update();
    GetGame()->OnButton(false, button);
    Idle();
  }
  Screen* Top() { return screens_->GetTopScreen(); }
  std::string TopName() { return screens_->IsEmpty() ? "" : Top()->name(); }
  std::string FocusedName() {
    Screen* focused = screens_->GetFocusedElement();
    return focused != nullptr && focused->name() != nullptr ? focused->name() : "";
  }
  OptionsData& Options() { return *GetEngine()->storage_manager()->GetOptions(); }
  Words Push(int file) { return {1, static_cast<uint32_t>(file), 0}; }

  // The text draws of one frame of the screens.
  std::vector<gfx::control::DrawRecord> DrawnTexts() {
    GfxDevice* device = renderer_->mainDevice;
    const size_t mark = gfx::control::CurrentFrame(device).size();
    screens_->Draw(renderer_, 1.0f);
    std::vector<gfx::control::DrawRecord> texts;
    for (const auto& d : gfx::control::CurrentFrameDraws(device, mark))
      if (d.constants != nullptr && d.constants->technique == "Text") texts.push_back(d);
    return texts;
  }
  static ScreenVertex FirstVertex(const gfx::control::DrawRecord& draw) {
    ScreenVertex v{};
    if (draw.vertices.size() >= sizeof v) std::memcpy(&v, draw.vertices.data(), sizeof v);
    return v;
  }
  screen_files::SampleFrontEnd sample_;
  FrontEndState* fe_ = nullptr;
  Services services_;
  Host host_;
  Screens* screens_ = nullptr;
  int32_t run_ = -1, world_ = -1;
  screen_files::SamplePlayScreens play_;
};

// From the main menu, pad presses in order: where the focus is, the command lists handed over and the
// screen on top afterwards.
TEST_F(SampleFrontEndTest, TheMainMenuMovesWithThePadAndIssuesItsCommands) {
  struct Case {
    std::vector<int> presses;
    const char* focused;  // on the main menu, or "" when another screen is on top
    std::vector<Words> handled;
    const char* top;
  };
  const Case cases[] = {
      {{}, "start", {}, "main"},
      {{kDown, kDown}, "continue", {}, "main"},
      {{kUp}, "quit", {}, "main"},                          // wraps to the last item
      {{kUp, kDown}, "start", {}, "main"},                  // and back to the first
      {{kLeft, kRight}, "start", {}, "main"},               // no other list in the row
      {{kBack}, "start", {}, "main"},                       // B on the main menu does nothing
      {{kAccept}, "", {Push(sample_.levels)}, "levels"},
      {{kDown, kDown, kDown, kAccept}, "", {Push(sample_.progress)}, "progress"},
      {{kDown, kDown, kDown, kDown, kAccept}, "", {Push(sample_.leaderboards)}, "leaderboards"},
      {{kDown, kDown, kDown, kDown, kDown, kAccept}, "", {Push(sample_.options)}, "options"},
      {{kUp, kAccept}, "quit", {{8}}, "main"},
      // New game with no saved progress: no confirmation; the loading page runs the queued new run.
      {{kDown, kAccept}, "", {{10, 19, 7, 0}, {19, 7, 0}, {7, 0}}, "loading"},
      {{kDown, kDown, kAccept}, "", {{19, 23, 0}, {23, 0}}, "loading"},
  };
  for (const Case& c : cases) {
    std::string presses;
    for (int p : c.presses) presses += std::to_string(p) + " ";
    SCOPED_TRACE(presses);
    screens_->PopAll();
    services_.exit = false;
    Open(sample_.main_menu);
    for (int p : c.presses) Press(p);
    EXPECT_EQ(TopName(), c.top);
    if (std::string(c.top) == "main") {
      EXPECT_EQ(FocusedName(), c.focused);
      EXPECT_TRUE(screens_->background_enabled());
    }
    EXPECT_EQ(screens_->handled, c.handled);
    EXPECT_EQ(services_.exit, c.handled == std::vector<Words>{{8}});
  }
}

// The other pages: presses from where each opens, the command lists handed over and the top afterwards.
TEST_F(SampleFrontEndTest, TheConfirmationProgressAndPlayPagesIssueTheirCommands) {
  struct Case {
    int file;
    std::vector<int> presses;
    std::vector<Words> handled;
    const char* top;
  };
  const Case cases[] = {
      {sample_.confirm_new_game, {kAccept}, {{3, 19, 7, 0}, {19, 7, 0}, {7, 0}}, "loading"},
      {sample_.confirm_new_game, {kDown, kAccept}, {{3}}, ""},
      {sample_.confirm_new_game, {kBack}, {{3}}, ""},
      // One saved game without a storage device: its entry continues slot 0.
      {sample_.progress, {kAccept}, {{22, 0}}, "progress"},
      {sample_.progress, {kBack}, {{3}}, ""},
      {play_.pause, {kAccept}, {{3}}, ""},
      {play_.pause, {kDown, kAccept}, {{3, 14}, {14}}, ""},
      {play_.pause, {kUp, kAccept}, {{3, 13}, {13}}, ""},
      {play_.pause, {kBack}, {{3}}, ""},
      // After a completed level: A is the loading tips' own (nothing is loaded here), B leaves.
      {play_.transition, {kAccept}, {}, "transition"},
      {play_.transition, {kBack}, {{3, 13}, {13}}, ""},
      // After a lost level: the level again or the front end; B does nothing.
      {play_.level_end, {kAccept}, {{3, 14}, {14}}, ""},
      {play_.level_end, {kDown, kAccept}, {{3, 13}, {13}}, ""},
      {play_.level_end, {kBack}, {}, "level_end"},
      {play_.results, {kAccept}, {{3, 16}, {16}}, ""},
      {play_.results, {kUp, kAccept}, {{3, 13}, {13}}, ""},
      {play_.results, {kBack}, {}, "results_run"},
  };
  for (const Case& c : cases) {
    std::string presses;
    for (int p : c.presses) presses += std::to_string(p) + " ";
    SCOPED_TRACE(std::to_string(c.file) + ": " + presses);
    screens_->PopAll();
    Open(c.file);
    for (int p : c.presses) Press(p);
    EXPECT_EQ(screens_->handled, c.handled);
    EXPECT_EQ(TopName(), c.top);
  }
  // The values the pages show: the level in play's time and score, the run's totals, the focused level's best.
  const struct {
    int file;
    const char* name;
    int32_t value;
  } values[] = {{play_.transition, "time", 0}, {play_.transition, "score", 1}, {play_.results, "total_time", 14},
                {play_.results, "total_score", 15}, {sample_.levels, "best_time", 0}};
  for (const auto& v : values) {
    screens_->PopAll();
    Open(v.file);
    auto* shown = dynamic_cast<ValueTextElement*>(Top()->FindByName(v.name));
    ASSERT_NE(shown, nullptr) << v.name;
    EXPECT_EQ(shown->value_id(), v.value) << v.name;
  }
  // The results page asks for A only once the next level is ready.
  screens_->PopAll();
  Open(play_.transition);
  EXPECT_FALSE(Top()->FindByName(guest_data::kLoadingTipsReadyShownName)->visible());
  EXPECT_TRUE(Top()->FindByName(guest_data::kLoadingTipsReadyHiddenNames[0])->visible());
  // The progress entry names the level the saved game goes on with and its play time.
  screens_->PopAll();
  Open(sample_.progress);
  Screen* entries = Top()->FindByName("entries");
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(entries->child_count(), 1);
  const LevelInfo* first = fe_->GetLevelForRow(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(entries->child(0)->text(), std::string(GetString(static_cast<uint32_t>(first->NameTextId()))) + "  0:00");
}

// The path into play: main menu, start, the level list, the first level chosen, its loading page.
TEST_F(SampleFrontEndTest, ChoosingALevelLeadsThroughTheLoadingPageToThePendingLevel) {
  Open(sample_.main_menu);
  Press(kAccept);
  ASSERT_EQ(TopName(), "levels");
  EXPECT_TRUE(screens_->background_enabled());
  Idle(240);  // the buttons come into view
  // One button per row the level order fills: row 0 the sample run, row 1 the sample world, locked
  // (disabled, the lock drawn) until the run is played.
  auto* list = dynamic_cast<MenuList*>(Top()->FindByName("level_list"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->child_count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* button = dynamic_cast<LevelButton*>(list->child(i));
    ASSERT_NE(button, nullptr) << i;
    EXPECT_EQ(button->levelId, i == 0 ? run_ : world_) << i;
    EXPECT_EQ(button->disabled(), i != 0) << i;
  }
  EXPECT_EQ(FocusedName(), "");  // built buttons carry no name; the focus is the first one
  EXPECT_EQ(screens_->GetFocusedElement(), list->child(0));
  // Down skips the locked buttons and comes back; the locked hint stays hidden on an open level.
  Press(kDown);
  EXPECT_EQ(screens_->GetFocusedElement(), list->child(0));
  EXPECT_FALSE(Top()->FindByName("locked")->visible());

  screens_->handled.clear();
  Press(kAccept);
  EXPECT_EQ(screens_->handled, (std::vector<Words>{{19, 6, static_cast<uint32_t>(run_)},
                                                   {6, static_cast<uint32_t>(run_)}}));
  EXPECT_EQ(TopName(), guest_data::kScreenLoadingElementName);
  EXPECT_FALSE(Top()->FindByName(guest_data::kLoadingTipsReadyShownName)->visible()) << "no prompt while loading";
  // The menus show the particle background behind them; the loading page does not.
  EXPECT_FALSE(screens_->background_enabled());
  ASSERT_NE(fe_->pendingLevel, nullptr);
  EXPECT_EQ(fe_->pendingLevel->fileId, run_);
  EXPECT_EQ(fe_->GetReturnLevelId(), run_);
  // The loading page shows one of its tips for every level (this engine is not in the front-end state, so
  // no level row is known to it) and hides the others.
  Screen* tips = Top()->FindByName(guest_data::kLoadingTipsElementName);
  ASSERT_NE(tips, nullptr);
  ASSERT_EQ(tips->child_count(), 4);
  int shown = 0;
  for (int i = 0; i < 4; ++i)
    if (tips->child(i)->visible()) {
      ++shown;
      EXPECT_STREQ(tips->child(i)->name(), guest_data::kLoadingTipsCommonName);
    }
  EXPECT_EQ(shown, 1);
  // B on the loading page does nothing.
  screens_->handled.clear();
  Press(kBack);
  EXPECT_EQ(TopName(), guest_data::kScreenLoadingElementName);
  EXPECT_EQ(screens_->handled, std::vector<Words>{});
  // The way back from the level list is B.
  screens_->PopAll();
  Open(sample_.main_menu);
  Press(kAccept);
  Press(kBack);
  EXPECT_EQ(TopName(), "main");
}

// The leaderboards page: the board's ten rows made from its template, every page element it shows found,
// the offline message up while no one is online, B back; the rival card page with its fifteen rows of two
// columns. (A board's rows and the card opened from one, online, are played end to end.)
TEST_F(SampleFrontEndTest, TheLeaderboardAndRivalCardPagesHoldWhatTheirElementsFind) {
  Open(sample_.leaderboards);
  ASSERT_EQ(TopName(), "leaderboards");
  auto* board = dynamic_cast<LeaderboardList*>(Top()->FindByName(guest_data::kRivalSourceElementName));
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->child_count(), LeaderboardList::kRows);
  for (int i = 0; i < LeaderboardList::kRows; ++i) {
    ASSERT_NE(board->row(i), nullptr) << i;
    EXPECT_EQ(board->row(i)->child_count(), 4) << i;  // rank, name, time, rating
  }
  for (Screen* found : {board->offlineMessage, board->waitMessage, board->tabBar, board->titleLabel,
                        board->noScoreMessage, board->friendsOnlyMessage, board->xHint})
    EXPECT_NE(found, nullptr);
  ASSERT_NE(board->tabBar, nullptr);
  EXPECT_EQ(board->tabBar->child_count(), 3);
  ASSERT_NE(board->offlineMessage, nullptr);
  EXPECT_TRUE(board->offlineMessage->visible());
  EXPECT_STREQ(Top()->FindByName("heading")->text(), "Leaderboards");
  Press(kBack);
  EXPECT_TRUE(screens_->IsEmpty());

  // The card is looked at as it is pushed: with no one online it leaves at its first updates.
  ASSERT_TRUE(screens_->PushScreen(static_cast<uint32_t>(sample_.rival_card), 0));
  ASSERT_EQ(TopName(), "rival_card");
  auto* card = dynamic_cast<RivalCard*>(Top()->FindByName("card"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->child_count(), RivalCard::kRows);
  for (int i = 0; i < RivalCard::kRows; ++i) {
    EXPECT_NE(card->child(i)->FindByName(guest_data::kRivalColumnName), nullptr) << i;
    EXPECT_NE(card->child(i)->FindByName(guest_data::kRivalOwnColumnName), nullptr) << i;
  }
  Idle(2);
  EXPECT_TRUE(screens_->IsEmpty());
}

// The options page: up and down move between the settings, left and right change the one with the focus,
// accept applies them all, B goes back.
// The shared particle engine runs on while a page with the background is shown (the main menu), and stands
// still under one without it (the pause page over a halted world): nothing moves while the game is paused.
TEST_F(SampleFrontEndTest, TheParticlesStandStillUnderAPageWithoutTheBackground) {
  ParticleEngine* shared = screens_->shared_engine();
  ASSERT_NE(shared, nullptr);
  struct Case {
    int file;
    bool moves;
  };
  for (const Case& c : {Case{play_.pause, false}, Case{sample_.main_menu, true}, Case{play_.pause, false}}) {
    SCOPED_TRACE(c.file);
    screens_->PopAll();
    Open(c.file);
    const float before = shared->clock;
    for (int i = 0; i < 5; ++i) screens_->DrawBackground(GetEngine()->renderer());
    EXPECT_EQ(shared->clock != before, c.moves);
  }
}

TEST_F(SampleFrontEndTest, TheOptionsChangeWithLeftAndRightAndApplyOnAccept) {
  struct Case {
    std::vector<int> presses;
    const char* focused;
    uint8_t vibration, hints;
    int32_t language;
    const char* title;  // the page's title after the presses
  };
  const Case cases[] = {
      {{kDown, kRight}, "vibration", 1, 1, 0, "Options"},  // changed, not applied
      {{kDown, kRight, kAccept}, "vibration", 0, 1, 0, "Options"},
      {{kDown, kDown, kLeft, kAccept}, "hints", 1, 0, 0, "Options"},
      {{kDown, kRight, kRight, kAccept}, "vibration", 1, 1, 0, "Options"},  // round to where it was
      {{kRight, kAccept}, "language", 1, 1, 1, "Options"},                 // the French texts
  };
  for (const Case& c : cases) {
    std::string presses;
    for (int p : c.presses) presses += std::to_string(p) + " ";
    SCOPED_TRACE(presses);
    screens_->PopAll();
    Options().language = 0;
    Options().vibration = 1;
    Options().hints = 1;
    fe_->ApplyOptions();
    Open(sample_.options);
    for (int p : c.presses) Press(p);
    ASSERT_EQ(TopName(), "options");
    EXPECT_EQ(FocusedName(), c.focused);
    EXPECT_EQ(Options().vibration, c.vibration);
    EXPECT_EQ(Options().hints, c.hints);
    EXPECT_EQ(Options().language, c.language);
    EXPECT_STREQ(Top()->FindByName("title")->text(), c.title);
  }
  // The selectors' texts: the label and the option shown; in French after the language changed.
  screens_->PopAll();
  Options().language = 0;
  fe_->ApplyOptions();
  Open(sample_.options);
  EXPECT_STREQ(Top()->FindByName("vibration")->text(), "Vibration: On");
  Press(kDown);
  Press(kLeft);
  EXPECT_STREQ(Top()->FindByName("vibration")->text(), "Vibration: Off");
  Press(kUp);
  Press(kRight);
  Press(kAccept);
  EXPECT_EQ(Options().language, 1);
  EXPECT_STREQ(Top()->FindByName("title")->text(), "Options");
  EXPECT_STREQ(Top()->FindByName("vibration")->text(), "Vibration : Non");
  EXPECT_STREQ(Top()->FindByName("back")->text(), "Terminer");
  // Done goes back; so does B.
  Press(kUp);
  Press(kAccept);
  EXPECT_TRUE(screens_->IsEmpty());
  Open(sample_.options);
  Press(kBack);
  EXPECT_TRUE(screens_->IsEmpty());
}

// The brightness slider moves the live display value with left and right; accept keeps it.
TEST_F(SampleFrontEndTest, TheBrightnessSliderMovesTheDisplayValue) {
  Open(sample_.options);
  for (int i = 0; i < 3; ++i) Press(kDown);
  ASSERT_EQ(FocusedName(), "brightness");
  auto* slider = dynamic_cast<SliderElement*>(Top()->FindByName("brightness"));
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(slider->linked_element(), nullptr);
  const int32_t start = slider->position();
  Press(kRight);
  Press(kRight);
  EXPECT_EQ(slider->position(), start + 2);
  EXPECT_EQ(GetRendererDisplayValue(), slider->ValueOf(start + 2));
  Press(kAccept);
  EXPECT_EQ(Options().display_value, slider->ValueOf(start + 2));
}

// What the main menu draws: the title and every item's text, each inside its item's box; the focused
// item in the highlight colours, the others in the normal one; after a move the highlight follows.
TEST_F(SampleFrontEndTest, TheDeviceLogShowsTheFocusedItemHighlighted) {
  Open(sample_.main_menu);
  Screen* menu = Top()->FindByName("menu");
  ASSERT_NE(menu, nullptr);
  const char* names[] = {"start", "new_game", "continue", "progress", "leaderboards", "options", "quit"};
  for (int focused : {0, 1}) {
    SCOPED_TRACE(focused);
    if (focused == 1) Press(kDown);
    const auto texts = DrawnTexts();
    ASSERT_EQ(texts.size(), 8u);  // the title, then the items in order
    ASSERT_EQ(texts[0].vertex_count, 6u * 8);  // "Orvandel"
    // The title is centred on the middle of the frame.
    {
      std::vector<ScreenVertex> glyphs(texts[0].vertices.size() / sizeof(ScreenVertex));
      std::memcpy(glyphs.data(), texts[0].vertices.data(), glyphs.size() * sizeof(ScreenVertex));
      float left = glyphs[0].x, right = glyphs[0].x;
      for (const ScreenVertex& g : glyphs) {
        left = std::min(left, g.x);
        right = std::max(right, g.x);
      }
      EXPECT_NEAR((left + right) / 2, 640.0f, 2.0f);
    }
    for (int i = 0; i < 7; ++i) {
      const Screen* item = Top()->FindByName(names[i]);
      ASSERT_NE(item, nullptr);
      const std::string text = item->text();
      EXPECT_EQ(texts[1 + i].vertex_count, 6u * (text.size() - std::count(text.begin(), text.end(), ' ')))
          << names[i];  // a glyph a letter
      const int32_t x = menu->x() + item->x(), y = menu->y() + item->y();  // the page is at 0, 0
      const ScreenVertex v = FirstVertex(texts[1 + i]);
      EXPECT_GE(v.x, x - 1.0f) << names[i];
      EXPECT_LE(v.x, x + item->width()) << names[i];
      EXPECT_GE(v.y, y - 1.0f) << names[i];
      EXPECT_LE(v.y, y + item->height()) << names[i];
      const bool highlighted = i == focused;
      EXPECT_EQ(item->highlighted(), highlighted) << names[i];
      EXPECT_EQ(v.colour == 0xFFEEEEEE, !highlighted) << names[i] << std::hex << " " << v.colour;
    }
  }
}

}  // namespace
