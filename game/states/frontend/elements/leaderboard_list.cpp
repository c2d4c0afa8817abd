/*
 * Drives the board as a set of stages that Update walks through on each call, returning at the
 * first one that has to wait: first run, starting a request, offline, waiting for a page,
 * retrying, then input. RequestPage only starts a read; a later Update polls it and FillRows
 * copies the page into the rows. pageStart counts from 1 over the whole board, while selected_
 * counts from 0 within the ten rows, or is -1 for none. Input is read only when no request is
 * needed or under way.
 */
#include "game/states/frontend/elements/leaderboard_list.h"

#include <algorithm>
#include <cstring>

#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/services/storage_manager.h"
#include "game/states/frontend/elements/leaderboard_row.h"
#include "game/states/frontend/screen_factory.h"
#include "game/states/frontend/screen_manager.h"
#include "game/world/level_info.h"

namespace {

constexpr int32_t kOwnTab = 0;
constexpr int32_t kTopTab = 1;
constexpr int32_t kFriendsTab = 2;
constexpr int32_t kNoTab = -1;

// Tabs are told apart by name, not by position, so the page may order them freely.
int32_t TabKind(const Screen* tab) {
  if (tab == nullptr || tab->name() == nullptr) return kNoTab;
  if (std::strcmp(tab->name(), guest_data::kLeaderboardOwnTabName) == 0) return kOwnTab;
  if (std::strcmp(tab->name(), guest_data::kLeaderboardTopTabName) == 0) return kTopTab;
  if (std::strcmp(tab->name(), guest_data::kLeaderboardFriendsTabName) == 0) return kFriendsTab;
  return kNoTab;
}

// Y goes round 2, 4, 5 and back to 2. A view outside that round gives 0 and stays there.
int32_t NextView(int32_t view) {
  switch (view) {
    case 2:
      return 4;
    case 4:
      return 5;
    case 5:
      return 2;
    default:
      return 0;
  }
}

StorageManager* Storage() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->storage_manager() : nullptr;
}

uint32_t View(int32_t view) { return static_cast<uint32_t>(view); }

}  // namespace

int32_t LeaderboardViewTitle(int32_t view) {
  switch (view) {
    case 4:
      return 3337;
    case 2:
      return 3338;
    case 5:
      return 3339;
    default:
      return 0;
  }
}

bool IsLeaderboardOnline() {
  const int32_t user = LiveServices::gActiveUser.load();
  const uint32_t status = LiveServices::gLastStatus.load();
  // The range test comes before the shift, because shifting a 32-bit value by a negative count or
  // by 32 or more is undefined.
  return user >= 0 && user < 32 && (LiveServices::gOnlineBits.load() & (uint32_t{1} << user)) != 0 &&
         (status == LiveServices::kStatusSuccess || status == LiveServices::kStatusPending);
}

LeaderboardList::LeaderboardList(int32_t type_code, Screen* parent, ScreenManager* manager)
    : MenuList(type_code, parent, manager) {
  // The status is shared by all requests. A failure left over from an earlier one would make
  // IsOnline false from the start.
  LiveServices::gLastStatus.store(LiveServices::kStatusSuccess);
}

LeaderboardList::~LeaderboardList() = default;

void LeaderboardList::ReadChildren(MemoryStream& stream) {
  Screen::ReadChildren(stream);
  if (load_failed_) return;
  // Without a template there is nothing to copy: the list shows no rows.
  if (child_count_ > 0) {
    // Every row copies from the template, so it is deleted only after the loop. The rows then move
    // down one place and row i becomes child i.
    const Screen& row_template = *child(0);
    for (int i = 0; i < kRows; ++i) {
      auto* made = new LeaderboardRow(row_template, this);
      made->UpdateText();
      made->CreateImages();
      made->FitToContent();
      made->ClearRow();
      // When a row can't be added the rest stay null, which is why users of rows_ test each entry.
      if (!AddChild(made)) {
        delete made;
        break;
      }
      rows_[i] = made;
    }
    RemoveChildAt(0);
  }
  selected_ = std::clamp(selected_, int32_t{-1}, int32_t{kRows - 1});
  if (rows_[0] != nullptr) rows_[0]->Activate();
  for (int i = 1; i < kRows; ++i)
    if (rows_[i] != nullptr) rows_[i]->Deactivate();
  FindMessages();
}

void LeaderboardList::Find(Screen*& slot, const char* name) {
  if (slot == nullptr) slot = GetRoot()->FindByName(name);
}

void LeaderboardList::FindMessages() {
  Screen** messages[] = {&offlineMessage, &waitMessage, &noScoreMessage, &friendsOnlyMessage};
  const char* names[] = {guest_data::kLeaderboardOfflineName, guest_data::kLeaderboardWaitName,
                         guest_data::kLeaderboardNoScoreName, guest_data::kLeaderboardFriendsOnlyName};
  for (int i = 0; i < 4; ++i) {
    // A message is hidden only at the moment it is found. Update calls this each time, and hiding
    // known messages again would undo what the last stage showed.
    if (*messages[i] != nullptr) continue;
    Find(*messages[i], names[i]);
    Hide(*messages[i]);
  }
}

// Owns the deletion and closes the gap, keeping the order. rows_ is not touched, so this is for
// children that are not held there, such as the template.
void LeaderboardList::RemoveChildAt(int32_t index) {
  if (index < 0 || index >= child_count_) return;
  delete children_[index];
  for (int i = index; i + 1 < child_count_; ++i) children_[i] = children_[i + 1];
  --child_count_;
  children_[child_count_] = nullptr;
}

void LeaderboardList::RefreshTexts() {
  Screen::RefreshTexts();
  // The page is asked for again at the next Update, not here.
  requestNeeded = 1;
}

Screen* LeaderboardList::GetFocusedElement() { return FocusedRow(); }

LeaderboardRow* LeaderboardList::FocusedRow() const { return row(selected_); }

// Does nothing when selected_ is -1 or the row was never made.
void LeaderboardList::SetRowActive(bool on) {
  if (LeaderboardRow* focused = FocusedRow()) {
    if (on) {
      focused->Activate();
    } else {
      focused->Deactivate();
    }
  }
}

void LeaderboardList::DrawChildren(const ScreenFrame& parent, Renderer* renderer) {
  if (children_ == nullptr) return;
  ScreenFrame frame;
  ComputeFrame(&frame, parent);
  for (int i = 0; i < child_count_; ++i) {
    Screen* element = child(i);
    // The place comes from the index alone: with a spacing of 30, child 3 sits at y 90. A disabled
    // row still keeps its slot.
    element->set_position(element->x(), static_cast<int32_t>(static_cast<int64_t>(i) * row_spacing_));
    if (!element->disabled()) element->Draw(frame, renderer);
  }
}

uint64_t LeaderboardList::GetSelectedUserId() const {
  // A friends page is read whole, so the index runs over all of it: pageStart 11 and row 2 give
  // 12. In the other modes the page begins at pageStart and the row is the index.
  const int32_t page_row = friendsMode != 0 ? pageStart + selected_ - 1 : selected_;
  return page_row >= 0 ? LiveServices::GetPageRowUserId(static_cast<uint32_t>(page_row)) : 0;
}

// The wait message alone, over no rows.
void LeaderboardList::ShowWaiting() {
  Show(waitMessage);
  ClearRows();
  Hide(offlineMessage);
  Hide(noScoreMessage);
  Hide(friendsOnlyMessage);
}

void LeaderboardList::ClearRows() {
  for (LeaderboardRow* r : rows_)
    if (r != nullptr) r->ClearRow();
  // With no rows there is nobody for the X action to apply to.
  if (xHint != nullptr) xHint->set_disabled(true);
}

bool LeaderboardList::IsOnline() { return IsLeaderboardOnline(); }

void LeaderboardList::OnX() {
  if (!IsOnline()) return;
  RunCompletionCommands();
  requestNeeded = 1;
}

// Compares the saved totals with the records last read by ReadOwnStats, so that call has to come
// first. It stops at the first slot that wins; a slot without a record is skipped.
bool LeaderboardList::SavedProgressBeatsRecord() {
  StorageManager* storage = Storage();
  if (storage == nullptr) return false;
  // The views SubmitStats writes the two slots to.
  constexpr uint32_t kSlotViews[2] = {2, 4};
  for (int slot = 0; slot < 2; ++slot) {
    storage->LoadProgress(slot);
    const ProgressData* record = storage->GetProgress(slot);
    if (record == nullptr) continue;
    const uint32_t score_total = record->SumColumn(1, -1);
    const uint32_t time_total = record->SumColumn(0, -1);
    const int64_t rating = LiveServices::GetOwnRating(kSlotViews[slot]);
    // A higher score wins, and on equal scores the lower time: 5000 points in 300 against a record
    // of 5000 in 320 is true.
    if (rating < int64_t{score_total} ||
        (rating == int64_t{score_total} && LiveServices::GetOwnFirstColumn(kSlotViews[slot]) > time_total))
      return true;
  }
  return false;
}

void LeaderboardList::HighlightTab() {
  if (tabBar == nullptr) return;
  for (int i = 0; i < tabBar->child_count(); ++i) tabBar->child(i)->set_highlighted(i == tabIndex);
}

// The friends read takes no start, so paging there happens in FillRows over the filtered page. The
// other modes fetch just the page at pageStart.
void LeaderboardList::RequestPage() {
  if (friendsMode != 0) {
    LiveServices::ReadUserStats(0, View(viewKind));
  } else {
    LiveServices::ReadLeaderboardPage(static_cast<uint32_t>(pageStart), 0, View(viewKind));
  }
}

void LeaderboardList::FillRows() {
  // The filter runs before the total and the row count are read, so both describe the page that is
  // left after it.
  if (friendsMode != 0) LiveServices::FilterPageByUserList();
  // The limit keeps a large unsigned total from turning negative in the cast.
  totalRows = static_cast<int32_t>(std::min<uint32_t>(LiveServices::GetPageTotalRows(), 0x7FFFFFFF));
  if (totalRows == 0 && friendsMode != 0) {
    Show(noScoreMessage);
    selected_ = 0;
  } else {
    // Friends page 11 starts at page row 10; a page fetched from pageStart starts at 0.
    uint32_t page_row = friendsMode != 0 && pageStart > 0 ? static_cast<uint32_t>(pageStart - 1) : 0;
    const uint32_t count = LiveServices::GetPageRowCount();
    // A short page ends the loop early. The rows after it stay empty because Update cleared them
    // while waiting.
    for (int i = 0; i < kRows && page_row < count; ++i, ++page_row) {
      if (rows_[i] == nullptr) continue;
      rows_[i]->SetRow(static_cast<int32_t>(LiveServices::GetPageRowRank(page_row)),
                       LiveServices::GetPageRowGamerName(page_row),
                       static_cast<int32_t>(LiveServices::GetPageRowFirstColumn(page_row)),
                       LiveServices::GetPageRowRating(page_row));
    }
    // A single row, when the player has a rank and a rating above 0, is taken to be the player's
    // own: no friend has a score.
    if (friendsMode != 0 && totalRows == 1 && LiveServices::GetOwnRank(View(viewKind)) != 0 &&
        LiveServices::GetOwnRating(View(viewKind)) > 0)
      Show(friendsOnlyMessage);
    SetRowActive(true);
  }
  Hide(waitMessage);
  Hide(offlineMessage);
}

void LeaderboardList::Update() {
  Screen::Update();
  Find(titleLabel, guest_data::kLeaderboardTitleName);
  Find(xHint, guest_data::kLeaderboardXHintName);
  FindMessages();

  if (!first_run_done_) {
    // The own stats must be read before SavedProgressBeatsRecord compares against them.
    LiveServices::ReadOwnStats(nullptr);
    if (IsOnline() && uploadPending == 0 && SavedProgressBeatsRecord()) {
      ShowWaiting();
      // The wait message goes up in this Update and the submission follows in a later one.
      // uploadPending being 1 then skips this test.
      uploadPending = 1;
      return;
    }
    if (LiveServices::WroteStatsRecently() != 0) uploadPending = 0;
    // The level just played may still be writing its results: the board waits for that session to end.
    if (uploadPending != 0 && !SubmitStats()) {
      ShowWaiting();
      return;
    }
    Find(tabBar, guest_data::kLeaderboardTabBarName);
    HighlightTab();
    // The user list is needed before the first page, which is a friends page and is filtered by
    // it.
    LiveServices::EnumerateUserList();
    requestNeeded = 1;
    friendsMode = 1;
    waiting = 0;
    // A page without a tab bar runs this once too.
    first_run_done_ = true;
  }

  if (requestNeeded != 0) {
    // One request runs at a time. The old one is polled to its end while requestNeeded stays set,
    // so the new one starts in a later Update.
    if (LiveServices::gRequestBusy.load() != 0) {
      LiveServices::PollRequest(nullptr);
      ShowWaiting();
      waiting = 0;
      return;
    }
    RequestPage();
    waiting = 1;
    requestNeeded = 0;
  }

  if (!IsOnline()) {
    Show(offlineMessage);
    ClearRows();
    Hide(waitMessage);
    Hide(noScoreMessage);
    Hide(friendsOnlyMessage);
    offlineShown = 1;
    waiting = 0;
    // IsOnline also tests the last status. Without this reset one failure would keep the board
    // offline even after the user's online bit is back.
    LiveServices::gLastStatus.store(LiveServices::kStatusSuccess);
    return;
  }

  if (waiting != 0) {
    // During a retry after a failure the offline message stays up instead of changing to the wait
    // message and back.
    if (offlineShown != 0) {
      Hide(waitMessage);
      Show(offlineMessage);
    } else {
      Show(waitMessage);
      Hide(offlineMessage);
    }
    ClearRows();
    Hide(noScoreMessage);
    Hide(friendsOnlyMessage);
    // A request the services refused at once leaves nothing in flight: it is done.
    if (LiveServices::PollRequest(nullptr) == 0 && LiveServices::gRequestBusy.load() != 0) return;
    // After an error the next Update finds IsOnline false and resets the status; if the user is
    // still online, the one after that reaches the retry below.
    if (LiveServices::gLastStatus.load() != LiveServices::kStatusSuccess) {
      totalRows = 0;
      if (offlineMessage != nullptr) offlineMessage->RefreshTexts();
      offlineShown = 1;
      waiting = 0;
      return;
    }
    FillRows();
    waiting = 0;
    offlineShown = 0;
    return;
  }

  if (offlineShown != 0) {
    if (LiveServices::gRequestBusy.load() != 0) {
      LiveServices::PollRequest(nullptr);
      ShowWaiting();
      return;
    }
    // The friends list is read anew before a retry.
    if (friendsMode != 0) LiveServices::EnumerateUserList();
    RequestPage();
    waiting = 1;
    return;
  }

  const bool left = IsLeftPressed();
  const bool right = IsRightPressed();
  const bool y = IsYPressed();
  if (left || right || y) {
    OnTabOrView(left, right, y);
    return;
  }
  // Navigate divides by totalRows, so it must not be reached with an empty board.
  if (totalRows != 0 && (noScoreMessage == nullptr || !noScoreMessage->visible())) Navigate();
}

void LeaderboardList::OnTabOrView(bool left, bool right, bool y) {
  SetRowActive(false);
  const int32_t tabs = tabBar != nullptr ? tabBar->child_count() : 0;
  if (tabs > 0) {
    // Adding tabs - 1 steps back without going negative: from tab 0 of 3, (0 + 2) % 3 gives 2.
    if (left) tabIndex = (tabIndex + tabs - 1) % tabs;
    if (right) tabIndex = (tabIndex + 1) % tabs;
    tabIndex = std::clamp(tabIndex, int32_t{0}, tabs - 1);
  }
  if (y) {
    viewKind = NextView(viewKind);
    if (titleLabel != nullptr) {
      titleLabel->set_text_id(LeaderboardViewTitle(viewKind));
      titleLabel->UpdateText();
    }
  }
  switch (TabKind(tabs > 0 ? tabBar->child(tabIndex) : nullptr)) {
    case kOwnTab: {
      LiveServices::ReadOwnStats(nullptr);
      const uint32_t rank = LiveServices::GetOwnRank(View(viewKind));
      // Without a score there is no page to centre on. No request is made and waiting stays 0, so
      // the message remains until a tab or view change.
      if (rank == 0 || LiveServices::GetOwnRating(View(viewKind)) < 1) {
        selected_ = 0;
        Show(noScoreMessage);
        ClearRows();
        Hide(waitMessage);
        Hide(offlineMessage);
        Hide(friendsOnlyMessage);
        HighlightTab();
        PlayFrontEndSound(kMoveSound);
        return;
      }
      // Ranks past what a page start holds stay on the last page the board can show.
      const int32_t r = static_cast<int32_t>(std::min<uint32_t>(rank, 0x7FFFFFF0u)) - 1;
      // Finds the page that holds the player: rank 27 gives r 26, pageStart 21 and row 6.
      pageStart = (r / kRows) * kRows + 1;
      selected_ = r - (r / kRows) * kRows;
      friendsMode = 0;
      RequestPage();
      break;
    }
    case kTopTab:
      pageStart = 1;
      selected_ = 0;
      friendsMode = 0;
      RequestPage();
      break;
    case kFriendsTab:
      LiveServices::ReadOwnStats(nullptr);
      pageStart = 1;
      selected_ = 0;
      friendsMode = 1;
      RequestPage();
      break;
    default:
      // A tab the page does not name: the view's page of the current mode again.
      RequestPage();
      break;
  }
  HighlightTab();
  // The next Update clears the old rows and polls the request just started.
  waiting = 1;
}

void LeaderboardList::Navigate() {
  const int32_t before_row = selected_;
  const int32_t before_start = pageStart;
  // For 23 entries the last page starts at 21 and its last row is 2.
  const int32_t last_start = ((totalRows - 1) / kRows) * kRows + 1;
  const int32_t last_row = (totalRows - 1) % kRows;
  bool requested = false;
  const auto request = [&] {
    RequestPage();
    requested = true;
  };
  if (IsUpPressed()) {
    SetRowActive(false);
    if (selected_ < 0) {
      // Nothing selected yet (the first friends page): the first row, never a row past the page.
      selected_ = 0;
      SetRowActive(true);
    } else if (selected_ != 0 || totalRows <= kRows) {
      // On a board of one page this wraps, from row 0 of 7 to row 6. On a longer board row 0 takes
      // the branch below, so this is a plain step up.
      selected_ = (selected_ + totalRows - 1) % totalRows;
      SetRowActive(true);
    } else {
      if (pageStart == 1) {
        pageStart = last_start;
        selected_ = last_row;
      } else {
        pageStart -= kRows;
        selected_ = kRows - 1;
      }
      request();
    }
  } else if (IsDownPressed()) {
    SetRowActive(false);
    // pageStart + selected_ is the place of the selected entry in the board: 21 + 2 is the last of
    // 23, so down goes back to the first page.
    if (selected_ != kRows - 1 && pageStart + selected_ != totalRows) {
      selected_ = (selected_ + 1) % totalRows;
      SetRowActive(true);
    } else {
      pageStart = pageStart + kRows <= totalRows ? pageStart + kRows : 1;
      selected_ = 0;
      request();
    }
  } else if (Engine* engine = GetEngineOrNull()) {
    const InputEventSet& input = engine->input_events();
    // These codes are looked at only when neither up nor down was pressed: 105 goes a page
    // forward, 104 a page back, 75 to the last entry and 74 to the first.
    if (input.WasPressed(105)) {
      SetRowActive(false);
      pageStart = pageStart + kRows < totalRows ? pageStart + kRows : 1;
      request();
      // A last page may be short: page 21 of 23 entries allows row 2 at most.
      selected_ = std::min(totalRows - pageStart, kRows - 1);
    } else if (input.WasPressed(104)) {
      SetRowActive(false);
      pageStart = pageStart == 1 ? last_start : pageStart - kRows;
      request();
      selected_ = 0;
    } else if (input.WasPressed(75)) {
      SetRowActive(false);
      pageStart = last_start;
      request();
      selected_ = last_row;
    } else if (input.WasPressed(74)) {
      SetRowActive(false);
      pageStart = 1;
      request();
      selected_ = 0;
    }
  }
  if (requested) waiting = 1;
  if (selected_ != before_row || pageStart != before_start) PlayFrontEndSound(kMoveSound);
  for (int i = 0; i < kRows; ++i)
    if (rows_[i] != nullptr && i != selected_) rows_[i]->Deactivate();
  // After a request the new row lights up in FillRows, once its page has arrived.
  if (!requested) SetRowActive(true);
  if (IsAcceptPressed() && selected_ >= 0) {
    // The same index as in GetSelectedUserId.
    const int32_t page_row = selected_ + (friendsMode != 0 ? pageStart - 1 : 0);
    const int32_t user = LiveServices::gActiveUser.load();
    LiveServices::ShowGamerCard(user >= 0 ? static_cast<uint32_t>(user) : 0, static_cast<uint32_t>(page_row));
  }
  if (xHint != nullptr) {
    const LeaderboardRow* focused = FocusedRow();
    const char* shown = focused != nullptr ? focused->CellText(1) : nullptr;
    const char* own = GetActiveUserName();
    // The player's own row is known by its name. If either name is missing the hint stays enabled.
    xHint->set_disabled(shown != nullptr && own != nullptr && std::strcmp(shown, own) == 0);
    if (IsXPressed() && !xHint->disabled()) OnX();
  }
}

Screen* MakeLeaderboardList(uint32_t type, ScreenManager* manager, Screen* parent) {
  return MakeElementScreen<LeaderboardList>(type, manager, parent);
}
