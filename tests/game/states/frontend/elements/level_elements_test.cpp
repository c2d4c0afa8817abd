// The level choice and loading elements over a front end of hand-made levels: level buttons with their
// visibility and lock, the level list built from the level order, the locked-level hint, the progress
// entries and the loading tips.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/services/progress_data.h"
#include "game/states/front_end_state.h"
#include "game/states/frontend/elements/level_button.h"
#include "game/states/frontend/elements/level_list.h"
#include "game/states/frontend/elements/level_locked_hint.h"
#include "game/states/frontend/elements/loading_tips.h"
#include "game/states/frontend/elements/progress_entry.h"
#include "game/states/frontend/elements/progress_entry_list.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/level_order.h"
#include "game/services/background_loader.h"
#include "game/states/title_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "tests/game/states/frontend/elements/element_fixture.h"

namespace element_test {
namespace {

constexpr int32_t kFirstLevel = 100;
constexpr int kLevels = 5;

// The game's manager, recording the commands it is handed.
class Screens : public GameScreenManager {
 public:
  // Whether a button's command can run now is the element conditions' concern (their own tests); here a
  // button is disabled by its level's rules only.
  void OnScreenLoaded(Screen*) override {}
  bool HandleCommand(const uint32_t* words, int32_t count, Screen* issuer) override {
    handled.emplace_back(words, words + count);
    issuers.push_back(issuer);
    return true;
  }
  std::vector<std::vector<uint32_t>> handled;
  std::vector<Screen*> issuers;
};

class LevelElementsTest : public ElementTest {
 protected:
  void SetUp() override {
    // A refused record is reported, and the title goes on.
    data_fault_control::ResetFaults();
    data_fault_control::SetQuitHandler([] {});
    // Text ids: 0 to 4 the levels' names, then the percentage text.
    Start({"Cellar", "Tower", "Bridge", "Vault", "Roof", "Loaded %d%% (%s)"});
    TopStateManager* machine = GetTopStateManager();
    ASSERT_NE(machine, nullptr);
    front_end_ = GameNew<FrontEndState>(machine, nullptr);
    for (int i = 0; i < kLevels; ++i) {
      LevelInfo* level = GameNew<LevelInfo>();
      level->fileId = kFirstLevel + i;
      level->settingWords[1] = static_cast<uint32_t>(i);  // its name's text id
      level->countsLevelTime = 1;
      front_end_->levels[i] = level;
    }
    front_end_->levelCount = kLevels;
    front_end_->progress = GameNew<ProgressData>();
    front_end_->progress->slot = 0;
    ASSERT_TRUE(machine->Adopt(front_end_));
    ASSERT_EQ(GetFrontEndState(), front_end_);
  }
  void TearDown() override {
    front_end_->screenManager = nullptr;  // the test's
    screens_.PopAll();
    own_.clear();
    ElementTest::TearDown();
    data_fault_control::SetQuitHandler(nullptr);
  }
  LevelInfo* Level(int i) { return front_end_->levels[i]; }
  // Rows 0 to count - 1 hold the levels in turn, the others none.
  void Order(int count) {
    for (int r = 0; r < kLevelOrderRows; ++r) {
      front_end_->rowLevels[r] = front_end_->rowAlternates[r] = r < count ? Level(r % kLevels) : nullptr;
      if (r < count && r < kLevels) Level(r)->index = r;
    }
  }
  template <class T = Screen>
  T* LoadTree(const Element& element) {
    Screen* s = screens_.CreateScreenFromStream(StreamOf(element), nullptr, 0);
    if (s == nullptr) return nullptr;
    own_.emplace_back(s);
    return s->load_failed() ? nullptr : dynamic_cast<T*>(s);
  }
  static Element Root(std::vector<Element> children) {
    Element root = screen_files::Leaf(0, "page");
    root.has_children = true;
    root.children = std::move(children);
    return root;
  }
  static Element Button(int32_t level_id, const std::string& name = "button") {
    Element e = screen_files::Leaf(5, name);
    e.class_fields = Words({static_cast<uint32_t>(level_id)});
    return e;
  }
  static Element List(uint32_t type, std::vector<Element> children, int32_t selected = 0) {
    Element e = screen_files::Leaf(type, "list");
    e.class_fields = Words({static_cast<uint32_t>(selected), 4});
    e.has_children = !children.empty();
    e.children = std::move(children);
    return e;
  }

  FrontEndState* front_end_ = nullptr;
  Screens screens_;
  std::vector<std::unique_ptr<Screen>> own_;
};

TEST_F(LevelElementsTest, ALevelButtonNamesItsLevelAndPressingItSetsThePendingLevel) {
  Order(3);
  Screen* page = LoadTree(Root({Button(kFirstLevel + 1), Button(999, "unknown")}));
  ASSERT_NE(page, nullptr);
  auto* button = dynamic_cast<LevelButton*>(page->child(0));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->levelId, kFirstLevel + 1);
  EXPECT_STREQ(button->text(), "Tower");
  EXPECT_EQ(button->GetFocusedLevelId(), kFirstLevel + 1);
  button->Press();
  ASSERT_EQ(screens_.handled.size(), 1u);
  EXPECT_EQ(screens_.handled[0], (std::vector<uint32_t>{19, 6, kFirstLevel + 1}));
  // A level the front end does not know: no command and no text.
  auto* unknown = dynamic_cast<LevelButton*>(page->child(1));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->command_count(0), 0);
  EXPECT_EQ(unknown->text(), nullptr);
  EXPECT_TRUE(unknown->visible());
  // A record cut before its level id is refused.
  Element cut = Button(kFirstLevel);
  cut.class_fields.clear();
  data_fault_control::ResetFaults();
  EXPECT_EQ(LoadTree(Root({cut})), nullptr);
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
}

TEST_F(LevelElementsTest, ButtonsOfAlternatesAndOfRowsWithAlternatesShowByTheTimeUsed) {
  // Row 3 holds level 3 with level 4 as its alternate; rows 0 to 2 are timed.
  Order(3);
  front_end_->rowLevels[3] = Level(3);
  front_end_->rowAlternates[3] = Level(4);
  Level(3)->index = 3;
  const struct {
    uint32_t steps_per_row;
    int level;
    bool shown;
  } cases[] = {
      {0, 3, true},        {0, 4, false},  // within time: the row's level, not its alternate
      {80000, 3, false},   {80000, 4, true},
      {80000, 1, true},    {0, 1, true},   // a row without an alternate always shows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.steps_per_row << " level " << c.level);
    for (int r = 0; r < 3; ++r) front_end_->progress->SetStat(r, 0, c.steps_per_row);
    Element e = Button(kFirstLevel + c.level);
    e.width = 120;
    e.height = 24;
    Screen* page = LoadTree(Root({e}));
    ASSERT_NE(page, nullptr);
    auto* button = static_cast<LevelButton*>(page->child(0));
    EXPECT_EQ(button->visible(), c.shown);
    EXPECT_EQ(button->disabled(), !c.shown);
    EXPECT_EQ(button->width(), c.shown ? 120 : 0);
    EXPECT_EQ(button->height(), c.shown ? 24 : 0);
  }
}

TEST_F(LevelElementsTest, ADisabledButtonDrawsItsLockOverItself) {
  Order(1);
  Screen* page = LoadTree(Root({Button(kFirstLevel)}));
  ASSERT_NE(page, nullptr);
  auto* button = static_cast<LevelButton*>(page->child(0));
  ASSERT_NE(button->lockImage, nullptr);
  ScreenFrame frame{0, 0, 1280, 720, 1.0f};
  size_t mark = Mark();
  button->DrawSelf(frame, renderer_);
  const size_t enabled = DrawsSince(mark).size();
  button->set_disabled(true);
  mark = Mark();
  button->DrawSelf(frame, renderer_);
  EXPECT_EQ(DrawsSince(mark).size(), enabled + 1);
}

TEST_F(LevelElementsTest, TheLevelListHasOneButtonPerRowStyledLikeItsTemplate) {
  Order(22);  // row 22 holds no level: it gets no button
  Element own = screen_files::Leaf(0, "heading");
  Element style = screen_files::Leaf(0, "template");
  style.colours[0] = 0xFF123456;
  style.text_scale = 0x20000;
  auto* list = dynamic_cast<LevelList*>(LoadTree(Root({List(7, {own, style})}))->child(0));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->child_count(), 1 + 22);
  EXPECT_STREQ(list->child(0)->name(), "heading");
  for (int r = 0; r < 22; ++r) {
    SCOPED_TRACE(r);
    auto* button = dynamic_cast<LevelButton*>(list->child(1 + r));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->type_code(), 5);
    EXPECT_EQ(button->levelId, kFirstLevel + r % kLevels);
    EXPECT_EQ(button->command_words(0)[2], static_cast<uint32_t>(kFirstLevel + r % kLevels));
    EXPECT_EQ(button->colours()[0], 0xFF123456u);
    EXPECT_EQ(button->text_scale(), 0x20000);
    EXPECT_EQ(button->width(), button->MeasureTextWidth(button->text()));  // sized to its name
  }
  EXPECT_STREQ(list->child(2)->text(), "Tower");

  // Without children: every row's button, sized to its text.
  auto* bare = dynamic_cast<LevelList*>(LoadTree(Root({List(7, {}, -1)}))->child(0));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->child_count(), 22);
  EXPECT_EQ(bare->child(0)->width(), bare->MeasureTextWidth("Cellar"));

  // A lone child is the template: only the buttons stay.
  auto* styled = dynamic_cast<LevelList*>(LoadTree(Root({List(7, {style}, 0)}))->child(0));
  ASSERT_NE(styled, nullptr);
  EXPECT_EQ(styled->child_count(), 22);
  EXPECT_EQ(styled->FindByName("template"), nullptr);
  EXPECT_EQ(styled->child(0)->colours()[0], 0xFF123456u);

  // The file's own items and the rows share the list's 32 places.
  std::vector<Element> many;
  for (int i = 0; i < 12; ++i) many.push_back(screen_files::Leaf(0, "item" + std::to_string(i)));
  auto* full = dynamic_cast<LevelList*>(LoadTree(Root({List(7, many, 11)}))->child(0));
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->child_count(), Screen::kMaxChildren);
  EXPECT_EQ(full->selected(), 11);
}

TEST_F(LevelElementsTest, AHiddenButtonLeavesNoGapOnceTheListIsLaidOutAgain) {
  Order(3);
  auto* list = dynamic_cast<LevelList*>(LoadTree(Root({List(7, {}, 0)}))->child(0));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->child_count(), 3);
  const int32_t full_height = list->height();
  const int32_t hidden_height = list->child(1)->height();
  ASSERT_GT(hidden_height, 0);
  // Row 1's level becomes the alternate of a row whose level is within time: its button hides.
  front_end_->rowLevels[4] = Level(3);
  front_end_->rowAlternates[4] = Level(1);
  Level(3)->index = 4;
  list->RefreshTexts();
  EXPECT_FALSE(list->child(1)->visible());
  EXPECT_EQ(list->child(1)->height(), 0);
  EXPECT_EQ(list->height(), full_height - hidden_height);
  EXPECT_EQ(list->child(2)->y(), list->child(0)->height() + 2 * list->row_spacing());
}

TEST_F(LevelElementsTest, TheLockedHintShowsWhileTheFocusedLevelIsNotAvailable) {
  Order(5);
  front_end_->screenManager = &screens_;
  const struct {
    int32_t focus;
    int used_rows;
    bool shown;
  } cases[] = {{0, 0, false}, {3, 0, true}, {3, 3, false}, {-1, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focus);
    for (int r = 0; r < kLevelOrderRows; ++r) front_end_->progress->SetStat(r, 0, r < c.used_rows ? 10 : 0);
    screens_.PopAll();
    // The list has a template child: an element that makes children at load counts as one with children.
    Element page = Root({List(7, {screen_files::Leaf(0, "template")}, c.focus), screen_files::Leaf(6, "locked")});
    ASSERT_TRUE(screens_.PushScreenFromStream(StreamOf(page), 0));
    auto* hint = dynamic_cast<LevelLockedHint*>(screens_.FindInTopScreen("locked"));
    ASSERT_NE(hint, nullptr);
    hint->Animate();
    EXPECT_EQ(hint->visible(), c.shown);
  }
}

TEST_F(LevelElementsTest, ProgressEntriesNameTheLevelReachedAndThePlayTime) {
  Order(kLevelOrderRows);
  Screen parent(0, &screens_, nullptr);
  ProgressData record;
  const struct {
    int used_rows;
    uint32_t steps_per_row;
    const char* text;
  } cases[] = {
      {0, 0, "Cellar  0:00"},
      {2, 108000, "Bridge  60:00"},               // 216,000 steps is an hour
      {1, 60 * 75 + 59, "Tower  1:15"},
      {kLevelOrderRows, 60, "Bridge  0:23"},      // every row used: the last row's level (22 % 5)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.used_rows);
    for (int r = 0; r < kLevelOrderRows; ++r) record.SetStat(r, 0, r < c.used_rows ? c.steps_per_row : 0);
    ProgressEntry entry(2, &record, 1, &parent);
    EXPECT_STREQ(entry.text(), c.text);
    ASSERT_EQ(entry.command_count(0), 2);
    EXPECT_EQ(entry.command_words(0)[0], 22u);
    EXPECT_EQ(entry.command_words(0)[1], 2u);
  }
  // Without a record (no storage device) the entry has no text.
  ProgressEntry lone(0, nullptr, 0, &parent);
  EXPECT_EQ(lone.text(), nullptr);
  ASSERT_EQ(lone.command_count(0), 3);
  EXPECT_EQ(lone.command_words(0)[0], 1u);
  EXPECT_EQ(lone.command_words(0)[2], 0u);
}

TEST_F(LevelElementsTest, AProgressListWithoutAStorageDeviceHasOneEntry) {
  Order(3);
  Element style = screen_files::Leaf(0, "template");
  style.colours[0] = 0xFF00FF00;
  for (uint32_t type : {10u, 11u}) {
    SCOPED_TRACE(type);
    auto* list = dynamic_cast<ProgressEntryList*>(LoadTree(Root({List(type, {style})}))->child(0));
    ASSERT_NE(list, nullptr);
    // Type 10 keeps its first child as the style; type 11 takes its last child out as the template.
    ASSERT_EQ(list->child_count(), type == 10 ? 2 : 1);
    auto* entry = dynamic_cast<ProgressEntry*>(list->child(list->child_count() - 1));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->colours()[0], 0xFF00FF00u);
    EXPECT_EQ(entry->command_words(0)[0], type == 10 ? 1u : 22u);
    screens_.handled.clear();
    entry->Press();
    ASSERT_EQ(screens_.handled.size(), 1u);
    EXPECT_EQ(screens_.handled[0].back(), 0u);  // the entry's index
  }
}

TEST_F(LevelElementsTest, TipNamesSuitTheirRows) {
  const struct {
    const char* name;
    int32_t row;
    bool suits;
  } cases[] = {{"3,7,12", 3, true},  {"3,7,12", 7, true}, {"3,7,12", 12, true}, {"3,7,12", 4, false},
               {"all", 5, true},     {"all", -1, true},   {"5", 5, true},        {nullptr, 0, false},
               {"99999999999999999999", 1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(LoadingTips::TipSuitsRow(c.name, c.row), c.suits) << (c.name != nullptr ? c.name : "null") << c.row;
  }
}

TEST_F(LevelElementsTest, ThePercentageTextTakesOnlyItsNumber) {
  const struct {
    const char* text;
    int capacity;
    const char* out;
  } cases[] = {{"Loaded %d%%", 64, "Loaded 42%"},
               {"%s %n %d %d", 64, "%s %n 42 %d"},  // only one number; nothing else is a format
               {"Loading %d", 10, "Loading 4"},     // cut to the buffer
               {"", 8, ""}};
  for (const auto& c : cases) {
    char out[65];
    std::memset(out, 'x', sizeof out);
    LoadingTips::FormatPercent(out, c.capacity, c.text, 42);
    EXPECT_STREQ(out, c.out) << c.text;
    EXPECT_EQ(out[c.capacity], 'x');
  }
}

TEST_F(LevelElementsTest, LoadingTipsShowOneSuitableTipAndRunTheLevelQueue) {
  Order(5);
  const uint32_t queue[2] = {5, 7};
  front_end_->SetLevelQueue(queue, 2);
  Element tips = screen_files::Leaf(23, "tips");
  tips.text_id = 5;
  tips.class_fields = Words({3000});
  tips.has_children = true;
  tips.children = {screen_files::Leaf(0, "1,2"), screen_files::Leaf(0, "3,4"), screen_files::Leaf(0, "all")};
  Element hidden = screen_files::Leaf(0, guest_data::kLoadingTipsHiddenElementName);
  auto* element = dynamic_cast<LoadingTips*>(LoadTree(Root({hidden, tips}))->child(1));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->tipTime, 3000);
  EXPECT_FALSE(element->GetParent()->child(0)->visible());
  // The queue became its first command list and ran at once; the front end's queue is empty.
  ASSERT_EQ(screens_.handled.size(), 1u);
  EXPECT_EQ(screens_.handled[0], (std::vector<uint32_t>{5, 7}));
  EXPECT_EQ(front_end_->levelQueueCount, 0);
  // No loader: nothing to wait for and the whole preload done.
  EXPECT_TRUE(element->IsPreloadStopped());
  element->UpdateText();
  EXPECT_STREQ(element->text(), "Loaded 100% (%s)");
  // While shown, one step runs a frame.
  GetTopStateManager()->set_stop_flag(false);
  element->Animate();
  EXPECT_TRUE(GetTopStateManager()->stop_flag());
  GetTopStateManager()->set_stop_flag(false);

  const struct {
    int32_t row;
    std::vector<int32_t> allowed;
  } cases[] = {{3, {1, 2}}, {1, {0, 2}}, {9, {2}}, {-1, {2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    element->levelRow = c.row;
    for (int k = 0; k < 20; ++k) {
      quor::kernel::AdvanceVirtualClock(7);
      element->PickTip();
      ASSERT_NE(std::find(c.allowed.begin(), c.allowed.end(), element->shownTip), c.allowed.end()) << element->shownTip;
      for (int32_t i = 0; i < element->child_count(); ++i) EXPECT_EQ(element->child(i)->visible(), i == element->shownTip);
    }
  }
}

// The tips change after their time on the runtime clock, wherever the clock stands: its passing 2^31 ms
// or its wrap neither stops them nor changes them early.
TEST_F(LevelElementsTest, LoadingTipsChangeAfterTheirTimeWhereverTheClockStands) {
  Order(5);
  Element tips = screen_files::Leaf(23, "tips");
  tips.class_fields = Words({1000});
  tips.has_children = true;
  tips.children = {screen_files::Leaf(0, "a"), screen_files::Leaf(0, "b"), screen_files::Leaf(0, "c")};
  for (const uint32_t edge : kClockEdges) {
    SCOPED_TRACE(edge);
    AdvanceClockTo(edge + 500);
    auto* element = dynamic_cast<LoadingTips*>(LoadTree(Root({tips}))->child(0));
    ASSERT_NE(element, nullptr);
    // Row 0 counts its picks.
    element->levelRow = 0;
    element->tipsPicked = 1;
    const ScreenFrame frame{0, 0, 1280, 720, 1.0f};
    quor::kernel::AdvanceVirtualClock(999);  // past the edge, before the tip's time
    element->Draw(frame, renderer_);
    EXPECT_EQ(element->tipsPicked, 1);
    quor::kernel::AdvanceVirtualClock(1);
    element->Draw(frame, renderer_);
    EXPECT_EQ(element->tipsPicked, 2);
    EXPECT_EQ(element->shownTip, 0);
  }
}

TEST_F(LevelElementsTest, LoadingTipsWithoutChildrenOrWithoutSuitableOnesAndTheFirstLevelsTwoConfirmations) {
  Order(5);
  Element empty = screen_files::Leaf(23, "tips");
  empty.class_fields = Words({1000});
  auto* none = dynamic_cast<LoadingTips*>(LoadTree(Root({empty}))->child(0));
  ASSERT_NE(none, nullptr);
  none->PickTip();
  EXPECT_EQ(none->shownTip, -1);

  Element tips = empty;
  tips.has_children = true;
  tips.children = {screen_files::Leaf(0, "8"), screen_files::Leaf(0, "9")};
  auto* element = dynamic_cast<LoadingTips*>(LoadTree(Root({tips}))->child(0));
  ASSERT_NE(element, nullptr);
  // Row 4 has no tip of its own: either may show.
  element->levelRow = 4;
  element->PickTip();
  EXPECT_NE(element->shownTip, -1);

  // Row 0 shows its tips in order, and asks for A twice once ready.
  element->levelRow = 0;
  element->tipsPicked = 1;
  element->PickTip();
  EXPECT_EQ(element->shownTip, 0);
  bool confirmed = true;
  StepWith({kAccept}, [&] { confirmed = element->IsConfirmed(); });
  EXPECT_FALSE(confirmed);  // not ready yet
  element->SetReady();
  EXPECT_TRUE(element->ready);
  StepWith({}, [&] { confirmed = element->IsConfirmed(); });
  EXPECT_FALSE(confirmed);  // no A
  StepWith({kAccept}, [&] { confirmed = element->IsConfirmed(); });
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(element->shownTip, 1);  // the second tip
  StepWith({kAccept}, [&] { confirmed = element->IsConfirmed(); });
  EXPECT_TRUE(confirmed);
}

// The page stops the title's preload run when it is shown and finishes it once the loading thread has
// let go; only then may a level load start.
TEST_F(LevelElementsTest, LoadingTipsStopTheTitlesPreloadAndFinishItOnceItsThreadHasStopped) {
  TitleState* title = GetTitleState();
  ASSERT_NE(title, nullptr);
  title->loader = GameNew<BackgroundLoader>();
  BackgroundLoader* loader = title->loader;
  loader->BuildLoadList();
  ASSERT_GT(loader->list_count(), 0);
  loader->Start();
  ASSERT_TRUE(loader->IsActive());
  Element tips = screen_files::Leaf(23, "tips");
  tips.class_fields = Words({1000});
  auto* element = dynamic_cast<LoadingTips*>(LoadTree(Root({tips}))->child(0));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->loader, loader);
  EXPECT_FALSE(element->IsPreloadStopped()) << "the preload still runs";
  element->Animate();
  EXPECT_EQ(element->stopState, 1);
  EXPECT_FALSE(element->IsPreloadStopped());
  // Each frame looks again until the thread has stopped; then the run is finished with its files applied.
  for (int i = 0; i < 2000 && element->stopState != 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    element->Animate();
  }
  EXPECT_EQ(element->stopState, 2);
  EXPECT_TRUE(element->IsPreloadStopped());
  EXPECT_EQ(loader->state(), BackgroundLoader::kFinished);
  EXPECT_EQ(loader->thread(), kSysNullHandle) << "joined";
  // Later frames leave the finished loader alone.
  element->Animate();
  EXPECT_EQ(loader->state(), BackgroundLoader::kFinished);

  // A loader that was never started is not stopped: the page finds nothing to wait for.
  title->loader->Release();
  GameDelete(title->loader);
  title->loader = GameNew<BackgroundLoader>();
  auto* idle = dynamic_cast<LoadingTips*>(LoadTree(Root({tips}))->child(0));
  ASSERT_NE(idle, nullptr);
  idle->Animate();
  EXPECT_TRUE(idle->IsPreloadStopped());
  EXPECT_EQ(title->loader->state(), BackgroundLoader::kIdle);
}

// The gameplay state's transition screen asks the same element under its own names.
TEST_F(LevelElementsTest, LoadingTipsAnswerTheTransitionScreensQuestionsAsTheFrontEndsOnes) {
  Order(5);
  Element tips = screen_files::Leaf(23, "tips");
  tips.class_fields = Words({100000});
  tips.has_children = true;
  tips.children = {screen_files::Leaf(0, "all"), screen_files::Leaf(0, "all")};
  Element page = Root({tips, screen_files::Leaf(0, guest_data::kLoadingTipsReadyHiddenNames[0]),
                       screen_files::Leaf(0, guest_data::kLoadingTipsReadyShownName)});
  Screen* root = LoadTree(page);
  ASSERT_NE(root, nullptr);
  auto* element = dynamic_cast<LoadingProgressElement*>(root->child(0));
  ASSERT_NE(element, nullptr);
  auto* as_tips = static_cast<LoadingTips*>(root->child(0));
  root->child(2)->SetVisible(false);
  EXPECT_FALSE(element->IsLoadReady());
  bool confirmed = true;
  StepWith({kAccept}, [&] { confirmed = element->IsStartConfirmed(); });
  EXPECT_FALSE(confirmed) << "not before the load is complete";
  element->OnLoadComplete();
  EXPECT_TRUE(element->IsLoadReady());
  EXPECT_FALSE(root->child(1)->visible()) << "the loading parts hide";
  EXPECT_TRUE(root->child(2)->visible()) << "the continue prompt shows";
  StepWith({}, [&] { confirmed = element->IsStartConfirmed(); });
  EXPECT_FALSE(confirmed);
  // Row 0 asks twice, whichever interface asks.
  as_tips->levelRow = 0;
  as_tips->tipsPicked = 2;
  StepWith({kAccept}, [&] { confirmed = element->IsStartConfirmed(); });
  EXPECT_FALSE(confirmed);
  StepWith({kAccept}, [&] { confirmed = element->IsStartConfirmed(); });
  EXPECT_TRUE(confirmed);
}

}  // namespace
}  // namespace element_test
