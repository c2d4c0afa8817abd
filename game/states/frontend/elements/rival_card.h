#pragma once
// The rival card (screen type 9): the rival's value beside the player's own for each of the 14 ranked
// levels and the total, as scores or as times (Y switches). A opens the rival's gamer card, B leaves, and
// X downloads the rival's stored checkpoint of the selected level on a thread of its own and then starts
// that level from it.

#include <atomic>
#include <cstdint>
#include <string>

#include "game/states/frontend/elements/menu_list.h"
#include "platform/sdk/sys/sys.h"

class RivalCard : public MenuList {
 public:
  static constexpr int kRankedLevels = 14;
  static constexpr int kRows = 15;
  static constexpr size_t kValueTextBytes = 32;
  static constexpr int32_t kMessageMs = 3000;
  enum DownloadState : int32_t { kIdle = 0, kDownloading = 1, kFailed = 2, kNotAvailable = 3, kDownloaded = 4 };

  RivalCard(int32_t type_code, Screen* parent, int32_t view, uint64_t rival, ScreenManager* manager = nullptr);
  // Stops a download still running and waits for its thread: nothing it writes outlives the card.
  ~RivalCard() override;

  void ReadChildren(MemoryStream& stream) override;
  void Update() override;

  void Refresh();
  void UpdateLabels();

  // The level-order row of a ranked level index (row 0 outside 0 to 13), and the row its pair is
  // stored under.
  static int32_t RankedRow(int32_t index);
  static int32_t StorageRow(int32_t row);

  // Fields in order.
  Screen* titleElement = nullptr;
  Screen* labels[3] = {};
  Screen* xHint = nullptr;
  Screen* rivalNameElement = nullptr;
  Screen* ownNameElement = nullptr;
  Screen* messages[4] = {};
  int32_t viewKind = 2;
  int32_t page = 0;
  uint64_t rivalUserId = 0;
  int32_t rivalValues[kRows] = {};
  SysHandle downloadThread = kSysNullHandle;
  // Written last by the thread; the checkpoint is read only once it is no longer kDownloading.
  std::atomic<int32_t> downloadState{kIdle};
  uint32_t checkpointSize = 0;
  uint8_t* checkpointBuffer = nullptr;  // owned (new[])
  uint32_t storedCheckpointBits = 0;
  // The message timer: running from the clock's reading when it started. Compared by the difference of
  // the 32-bit readings, so that neither the clock's passing 2^31 ms nor its wrap ends a message early or
  // keeps it up.
  bool messageTimerRunning = false;
  uint32_t messageTimerStart = 0;

  // Set before the thread starts and read by it only.
  int32_t downloadIndex = 0;
  // Set by the card's end: the thread gives up at its next poll.
  std::atomic<bool> downloadCancel{false};

 private:
  void Find(Screen*& slot, const char* name);
  void ShowValues(const char* column, bool rival);
  void StartDownload();
  void CloseThread(bool wait);
  void StartPlay();
  bool CanDownload();
  static bool IsOnline();

  // Whether the running message timer has passed its time at `now`.
  bool MessageTimeUp(uint32_t now) const { return messageTimerRunning && now - messageTimerStart > kMessageMs; }

  int32_t timer_state_ = kIdle;  // the state the message timer runs for
  std::string rival_name_;
  std::string own_name_;
};

// The download thread's routine (argument: the card).
uint32_t RivalCardDownloadThread(void* card);
// Sets the highlighted flag of the element and of its whole subtree.
void SetHighlightTree(Screen* element, bool on);
