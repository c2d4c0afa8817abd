// The storage manager's slot records, options and the load and save workers.
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/data/file_stream.h"
#include "game/framework/game_globals.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/services/save_file.h"
#include "game/services/storage_manager.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

constexpr uint32_t kWorkerStack = 65536;

bool ValidSlot(int slot) { return slot >= 0 && slot < StorageManager::kSlotCount; }

// Holds the storage lock for a scope.
class StorageLock {
 public:
  explicit StorageLock(SysCriticalSection* lock) : lock_(lock) { Sys_EnterCriticalSection(lock_); }
  ~StorageLock() { Sys_LeaveCriticalSection(lock_); }
  StorageLock(const StorageLock&) = delete;
  StorageLock& operator=(const StorageLock&) = delete;

 private:
  SysCriticalSection* lock_;
};

}  // namespace

ProgressData* StorageManager::NewProgress(int slot) {
  ProgressData* record = GameNew<ProgressData>();
  if (record != nullptr) BuildProgressPath(record, slot);
  return record;
}

ProgressData* StorageManager::SlotRecord(int slot) const { return ValidSlot(slot) ? slots_[slot] : nullptr; }

uint8_t StorageManager::GetSlotFlagA(int slot) {
  if (slot < 0) slot = current_slot_;
  StorageLock lock(&lock_);
  return slot == 0 ? options_.slot0_flag_a : slot == 1 ? options_.slot1_flag_a : 0;
}

void StorageManager::SetSlotFlagA(uint8_t value, int slot) {
  if (slot < 0) slot = current_slot_;
  StorageLock lock(&lock_);
  if (slot == 0) options_.slot0_flag_a = value;
  if (slot == 1) options_.slot1_flag_a = value;
}

uint8_t StorageManager::GetSlotFlagB(int slot) {
  if (slot < 0) slot = current_slot_;
  StorageLock lock(&lock_);
  return slot == 1 ? options_.slot1_flag_b : slot == 2 ? options_.slot2_flag_b : 0;
}

void StorageManager::SetSlotFlagB(uint8_t value, int slot) {
  if (slot < 0) slot = current_slot_;
  StorageLock lock(&lock_);
  if (slot == 1) options_.slot1_flag_b = value;
  if (slot == 2) options_.slot2_flag_b = value;
}

void StorageManager::WaitForLoad() {
  // A load just started may not hold the lock yet: its thread is waited for, not only the lock.
  if (load_busy_ != 0 && load_thread_ != kSysNullHandle) Sys_WaitForSingleObject(load_thread_, kSysInfinite);
}

ProgressData* StorageManager::GetProgress(int slot) {
  WaitForLoad();
  StorageLock lock(&lock_);
  if (ValidSlot(slot)) current_slot_ = slot;
  return SlotRecord(slot);
}

int StorageManager::GetProgressLoadCount(int slot) {
  WaitForLoad();
  StorageLock lock(&lock_);
  if (device_id_ == 0) return 1;
  const ProgressData* record = SlotRecord(slot);
  return record != nullptr ? record->load_count : 0;
}

ProgressData* StorageManager::CloneProgress(int slot) {
  WaitForLoad();
  StorageLock lock(&lock_);
  if (ValidSlot(slot)) current_slot_ = slot;
  // A slot without a record gives an empty one that already names the slot's file.
  ProgressData* copy = ValidSlot(slot) ? NewProgress(slot) : GameNew<ProgressData>();
  if (copy != nullptr && SlotRecord(slot) != nullptr) copy->CopyFrom(SlotRecord(slot));
  return copy;
}

ProgressData* StorageManager::CreateProgress(int slot) {
  if (ValidSlot(slot)) current_slot_ = slot;
  ProgressData* record = NewProgress(slot);
  if (record != nullptr) record->load_count = 1;
  return record;
}

void StorageManager::LoadProgress(int slot) {
  if (!ValidSlot(slot)) return;
  // Read again from the device: the package is open only while a worker runs, so it is opened for
  // this read; a save still writing is waited for, so that the read never brings back older data
  // than the slot holds (nor the save then writes the older data).
  WaitForLoad();
  if (save_busy_ != 0 && save_thread_ != kSysNullHandle) Sys_WaitForSingleObject(save_thread_, kSysInfinite);
  const uint32_t device = device_id_;
  SysOverlapped request{};
  const bool opened = device != 0 && OpenPackage(device, &request);
  ReadProgressSlot(slot);
  if (opened) ClosePackage(&request);
  if (request.event != kSysNullHandle) Sys_CloseHandle(request.event);
}

void StorageManager::ReadProgressSlot(int slot) {
  StorageLock lock(&lock_);
  current_slot_ = slot;
  if (slots_[slot] == nullptr) slots_[slot] = NewProgress(slot);
  ProgressData* record = slots_[slot];
  if (record == nullptr) return;
  record->load_count = 0;
  if (FileExists(record->path)) {
    ReadSaveFile(record, kProgressFileCapacity);
    record->load_count = 1;
  }
}

void StorageManager::LoadOptions() {
  StorageLock lock(&lock_);
  std::snprintf(options_.path, sizeof options_.path, guest_data::kOptionsPathFormat, guest_data::kContentRootName);
  if (FileExists(options_.path)) ReadSaveFile(&options_, kOptionsFileCapacity);
}

void StorageManager::SaveProgress(const ProgressData* source, int slot) {
  if (!ValidSlot(slot)) return;
  WaitForLoad();
  {
    // Waits for a load filling the same record, and for the save worker's copy of it.
    StorageLock lock(&lock_);
    if (slots_[slot] == nullptr) slots_[slot] = NewProgress(slot);
    ProgressData* record = slots_[slot];
    if (record != nullptr && source != nullptr) {
      // The slot's file stays the slot's: a source with another path (or none) would leave it unwritten.
      char path[sizeof record->path];
      std::memcpy(path, record->path, sizeof path);
      const int32_t own_slot = record->slot;
      record->CopyFrom(source);
      std::memcpy(record->path, path, sizeof path);
      record->slot = own_slot;
    }
  }
  StartSaveWorker();
}

void StorageManager::StartSaveWorker() {
  StorageLock lock(&lock_);
  if (save_busy_ != 0) {
    save_again_ = true;  // the running worker saves the newest data once more
    return;
  }
  if (save_thread_ != kSysNullHandle) Sys_CloseHandle(save_thread_);
  save_busy_ = 1;
  save_again_ = false;
  save_thread_ = Sys_CreateThread(kWorkerStack, &StorageSaveThread, this, nullptr);
  if (save_thread_ == kSysNullHandle) save_busy_ = 0;
}

void StorageManager::StartLoadWorker() {
  if (load_busy_ != 0) return;
  if (load_thread_ != kSysNullHandle) Sys_CloseHandle(load_thread_);
  // The device is the one chosen now: a selection finishing before the thread runs is not its own.
  load_device_ = device_id_;
  load_busy_ = 1;
  load_thread_ = Sys_CreateThread(kWorkerStack, &StorageLoadThread, this, nullptr);
  if (load_thread_ == kSysNullHandle) load_busy_ = 0;
}

void StorageManager::DeleteSlots() {
  StorageLock lock(&lock_);
  for (ProgressData*& record : slots_) {
    GameDelete(record);
    record = nullptr;
  }
}

void StorageManager::UnloadAll() {
  WaitForWorkers();
  DeleteSlots();
  EmptyMessages();
  for (SysHandle* thread : {&load_thread_, &save_thread_}) {
    if (*thread != kSysNullHandle) Sys_CloseHandle(*thread);
    *thread = kSysNullHandle;
  }
}

bool StorageManager::AnyRecordCorrupt() {
  StorageLock lock(&lock_);
  if (options_.corrupt != 0) return true;
  for (const ProgressData* record : slots_)
    if (record != nullptr && record->corrupt != 0) return true;
  return false;
}

uint32_t StorageLoadThread(void* parameter) {
  auto* manager = static_cast<StorageManager*>(parameter);
  Sys_EnterCriticalSection(&manager->lock_);
  manager->LoadAllOnWorker(manager->load_device_);
  manager->load_busy_ = 0;
  Sys_LeaveCriticalSection(&manager->lock_);
  return 0;
}

uint32_t StorageSaveThread(void* parameter) {
  auto* manager = static_cast<StorageManager*>(parameter);
  for (;;) {
    manager->SaveAllOnWorker(manager->device_id_);
    StorageLock lock(&manager->lock_);
    if (!manager->save_again_) {
      manager->save_busy_ = 0;
      return 0;
    }
    manager->save_again_ = false;
  }
}

void StorageManager::LoadAllOnWorker(uint32_t device) {
  if (device == 0) return;
  SysOverlapped request{};
  if (OpenPackage(device, &request)) {
    LoadOptions();
    for (int slot = 0; slot < kSlotCount; ++slot) ReadProgressSlot(slot);
    if (AnyRecordCorrupt() && IsStorageDeviceConnected(device)) QueueMessage(2);
    ClosePackage(&request);
  } else if (IsStorageDeviceConnected(device)) {
    QueueMessage(2);
  }
  Sys_CloseHandle(request.event);
}

void StorageManager::SaveAllOnWorker(uint32_t device) {
  if (device == 0) return;
  SysOverlapped request{};
  if (!OpenPackage(device, &request)) {
    if (IsStorageDeviceConnected(device)) QueueMessage(2);
    Sys_CloseHandle(request.event);
    return;
  }
  // The records are copied under the lock and written from the copies, so that a save asked for
  // meanwhile never meets a half-written record (and is written by the next pass).
  OptionsData options;
  std::unique_ptr<ProgressData, void (*)(ProgressData*)> copies[kSlotCount] = {
      {nullptr, &GameDelete<ProgressData>}, {nullptr, &GameDelete<ProgressData>}, {nullptr, &GameDelete<ProgressData>}};
  {
    StorageLock lock(&lock_);
    options.CopyFrom(&options_);
    options.option_word = options_.option_word;
    options.vibration = options_.vibration;
    options.hints = options_.hints;
    options.option_byte3 = options_.option_byte3;
    options.slot0_flag_a = options_.slot0_flag_a;
    options.slot1_flag_a = options_.slot1_flag_a;
    options.slot1_flag_b = options_.slot1_flag_b;
    options.slot2_flag_b = options_.slot2_flag_b;
    options.display_value = options_.display_value;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (slots_[slot] == nullptr) continue;
      copies[slot].reset(GameNew<ProgressData>());
      if (copies[slot]) copies[slot]->CopyFrom(slots_[slot]);
    }
  }
  bool written = WriteSaveFile(&options, kOptionsFileCapacity);
  for (auto& copy : copies)
    if (copy) written = WriteSaveFile(copy.get(), kProgressFileCapacity) && written;
  {
    StorageLock lock(&lock_);
    options_.corrupt = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
      if (slots_[slot] != nullptr && copies[slot] && copies[slot]->corrupt == 0) slots_[slot]->corrupt = 0;
  }
  // A save that did not reach the device is reported, never lost in silence.
  if (!written && IsStorageDeviceConnected(device)) QueueMessage(2);
  ClosePackage(&request);
  Sys_CloseHandle(request.event);
}
