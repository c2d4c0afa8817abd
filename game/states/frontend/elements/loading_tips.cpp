/*
 * Runs the panel of a loading page. Read takes over the front end's level queue, runs it as a
 * command and finds the level row, which ReadChildren then needs to pick the first tip. From there
 * Animate winds down the title's preload through stopState, while DrawSelf rotates the tips and
 * rewrites the percentage. SetReady switches the page to its ready look, and until then
 * IsConfirmed refuses a press.
 */
#include "game/states/frontend/elements/loading_tips.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/frame_clock.h"
#include "game/framework/guest_data.h"
#include "game/services/background_loader.h"
#include "game/states/front_end_state.h"
#include "game/states/frontend/elements/element_support.h"
#include "game/states/frontend/elements/level_element_support.h"
#include "game/states/frontend/elements/record_tail.h"
#include "game/states/frontend/screen_factory.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/level_state_base.h"
#include "game/states/text_tokens.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "game/states/title_state.h"
#include "game/states/gameplay_state.h"

namespace {

// Null when there is no title state or it owns no loader, so users of the result check it first.
BackgroundLoader* TitleLoader() {
  auto* owner = dynamic_cast<BackgroundLoaderOwner*>(GetTitleState());
  return owner != nullptr ? owner->GetBackgroundLoader() : nullptr;
}

// Without a loader both counts are 0, which UpdateText turns into 100 percent.
int32_t LoaderDone(const BackgroundLoader* loader, int32_t* total = nullptr) {
  int32_t done = 0, all = 0;
  if (loader != nullptr) loader->GetProgress(&done, &all);
  if (total != nullptr) *total = all;
  return done;
}

// The row of the level being loaded: the front end's pending level, or in play the one after the level
// of the gameplay world.
int32_t LoadingLevelRow() {
  Engine* engine = GetEngineOrNull();
  FrontEndState* front_end = GetFrontEndState();
  if (engine == nullptr || front_end == nullptr) return -1;
  if (engine->IsInFrontEnd()) return front_end->pendingLevel != nullptr ? front_end->pendingLevel->index : -1;
  if (!engine->IsInGameplay()) return -1;
  LevelStateBase* gameplay = GetGameplayState();
  const World* world =
      gameplay != nullptr && gameplay->activeHolder != nullptr ? gameplay->activeHolder->world : nullptr;
  const LevelInfo* next = world != nullptr ? front_end->GetNextLevel(world->levelInfo) : nullptr;
  return next != nullptr ? next->index : -1;
}

void ShowNamed(Screen* root, const char* name, bool visible) {
  if (Screen* element = root->FindByName(name)) element->SetVisible(visible);
}

}  // namespace

LoadingTips::LoadingTips(int32_t type_code, Screen* parent)
    : Screen(type_code, parent->manager(), parent), loader(TitleLoader()), tipClock(ElementClockMs()) {
  // Progress made before the page opened is the zero point of the percentage.
  progressAtOpen = LoaderDone(loader);
}

void LoadingTips::Read(MemoryStream& stream) {
  Screen::Read(stream);
  if (load_failed_) return;
  RecordTail in(stream);
  tipTime = in.S32();
  if (in.cut_short()) return FailLoad(stream, "the loading tips' record is cut short");
  if (FrontEndState* front_end = GetFrontEndState()) {
    int32_t ids[FrontEndState::kLevelQueueCapacity] = {};
    int32_t count = 0;
    front_end->GetLevelQueue(ids, &count);
    // The count is held to the room in the command list; a negative one becomes an empty list,
    // which Press ignores.
    if (count < 0) count = 0;
    if (count > kMaxCommandWords) count = kMaxCommandWords;
    command_counts_[0] = count;
    for (int32_t i = 0; i < count; ++i) command_words_[0][i] = static_cast<uint32_t>(ids[i]);
    // Emptied before Press runs the copy, so this does not wipe anything the commands themselves
    // may queue.
    front_end->ClearLevelQueue();
  }
  ShowNamed(GetRoot(), guest_data::kLoadingTipsHiddenElementName, false);
  Press();
  // Looked up after Press, so that it reflects any pending level the commands set.
  levelRow = LoadingLevelRow();
}

void LoadingTips::ReadChildren(MemoryStream& stream) {
  Screen::ReadChildren(stream);
  if (!load_failed_) PickTip();
}

void LoadingTips::Press() {
  if (command_counts_[0] >= 1) manager_->HandleCommand(command_words_[0], command_counts_[0], this);
}

// For the name "3,7" and row 7 the first piece reads as 3, the search moves past the comma, and
// the second piece matches. A piece without digits reads as 0 and so suits row 0.
bool LoadingTips::TipSuitsRow(const char* name, int32_t row) {
  if (name == nullptr) return false;
  if (std::strcmp(name, guest_data::kLoadingTipsCommonName) == 0) return true;
  for (const char* piece = name;;) {
    // Each piece is read as atoi reads it, held to the int range.
    const long value = std::strtol(piece, nullptr, 10);
    if (value == row) return true;
    const char* comma = std::strchr(piece, ',');
    if (comma == nullptr) return false;
    piece = comma + 1;
  }
}

// Counts the tips that suit the row, chooses an ordinal n among them, then walks the children to
// the nth. With children named "1", "2,3" and "3" at row 3 the count is 2, and an n of 2 shows the
// child at index 2.
void LoadingTips::PickTip() {
  Random random;
  random.SetSeed(ElementClockMs());
  int32_t count = 0;
  for (int32_t i = 0; i < child_count_; ++i)
    if (TipSuitsRow(children_[i]->name(), levelRow)) ++count;
  // When no tip suits the row, every child becomes a candidate.
  const bool any = count == 0;
  if (any) count = child_count_;
  // With no tip at all the draw is from an empty range and nothing is shown.
  int32_t n = random.NextInRange(1, count);
  // Row 0 ignores the draw: tipsPicked starts at 1 and rises with each pick, so the tips come in
  // child order and the last one stays once the count is reached.
  if (levelRow == 0) {
    n = tipsPicked < count ? tipsPicked : count;
    ++tipsPicked;
  }
  shownTip = -1;
  for (int32_t i = 0, seen = 0; i < child_count_ && shownTip == -1; ++i)
    if ((any || TipSuitsRow(children_[i]->name(), levelRow)) && ++seen == n) shownTip = i;
  FrontEndState* front_end = GetFrontEndState();
  Engine* engine = GetEngineOrNull();
  // In the front end one level, known by its file, shows no tip at all. The test comes after the
  // choice, so it overrides whatever was picked.
  if (levelRow >= 0 && front_end != nullptr && engine != nullptr && engine->IsInFrontEnd()) {
    const LevelInfo* level = front_end->GetLevelForRow(levelRow);
    if (level != nullptr && level->fileId == FindGameFile(guest_data::kLoadingTipsNoTipLevelFileName)) shownTip = -1;
  }
  // At most one child is visible; a shownTip of -1 hides them all.
  for (int32_t i = 0; i < child_count_; ++i) children_[i]->SetVisible(i == shownTip);
}

// With the value 50, "%d%% %d" becomes "50% %d": only the first conversion is replaced, and the
// second is copied as text. Output that does not fit is dropped.
void LoadingTips::FormatPercent(char* out, int capacity, const char* text, int32_t value) {
  if (capacity <= 0) return;
  int at = 0;
  bool used = false;
  auto put = [&](char c) {
    // One byte is kept back for the terminator written at the end.
    if (at < capacity - 1) out[at++] = c;
  };
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      put('%');
      ++p;
    } else if (p[0] == '%' && !used && (p[1] == 'd' || p[1] == 'i' || p[1] == 'u')) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", value);
      for (const char* d = digits; *d != '\0'; ++d) put(*d);
      used = true;
      ++p;
    } else {
      put(*p);
    }
  }
  out[at] = '\0';
}

void LoadingTips::UpdateText() {
  // Freed and nulled before the id is checked, so an id of -1 leaves no text rather than a stale
  // pointer.
  delete[] text_;
  text_ = nullptr;
  if (text_id_ == -1) return;
  int32_t total = 0;
  const int32_t done = LoaderDone(loader, &total);
  // Opened at 20 of 100 and now at 60, the page shows (60 - 20) * 100 / 80 = 50. A span of 0 has
  // nothing left to load and counts as 100, which also avoids a division by zero. The 64-bit
  // arithmetic keeps the multiplication by 100 from overflowing.
  const int64_t span = int64_t{total} - progressAtOpen;
  const int64_t percent = span == 0 ? 100 : (int64_t{done} - progressAtOpen) * 100 / span;
  char buffer[guest_data::kLoadingTipsTextBytes];
  FormatPercent(buffer, sizeof buffer, GetString(static_cast<uint32_t>(text_id_)), static_cast<int32_t>(percent));
  text_ = ExpandTextTokens(buffer);
}

void LoadingTips::Animate() {
  StepHighlightScale();
  if (loader != nullptr && loader->built_list()) {
    // stopState is 0 before a stop is asked for, 1 while waiting for the loader to become idle,
    // and 2 when done. An active loader is finished in a later call at the earliest; an inactive
    // one goes straight to 2.
    if (stopState == 0) {
      if (loader->IsActive()) {
        loader->RequestStop();
        stopState = 1;
      } else {
        stopState = 2;
      }
    } else if (stopState == 1 && loader->IsIdle()) {
      loader->Finish(true);
      stopState = 2;
    }
  }
  // One step a frame while the page is shown.
  if (TopStateManager* machine = GetTopStateManager()) machine->set_stop_flag(true);
}

void LoadingTips::DrawSelf(const ScreenFrame& parent, Renderer* renderer) {
  // Once the level is ready the current tip stays, except at row 0, where the tips keep advancing
  // with time.
  if (!ready || levelRow == 0) {
    const uint32_t now = ElementClockMs();
    // A tip time below 0 (a damaged record) changes the tip every frame, as one of 0 does.
    if (int64_t{now - tipClock} >= tipTime) {
      PickTip();
      tipClock = now;
    }
  }
  // The text is rebuilt before the element is fitted and drawn, so the size belongs to this
  // frame's percentage.
  UpdateText();
  FitToContent();
  Screen::DrawSelf(parent, renderer);
}

// The names are searched from the root, because the elements to switch may lie anywhere on the
// page and not just under this panel.
void LoadingTips::SetReady() {
  Screen* root = GetRoot();
  for (const char* name : guest_data::kLoadingTipsReadyHiddenNames) ShowNamed(root, name, false);
  ShowNamed(root, guest_data::kLoadingTipsReadyShownName, true);
  ready = true;
}

// Not a pure query: at row 0 a press may be spent on showing the next tip.
bool LoadingTips::IsConfirmed() {
  if (!IsAcceptPressed() || !ready) return false;
  // A tipsPicked of 2 means only the first tip has been picked. This press brings the second and
  // raises the counter to 3, so the next press is accepted; if the timer has already moved the
  // tips on, the first press is enough.
  if (levelRow == 0 && tipsPicked == 2) {
    PickTip();
    return false;
  }
  return true;
}

// Also true when there is no loader or it built no list, as Animate then never moves stopState on.
bool LoadingTips::IsPreloadStopped() { return loader == nullptr || !loader->built_list() || stopState == 2; }

Screen* MakeLoadingTips(uint32_t type, ScreenManager* manager, Screen* parent) {
  return MakeChildScreen<LoadingTips>(type, manager, parent);
}
