/*
 * Lets a test run screen commands and then read the outcome as plain text. The bench wires one log
 * into the services, which pass the same pointer to the front-end and gameplay objects they own,
 * so calls across all three land in a single sequence and their relative order can be checked.
 * Tests steer the answers by setting public fields before issuing a command. Requests are written
 * down without being carried out, and the manager's pending screen operations are rendered
 * separately as text.
 */
#pragma once
// A game screen manager over recording stand-ins for the front-end and gameplay states and the services:
// every call they receive is appended to one log, and the screen file names have ids of their own.

#include <map>
#include <string>
#include <vector>

#include "game/framework/guest_data.h"
#include "game/services/options_data.h"
#include "game/services/progress_data.h"
#include "game/states/frontend/front_end_commands.h"
#include "game/states/frontend/game_screen_manager.h"
#include "tests/game/states/frontend/screen_fixture.h"

namespace command_test {

class Log {
 public:
  void Add(const std::string& entry) { entries_.push_back(entry); }
  // Joins the entries with single spaces and no trailing one, so "load:0" followed by "run" gives
  // "load:0 run". An empty log gives an empty string.
  std::string Text() const {
    std::string out;
    for (const std::string& e : entries_) {
      if (!out.empty()) out += ' ';
      out += e;
    }
    return out;
  }
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
};

class FakeFrontEnd : public FrontEndCommandTarget {
 public:
  explicit FakeFrontEnd(Log* log) : log_(log) {}
  // Hands out the address of the public field, so changes made through the pointer show up in the
  // test's own view of the progress, and the reverse.
  ProgressData* GetWorkingProgress() override { return &progress; }
  void LoadProgressSlot(int32_t slot) override {
    log_->Add("load:" + std::to_string(slot));
    // Loading reads no data: the other progress fields keep what the test put there, and the
    // corrupt mark is overwritten on each load. A test therefore sets corrupt_on_load, since a
    // mark set directly on the progress would be lost here.
    progress.corrupt = corrupt_on_load;
  }
  void SelectLevel(int32_t id) override { log_->Add("select:" + std::to_string(id)); }
  void StartNewRun(int32_t slot, bool empty) override {
    log_->Add("new:" + std::to_string(slot) + (empty ? ":empty" : ""));
    progress.corrupt = corrupt_on_load;
  }
  // Words are separated by commas, not spaces, so the whole queue stays one log entry: words 7 and
  // 9 with count 2 give "queue:7,9". A count of zero gives "queue:" and never reads the pointer.
  void SetLevelQueue(const uint32_t* words, int32_t count) override {
    std::string q = "queue:";
    for (int i = 0; i < count; ++i) {
      if (i > 0) q += ',';
      q += std::to_string(words[i]);
    }
    log_->Add(q);
  }
  void SaveProgressToSlot(int32_t slot) override { log_->Add("save:" + std::to_string(slot)); }
  void ContinueFromSlot(int32_t slot) override { log_->Add("continue:" + std::to_string(slot)); }
  void ContinueRun() override { log_->Add("run"); }
  int32_t GetReturnLevelId() override { return return_level; }
  bool IsLevelAvailable(int32_t id) override { return id == available_level; }
  bool HasSavedCheckpoint(int32_t id) override { return id == checkpoint_level; }
  void WaitForScreenDraw() override { log_->Add("front-end-wait"); }

  ProgressData progress;
  uint8_t corrupt_on_load = 0;
  int32_t return_level = -1;
  // No level matches by default. The value differs from the -1 that return_level starts with, so
  // asking about that default id also answers false.
  int32_t available_level = -100;
  int32_t checkpoint_level = -100;

 private:
  Log* log_;
};

class FakeGameplay : public GameplayCommandTarget {
 public:
  explicit FakeGameplay(Log* log) : log_(log) {}
  void RequestExitToFrontEnd() override { log_->Add("exit"); }
  void RequestRestartLevel() override { log_->Add("restart-level"); }
  void RequestRestartFromCheckpoint() override { log_->Add("restart-checkpoint"); }
  void RequestRestartRun() override { log_->Add("restart-run"); }
  uint32_t GetNewAchievementBits() override { return achievement_bits; }
  // Stored without a log entry; a test checks the field afterwards, and the getter then returns
  // the new bits.
  void SetNewAchievementBits(uint32_t bits) override { achievement_bits = bits; }
  void SetAchievementBaseline(uint32_t mask) override { log_->Add("baseline:" + std::to_string(mask)); }
  bool HoldsCheckpoint() override { return checkpoint; }
  bool HoldsWorldSnapshot() override { return snapshot; }
  bool IsPlayerInMode4() override { return mode4; }
  void StartWorldAchievementThread() override { log_->Add("achievement-thread"); }
  uint32_t GetLevelDescriptionWord() override { return description_word; }
  int32_t GetWorldLevelId() override { return world_level; }
  void WaitForScreenDraw() override { log_->Add("gameplay-wait"); }

  uint32_t achievement_bits = 0;
  bool checkpoint = false;
  bool snapshot = false;
  bool mode4 = false;
  uint32_t description_word = 0;
  int32_t world_level = -1;

 private:
  Log* log_;
};

class FakeServices : public CommandServices {
 public:
  // The files get consecutive ids from 500 in list order, so the twelve names run up to 511 if
  // they are all distinct. Tests should ask File for an id, because inserting a name shifts those
  // after it.
  explicit FakeServices(Log* log) : log_(log), front_end(log), gameplay(log) {
    int id = 500;
    for (const char* name :
         {guest_data::kScreenFileSlot0, guest_data::kScreenFileSlot0Confirm, guest_data::kScreenFileSlot1Confirm,
          guest_data::kScreenFileNotice, guest_data::kScreenFileAchievement, guest_data::kScreenFileMode4,
          guest_data::kScreenFileSavedCheckpoint, guest_data::kScreenFileAfterExit, guest_data::kScreenFileProgress1,
          guest_data::kScreenFileProgress2, guest_data::kScreenFileCheckpoint, guest_data::kScreenFileResults})
      files[name] = id++;
  }
  // Clearing the flag makes the getter return null, which is how a test plays the case of an
  // absent front-end state; the object itself stays alive.
  FrontEndCommandTarget* GetFrontEnd() override { return has_front_end ? &front_end : nullptr; }
  GameplayCommandTarget* GetGameplay() override { return has_gameplay ? &gameplay : nullptr; }
  OptionsData* GetOptions() override { return &options; }
  void QueueStorageMessage(uint32_t message) override { log_->Add("message:" + std::to_string(message)); }
  void StartSaveWorker() override { log_->Add("save-worker"); }
  // The slot indexes a three-element array with no range check, so it must be 0 to 2. The same
  // holds for flag B.
  uint8_t GetSlotFlagA(int32_t slot) override { return flag_a[slot]; }
  uint8_t GetSlotFlagB(int32_t slot) override { return flag_b[slot]; }
  // Logs the write and also keeps it, so a later GetSlotFlagB sees the new value. Setting slot 1
  // to 1 logs "flag-b:1=1".
  void SetSlotFlagB(uint8_t value, int32_t slot) override {
    log_->Add("flag-b:" + std::to_string(slot) + "=" + std::to_string(value));
    flag_b[slot] = value;
  }
  void ShowDeviceSelector() override { log_->Add("device-selector"); }
  uint32_t GetEarnedAchievementMask() override { return earned_mask; }
  void ShowAchievementsUI() override { log_->Add("achievements-ui"); }
  void SetGameExitFlag() override { log_->Add("game-exit"); }
  int32_t GetTopStateId() override { return top_state; }
  // The request leaves top_state alone, so GetTopStateId keeps its answer until the test changes
  // the field.
  void RequestTopState(int32_t id) override { log_->Add("state:" + std::to_string(id)); }
  int32_t FindFile(const char* name) override {
    auto it = files.find(name);
    return it != files.end() ? it->second : -1;
  }
  // Meant for expected values: an unknown name throws from at(), where FindFile would answer -1,
  // so a mistyped name cannot pass as a missing file.
  uint32_t File(const char* name) const { return static_cast<uint32_t>(files.at(name)); }

  Log* log_;
  FakeFrontEnd front_end;
  FakeGameplay gameplay;
  bool has_front_end = true;
  bool has_gameplay = true;
  OptionsData options;
  uint8_t flag_a[3] = {};
  uint8_t flag_b[3] = {};
  uint32_t earned_mask = 0;
  int32_t top_state = 1;
  std::map<std::string, int32_t> files;
};

// The first `rows` rows of the table used (column 0 set), the others not.
inline void UseRows(ProgressData& progress, int rows) {
  // Every row is written, so a second call with a smaller number also clears rows set earlier;
  // zero rows clears column 0 throughout. Other columns are untouched.
  for (int r = 0; r < ProgressData::kRows; ++r) progress.SetStat(r, 0, r < rows ? 1u : 0u);
}

// The manager's queue as "push:F:A pop popall replace".
inline std::string QueueText(const ScreenManager& manager) {
  std::string out;
  for (int i = 0; i < manager.queued_count(); ++i) {
    std::string e;
    switch (manager.queued_kind(i)) {
      case ScreenManager::kQueuedPush:
        // The second value is printed as signed, so a word with all bits set reads as -1 and not
        // 4294967295.
        e = "push:" + std::to_string(manager.queued_first(i)) + ":" +
            std::to_string(static_cast<int32_t>(manager.queued_second(i)));
        break;
      case ScreenManager::kQueuedPop: e = "pop"; break;
      case ScreenManager::kQueuedPopAll: e = "popall"; break;
      default: e = "replace"; break;
    }
    if (!out.empty()) out += ' ';
    out += e;
  }
  return out;
}

// The services outlive the manager: its destructor still asks them whether to wait.
struct CommandBench {
  // Runs after all members are built, so the services already exist when the manager receives
  // their address.
  CommandBench() { manager.set_services(&services); }
  // Declared first because the services take its address and their fakes keep it; members are
  // destroyed in reverse, so the log outlasts everything that writes to it.
  Log log;
  FakeServices services{&log};
  GameScreenManager manager;
};

using CommandTest = screen_test::ScreenTest;

}  // namespace command_test
