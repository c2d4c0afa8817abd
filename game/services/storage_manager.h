#pragma once
// The keeper of saved data: the options record and three progress slots, the storage device the
// player chose (through the system's device selector), the saved-game package on it, the load and
// save workers, the profile's vibration setting, the language's text archive, and the storage
// messages shown one at a time in system message boxes.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "game/services/options_data.h"
#include "game/services/progress_data.h"
#include "platform/sdk/sys/sys.h"
#include "platform/sdk/sys/sys_storage.h"
#include "platform/sdk/sys/sys_user.h"

class StorageManager {
 public:
  static constexpr int kSlotCount = 3;

  StorageManager();
  ~StorageManager();
  StorageManager(const StorageManager&) = delete;
  StorageManager& operator=(const StorageManager&) = delete;

  // Once per frame on the main thread, after the notification pump.
  void Update();
  // Language, options reset and the profile read (which then starts a load).
  void RefreshSystemSettings();

  OptionsData* GetOptions() { return &options_; }
  // A slot below 0 is the current slot; flag A exists for slots 0 and 1, flag B for slots 1 and 2.
  uint8_t GetSlotFlagA(int slot);
  void SetSlotFlagA(uint8_t value, int slot);
  uint8_t GetSlotFlagB(int slot);
  void SetSlotFlagB(uint8_t value, int slot);

  // These wait for a running load first.
  ProgressData* GetProgress(int slot);
  int GetProgressLoadCount(int slot);
  // A new record the caller owns.
  ProgressData* CloneProgress(int slot);
  ProgressData* CreateProgress(int slot);
  // Reads the slot's file from the chosen device again (its load count 1 when the file is there).
  void LoadProgress(int slot);
  // Copies the source into the slot's record and saves; a save asked for while one runs follows it.
  void SaveProgress(const ProgressData* source, int slot);
  void StartSaveWorker();
  void LoadOptions();
  // Joins the workers, deletes the slot records and empties the message queue.
  void UnloadAll();

  void QueueMessage(uint32_t message);
  void PumpMessages();
  void ShowMessageBox(uint32_t message);
  void ShowDeviceSelector(bool force);

  bool CreateContentPackage(uint32_t device, uint64_t content_size, bool allow_create);
  bool CheckSpaceAndCreatePackage();
  uint32_t DeleteContentPackage(uint32_t device);
  bool AnyRecordCorrupt();

  // Run on the workers.
  void LoadAllOnWorker(uint32_t device);
  void SaveAllOnWorker(uint32_t device);

  uint32_t device_id() const { return device_id_.load(); }
  uint32_t current_message() const { return current_message_; }
  int current_slot() const { return current_slot_.load(); }
  bool load_busy() const { return load_busy_.load() != 0; }
  bool save_busy() const { return save_busy_.load() != 0; }
  bool auto_select() const { return auto_select_ != 0; }
  bool device_chosen() const { return device_chosen_ != 0; }
  bool package_existed() const { return package_existed_ != 0; }
  bool selector_pending() const { return selector_pending_ != 0; }
  bool message_box_pending() const { return message_box_pending_ != 0; }
  int queued_message_count();
  // Waits until neither worker runs (tests and teardown).
  void WaitForWorkers();

 private:
  friend uint32_t StorageLoadThread(void* parameter);
  friend uint32_t StorageSaveThread(void* parameter);

  SysContentData PackageDescriptor(uint32_t device) const;
  bool OpenPackage(uint32_t device, SysOverlapped* request);
  void ClosePackage(SysOverlapped* request);
  void StartLoadWorker();
  void WaitForLoad();
  // The slot's record from its file, with the package already open (or none when no device is chosen).
  void ReadProgressSlot(int slot);
  void RunButton(uint32_t message, uint32_t button);
  void ResetSavedData();
  void EmptyMessages();
  void DeleteSlots();
  void CancelRequests();
  static bool IsPending(SysOverlapped* request);
  static ProgressData* NewProgress(int slot);
  ProgressData* SlotRecord(int slot) const;

  SysHandle load_thread_ = kSysNullHandle;
  std::atomic<uint32_t> load_busy_{0};
  uint32_t load_device_ = 0;  // the device the load worker reads from
  SysHandle save_thread_ = kSysNullHandle;
  std::atomic<uint32_t> save_busy_{0};
  uint8_t package_existed_ = 1;
  OptionsData options_;
  std::atomic<int> current_slot_{0};
  ProgressData* slots_[kSlotCount] = {};
  uint8_t auto_select_ = 1;
  uint8_t device_chosen_ = 0;
  uint8_t first_selection_ = 0;
  // The message ring: workers queue into it from their threads.
  std::mutex message_mutex_;
  uint32_t messages_[2] = {};
  int message_count_ = 0;
  int message_head_ = 0;
  uint8_t selector_requested_ = 0;
  char package_file_name_[9] = {};
  char16_t package_display_name_[128] = {};
  // Held by the load worker for a whole load, and around every copy into or out of the records.
  SysCriticalSection lock_;
  // A save asked for while the save worker runs; it saves once more before it ends.
  bool save_again_ = false;
  SysOverlapped selector_request_{};
  std::atomic<uint32_t> device_id_{0};
  uint32_t selected_device_ = 0;  // the selector's output
  uint8_t selector_pending_ = 0;
  SysOverlapped message_box_request_{};
  uint32_t message_box_result_ = 0;
  uint8_t message_box_pending_ = 0;
  uint32_t current_message_ = 0;
  SysOverlapped profile_request_{};
  SysProfileSettingResults* profile_results_ = nullptr;
  uint8_t profile_pending_ = 0;
};

uint32_t StorageLoadThread(void* parameter);
uint32_t StorageSaveThread(void* parameter);

// Bit n set for each achievement n (0 to 31) the active user has earned; 0 on any failure.
uint32_t GetEarnedAchievementMask();
