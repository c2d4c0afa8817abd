/*
 * Shows a rival's and the player's leaderboard details side by side and can fetch the rival's
 * checkpoint for the selected level. Refresh fills both columns, while Update finds late elements,
 * shows messages and handles input. The download thread and the card meet in downloadState:
 * StartDownload sets it to kDownloading, the thread stores its result there, and Update turns that
 * result into a timed message. After a successful download's message, StartPlay hands the
 * checkpoint to gameplay.
 */
#include "game/states/frontend/elements/rival_card.h"

#include <cstring>

#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/services/live_services.h"
#include "game/services/options_data.h"
#include "game/services/row_upload.h"
#include "game/services/storage_manager.h"
#include "game/states/front_end_state.h"
#include "game/states/frontend/elements/element_support.h"
#include "game/states/frontend/elements/leaderboard_list.h"
#include "game/states/frontend/screen_factory.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/gameplay_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "platform/sdk/online/online_user.h"

namespace {

constexpr int32_t kRankedRows[RivalCard::kRankedLevels] = {1, 3, 4, 6, 7, 9, 10, 12, 14, 15, 16, 18, 19, 20};
constexpr int32_t kLabelTexts[2][3] = {{3379, 3379, 4361}, {3378, 3378, 4362}};
constexpr int32_t kBackSound = 63;
constexpr uint32_t kThreadStack = 0x10000;

uint32_t ActiveSlot() {
  const int32_t user = LiveServices::gActiveUser.load();
  return user >= 0 ? static_cast<uint32_t>(user) : 0;
}

uint64_t OwnUserId() {
  const int32_t user = LiveServices::gActiveUser.load();
  return user >= 0 ? Sys_UserGetXuid(static_cast<uint32_t>(user)) : 0;
}

StorageManager* Storage() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->storage_manager() : nullptr;
}

bool InGameplay() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr && engine->IsInGameplay();
}

// The trailing parentheses zero the buffer, so a strncpy of at most 31 bytes into it stays
// terminated.
char* NewValueText() { return new char[RivalCard::kValueTextBytes](); }

// The element is handed its own copy, because the caller keeps the string passed in; a null text
// becomes an empty one.
void ShowText(Screen* element, const char* text) {
  if (element == nullptr) return;
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  char* copy = new char[n + 1];
  if (n > 0) std::memcpy(copy, text, n);
  copy[n] = '\0';
  element->SetText(copy);
}

}  // namespace

void SetHighlightTree(Screen* element, bool on) {
  if (element == nullptr) return;
  element->set_highlighted(on);
  for (int i = 0; i < element->child_count(); ++i) SetHighlightTree(element->child(i), on);
}

int32_t RivalCard::RankedRow(int32_t index) { return index >= 0 && index < kRankedLevels ? kRankedRows[index] : 0; }

// Both rows of a pair resolve to the lower one: if rows 3 and 4 were partners, each would give 3.
// A row with a negative partner, or one outside the table, comes back unchanged.
int32_t RivalCard::StorageRow(int32_t row) {
  if (row < 0 || row >= kRowCount) return row;
  const int32_t partner = kRowPartner[row];
  return partner >= 0 && partner < row ? partner : row;
}

RivalCard::RivalCard(int32_t type_code, Screen* parent, int32_t view, uint64_t rival, ScreenManager* manager)
    : MenuList(type_code, parent, manager), viewKind(view), rivalUserId(rival) {
  // Without a rival the card falls back to the player's own id, so both columns then show the same
  // user.
  if (rivalUserId == 0) rivalUserId = OwnUserId();
  if (!InGameplay())
    if (FrontEndState* front_end = GetFrontEndState()) front_end->LoadProgressSlot(0);
}

RivalCard::~RivalCard() {
  // The thread writes the checkpoint buffer, so it has to end before the buffer is freed.
  CloseThread(true);
  delete[] checkpointBuffer;
}

// Without the wait only the handle is released. Update does this once the state has left
// kDownloading, and storing that state is the thread's last access to the card.
void RivalCard::CloseThread(bool wait) {
  if (downloadThread == kSysNullHandle) return;
  if (wait) {
    // The thread uses the card: it is told to stop and waited for (it polls with a short pause).
    downloadCancel.store(true);
    Sys_WaitForSingleObject(downloadThread, kSysInfinite);
  }
  Sys_CloseHandle(downloadThread);
  downloadThread = kSysNullHandle;
}

bool RivalCard::IsOnline() { return IsLeaderboardOnline(); }

// A found element is kept and not searched for again, so Update can call this every time at little
// cost.
void RivalCard::Find(Screen*& slot, const char* name) {
  if (slot == nullptr) slot = GetRoot()->FindByName(name);
}

void RivalCard::ReadChildren(MemoryStream& stream) {
  MenuList::ReadChildren(stream);
  if (load_failed_) return;
  Refresh();
}

// Page 0 reads row i from detail column 2i + 1 and the other page from column 2i, so row 3 uses
// columns 7 and 6. The last row of page 0 takes the rating instead. Only page 0 fills rivalValues,
// so showing times leaves the scores that StartPlay passes on intact.
void RivalCard::ShowValues(const char* column, bool rival) {
  for (int i = 0; i < kRows && i < child_count_; ++i) {
    char* text = NewValueText();
    if (page == 0) {
      if (i == kRows - 1) {
        const int64_t rating = LiveServices::GetDetailRating();
        FormatIntegerWithSeparators(text, kValueTextBytes, static_cast<uint32_t>(rating));
        if (rival) rivalValues[i] = static_cast<int32_t>(rating);
      } else {
        const auto value = static_cast<uint32_t>(LiveServices::GetDetailColumn(static_cast<uint32_t>(2 * i + 1), 1));
        FormatIntegerWithSeparators(text, kValueTextBytes, value);
        if (rival) rivalValues[i] = static_cast<int32_t>(value);
      }
    } else {
      const auto value = static_cast<int32_t>(LiveServices::GetDetailColumn(static_cast<uint32_t>(2 * i), 0));
      if (value == 0) {
        std::strncpy(text, guest_data::kRivalEmptyTimeText, kValueTextBytes - 1);
      } else {
        FormatTime(text, kValueTextBytes, value);
      }
    }
    // The cell takes over the text buffer; with no such cell in the row, it is freed here.
    if (Screen* cell = child(i)->FindByName(column)) {
      cell->SetText(text);
    } else {
      delete[] text;
    }
  }
}

// Both users are read into the same detail results, so the rival's values, name and checkpoint
// bits are taken out before the player's read replaces them. The online test is repeated after
// each read, and a failed one leaves that column as it was.
void RivalCard::Refresh() {
  Find(rivalNameElement, guest_data::kRivalNameElementName);
  Find(ownNameElement, guest_data::kRivalOwnNameElementName);
  const uint32_t view = static_cast<uint32_t>(viewKind);
  LiveServices::ReadStatsDetail(view, rivalUserId);
  if (IsOnline()) {
    storedCheckpointBits = LiveServices::GetDetailExtraColumn();
    ShowValues(guest_data::kRivalColumnName, true);
    rival_name_ = LiveServices::GetDetailGamerName();
    ShowText(rivalNameElement, rival_name_.c_str());
  }
  LiveServices::ReadStatsDetail(view, OwnUserId());
  if (IsOnline()) {
    ShowValues(guest_data::kRivalOwnColumnName, false);
    own_name_ = LiveServices::GetDetailGamerName();
    ShowText(ownNameElement, own_name_.c_str());
  }
  UpdateLabels();
}

void RivalCard::UpdateLabels() {
  for (int i = 0; i < 3; ++i) {
    if (labels[i] == nullptr) continue;
    labels[i]->set_text_id(kLabelTexts[page != 0 ? 1 : 0][i]);
    labels[i]->UpdateText();
  }
}

bool RivalCard::CanDownload() {
  FrontEndState* front_end = GetFrontEndState();
  StorageManager* storage = Storage();
  if (front_end == nullptr || storage == nullptr || page != 0 || InGameplay()) return false;
  // The bits are indexed by level-order row, not by list position: selection 2 is row 4, which
  // tests bit 0x10.
  const int32_t row = RankedRow(selected_);
  const LevelInfo* level = front_end->GetLevelForRow(row);
  return level != nullptr && front_end->IsLevelAvailable(level->fileId) &&
         (storedCheckpointBits & (uint32_t{1} << row)) != 0 && storage->device_id() != 0;
}

void RivalCard::StartDownload() {
  if (!IsOnline()) {
    downloadState.store(kNotAvailable);
    return;
  }
  // The index, the cancel flag and the state are all set before the thread is created, since the
  // thread reads them and returns at once unless the state is kDownloading.
  downloadIndex = selected_;
  downloadCancel.store(false);
  downloadState.store(kDownloading);
  downloadThread = Sys_CreateThread(kThreadStack, RivalCardDownloadThread, this, nullptr);
  if (downloadThread == kSysNullHandle) downloadState.store(kFailed);
}

// The selection still names the downloaded level here, because Update skips the list's own update
// while a message is up.
void RivalCard::StartPlay() {
  if (StorageManager* storage = Storage()) storage->GetOptions()->option_byte3 = 1;
  const int32_t value = selected_ >= 0 && selected_ < kRows ? rivalValues[selected_] : 0;
  if (GameplayState* gameplay = GetGameplayState())
    gameplay->SetWorldSnapshot(checkpointBuffer, static_cast<int32_t>(checkpointSize), value);
  FrontEndState* front_end = GetFrontEndState();
  const LevelInfo* level = front_end != nullptr ? front_end->GetLevelForRow(RankedRow(selected_)) : nullptr;
  command_words_[0][0] = 19;
  command_words_[0][1] = 6;
  // A level that cannot be found is sent as file id -1.
  command_words_[0][2] = static_cast<uint32_t>(level != nullptr ? level->fileId : -1);
  command_counts_[0] = 3;
  Press();
}

void RivalCard::Update() {
  // Being offline only queues the pop; the rest of this update still runs.
  if (!IsOnline() && manager_ != nullptr) manager_->QueuePop();
  for (int i = 0; i < 4; ++i) Find(messages[i], guest_data::kRivalMessageNames[i]);
  // Elements after the card in its screen file are found only once the whole screen is read: what the
  // load's refresh had for them is shown now.
  bool labels_found = false;
  for (int i = 0; i < 3; ++i) {
    if (labels[i] != nullptr) continue;
    Find(labels[i], guest_data::kRivalLabelNames[i]);
    labels_found = labels_found || labels[i] != nullptr;
  }
  if (labels_found) UpdateLabels();
  if (rivalNameElement == nullptr) {
    Find(rivalNameElement, guest_data::kRivalNameElementName);
    ShowText(rivalNameElement, rival_name_.c_str());
  }
  if (ownNameElement == nullptr) {
    Find(ownNameElement, guest_data::kRivalOwnNameElementName);
    ShowText(ownNameElement, own_name_.c_str());
  }
  Find(xHint, guest_data::kRivalXHintName);
  if (titleElement == nullptr) {
    Find(titleElement, guest_data::kRivalTitleName);
    if (titleElement != nullptr) {
      titleElement->set_text_id(LeaderboardViewTitle(viewKind));
      titleElement->UpdateText();
    }
  }
  // Every message is hidden first, and the switch below shows again the one that fits the current
  // state.
  for (Screen* message : messages) HideChild(message);

  // The state is read once for the timer logic, as the thread may change it at any moment.
  const int32_t state = downloadState.load();
  if (state != kIdle) {
    const uint32_t now = ElementClockMs();
    // Each state's message shows for its full time, also when the thread ends while the download
    // message is up.
    if (!messageTimerRunning || timer_state_ != state) {
      messageTimerRunning = true;
      messageTimerStart = now;
      timer_state_ = state;
    } else if (MessageTimeUp(now) && state != kDownloading && state != kDownloaded) {
      downloadState.store(kIdle);
      messageTimerRunning = false;
    }
    // The state is read again so that a message which has just expired, and set the state to idle,
    // is not shown once more.
    switch (downloadState.load()) {
      case kDownloading:
      case kDownloaded:
        ShowChild(messages[1]);
        break;
      case kFailed:
        ShowChild(messages[2]);
        break;
      case kNotAvailable:
        ShowChild(messages[0]);
        break;
      default:
        break;
    }
    if (state == kDownloaded && MessageTimeUp(now)) {
      downloadState.store(kIdle);
      messageTimerRunning = false;
      StartPlay();
    }
  }

  // While a message is up the list is not updated and the X hint keeps its last disabled flag.
  if (!messageTimerRunning) {
    MenuList::Update();
    if (xHint != nullptr) xHint->set_disabled(!CanDownload());
  }
  if (IsAcceptPressed()) Sys_ShowGamerCardUI(ActiveSlot(), rivalUserId);
  // The hint's disabled flag doubles as the permission to download, so a screen without that hint
  // cannot start one.
  if (IsXPressed() && xHint != nullptr && !xHint->disabled() && downloadState.load() == kIdle) StartDownload();
  if (IsYPressed()) {
    page = (page + 1) % 2;
    Refresh();
  }
  // Back works only in the idle state, so the card cannot be left this way during a download or
  // while its result is being shown.
  if (IsBackPressed() && downloadState.load() == kIdle && manager_ != nullptr) {
    command_words_[1][0] = 3;
    command_counts_[1] = 1;
    PlayFrontEndSound(kBackSound);
    manager_->HandleCommand(command_words_[1], command_counts_[1], this);
  }
  if (downloadState.load() != kDownloading) CloseThread(false);
  // The flag goes to whole subtrees because the value cells are elements inside each row.
  for (int i = 0; i < child_count_; ++i) SetHighlightTree(child(i), i == selected_);
}

// The view and rival come from the leaderboard list found through the manager. Without one, the
// rival stays 0 and the constructor puts in the player's own id.
Screen* MakeRivalCard(uint32_t type, ScreenManager* manager, Screen* parent) {
  int32_t view = kRivalCardDefaultView;
  uint64_t rival = 0;
  if (manager != nullptr)
    if (auto* board = dynamic_cast<LeaderboardList*>(FindRivalSource(*manager))) {
      view = board->GetView();
      rival = board->GetSelectedUserId();
    }
  return new RivalCard(static_cast<int32_t>(type), parent, view, rival, manager);
}
