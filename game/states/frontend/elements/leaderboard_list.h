#pragma once
// The leaderboard list (screen type 8): ten ranking rows of one online leaderboard page, in three modes
// chosen with a tab bar (around the player, the top, the player's friends) over three statistics views
// chosen with Y, paged with the pad, the triggers and the shoulders. On its first run it sends the
// player's saved results when they beat the online record, before any page is asked for.

#include <cstdint>

#include "game/states/frontend/elements/menu_list.h"

class LeaderboardRow;

// The string id of a view's title: 4 gives 3337, 2 gives 3338, 5 gives 3339, anything else 0.
int32_t LeaderboardViewTitle(int32_t view);

class LeaderboardList : public MenuList {
 public:
  static constexpr int kRows = 10;
  static constexpr int32_t kMoveSound = 62;

  LeaderboardList(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);
  ~LeaderboardList() override;

  // The file's first child is the row template: ten rows are made from it and it is dropped.
  void ReadChildren(MemoryStream& stream) override;
  void RefreshTexts() override;
  void Update() override;
  Screen* GetFocusedElement() override;
  // Every child in the column of rows; disabled ones are not drawn.
  void DrawChildren(const ScreenFrame& parent, Renderer* renderer) override;
  void FitToContent() override {}

  void RemoveChildAt(int32_t index);
  // The X action on a row other than the player's own.
  virtual void OnX();
  // The player's saved results of slots 0 and 1 to their statistics views, in one session. False, and
  // nothing sent, while the world's statistics session still runs: the online services hold one session.
  bool SubmitStats();

  // The user id of the selected row of the page.
  uint64_t GetSelectedUserId() const;
  int32_t GetView() const { return viewKind; }
  LeaderboardRow* row(int i) const { return i >= 0 && i < kRows ? rows_[i] : nullptr; }

  // Fields in order.
  int32_t totalRows = 0;
  int32_t pageStart = 1;
  Screen* offlineMessage = nullptr;
  Screen* waitMessage = nullptr;
  Screen* tabBar = nullptr;
  Screen* titleLabel = nullptr;
  Screen* noScoreMessage = nullptr;
  Screen* friendsOnlyMessage = nullptr;
  Screen* xHint = nullptr;
  int32_t tabIndex = 0;
  int32_t viewKind = 2;
  uint32_t waiting = 1;
  uint32_t requestNeeded = 0;
  uint32_t friendsMode = 1;
  uint32_t offlineShown = 0;
  uint32_t uploadPending = 0;

 private:
  // A page element by name, looked for over the whole screen while its reference is still null.
  void Find(Screen*& slot, const char* name);
  void FindMessages();
  static bool IsOnline();
  void ClearRows();
  void ShowWaiting();
  void Show(Screen* element) { ShowChild(element); }
  void Hide(Screen* element) { HideChild(element); }
  // True when the saved progress beats the player's record (and the upload was set up).
  bool SavedProgressBeatsRecord();
  void HighlightTab();
  // Starts the read of the current mode (friends or a page from pageStart).
  void RequestPage();
  void FillRows();
  void OnTabOrView(bool left, bool right, bool y);
  void Navigate();
  LeaderboardRow* FocusedRow() const;
  void SetRowActive(bool on);

  LeaderboardRow* rows_[kRows] = {};
  bool first_run_done_ = false;
};

// The boards' online test: the active user's online bit is set and the last status is 0 or pending.
bool IsLeaderboardOnline();
