/*
 * Drives the saved-data service from the main thread as a chain of polled steps. Update starts
 * system requests (device selector, message box, profile read) and polls them until they finish;
 * their outputs land in members of the manager, which must outlive them. A finished selection
 * leads to a package check and then to a load, a save or a message, and a message's answer goes
 * through RunButton, which may ask for the selector again. The critical section guards the options
 * shared with the workers, and a separate mutex guards the two-place message ring.
 */
#include "game/services/storage_manager.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/game_globals.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"
#include "game/framework/state_machine.h"
#include "game/services/storage_messages.h"
#include "game/services/storage_support.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/quor/kernel/xam.h"

namespace {

bool ActiveUserSignedIn() {
  // The bound keeps the shift below within 32 bits; an index of 32 or more counts as not signed
  // in.
  return ActiveControllerIndex < 32 &&
         (GetNotificationPumpState().gSignedInBits & (uint32_t{1} << ActiveControllerIndex)) != 0;
}

int TopStateId() {
  Engine* engine = GetEngineOrNull();
  // Without a top-level machine the game has not left its start: treated as the title state.
  StateMachine* machine = engine != nullptr ? engine->top_state_manager() : nullptr;
  return machine != nullptr ? machine->GetCurrentStateId() : 0;
}

void LoadTexts(int archive) {
  if (Engine* engine = GetEngineOrNull(); engine != nullptr && engine->archive_manager() != nullptr)
    engine->string_table().Load(archive);
}

int TextArchiveOfLanguage(uint32_t language) {
  switch (language) {
    case 2: return 5;
    case 3: return 3;
    case 4: return 1;
    case 5: return 2;
    case 6: return 4;
    default: return 0;  // English and every other code
  }
}

}  // namespace

StorageManager::StorageManager() {
  std::snprintf(package_file_name_, sizeof package_file_name_, "%s", guest_data::kPackageFileName);
  TextToWide(package_display_name_, std::size(package_display_name_), guest_data::kPackageDisplayName);
  Sys_InitializeCriticalSection(&lock_);
  RefreshSystemSettings();
}

StorageManager::~StorageManager() {
  // The order matters: requests write into members and workers use the slot records and the lock,
  // so both must have ended before the records, the thread handles and finally the lock go.
  CancelRequests();
  WaitForWorkers();
  DeleteSlots();
  for (SysHandle* thread : {&load_thread_, &save_thread_}) {
    if (*thread != kSysNullHandle) Sys_CloseHandle(*thread);
    *thread = kSysNullHandle;
  }
  Sys_DeleteCriticalSection(&lock_);
}

void StorageManager::CancelRequests() {
  // A request the system still holds would write into this object after it is gone.
  for (SysOverlapped* request : {&selector_request_, &message_box_request_, &profile_request_})
    if (IsPending(request)) Sys_CancelOverlapped(request);
  GameOperatorDelete(profile_results_);
  profile_results_ = nullptr;
  profile_pending_ = selector_pending_ = message_box_pending_ = 0;
}

void StorageManager::WaitForWorkers() {
  for (SysHandle thread : {load_thread_, save_thread_})
    if (thread != kSysNullHandle) Sys_WaitForSingleObject(thread, kSysInfinite);
  // A worker clears its busy flag under the lock: once the lock is free it no longer touches us.
  Sys_EnterCriticalSection(&lock_);
  Sys_LeaveCriticalSection(&lock_);
}

// True only while the request is still running. One that failed also counts as finished, so
// callers must look at its result themselves.
bool StorageManager::IsPending(SysOverlapped* request) {
  uint32_t length = 0;
  return !Sys_GetOverlappedResult(request, &length, false) && Sys_GetLastError() == kSysErrorIoIncomplete;
}

void StorageManager::RefreshSystemSettings() {
  const int archive = TextArchiveOfLanguage(Sys_GetLanguage());
  LoadTexts(archive);
  {
    // The workers read and write the options under the lock.
    Sys_EnterCriticalSection(&lock_);
    options_.language = archive;
    std::snprintf(options_.path, sizeof options_.path, guest_data::kOptionsPathFormat, guest_data::kContentRootName);
    options_.Reset();
    Sys_LeaveCriticalSection(&lock_);
  }
  // Without a signed-in user no profile read is started, and so no load follows from here.
  if (!ActiveUserSignedIn()) return;
  // A read still running is dropped: its buffer is replaced.
  if (profile_pending_ != 0 && IsPending(&profile_request_)) Sys_CancelOverlapped(&profile_request_);
  GameOperatorDelete(profile_results_);
  profile_results_ = nullptr;
  profile_pending_ = 0;
  const uint32_t setting = guest_data::kProfileSettingId;
  uint32_t size = 0;
  // The first call passes no buffer and only learns the size needed; the second one does the read.
  Online_UserReadProfileSettings(Sys_GetTitleId(), ActiveControllerIndex, 1, &setting, &size, nullptr, nullptr);
  if (size == 0) return;
  profile_results_ = static_cast<SysProfileSettingResults*>(GameOperatorNew(size));
  if (profile_results_ == nullptr) return;
  profile_request_ = SysOverlapped{};
  const uint32_t result = Online_UserReadProfileSettings(Sys_GetTitleId(), ActiveControllerIndex, 1, &setting, &size,
                                                         profile_results_, &profile_request_);
  // A read that completed at once is also marked pending, so that step 5 of Update handles both
  // cases. After any other result no load follows, and the buffer stays until the next refresh or
  // CancelRequests frees it.
  if (result == 0 || result == kSysErrorIoPending) profile_pending_ = 1;
}

void StorageManager::Update() {
  NotificationPumpState& pump = GetNotificationPumpState();

  // 1. Language. A load that holds the options is not waited for: the next frame looks again.
  ApplyPendingDisplayValue();
  if (Sys_TryEnterCriticalSection(&lock_)) {
    const int language = options_.language;
    const bool changed = language != options_.loaded_language;
    // The new value is noted under the lock, but the texts load after it is released, so a worker
    // is not held up by the archive.
    options_.loaded_language = language;
    Sys_LeaveCriticalSection(&lock_);
    if (changed) LoadTexts(language);
  }

  // 2. Idle work: device selection and its checks.
  if (selector_requested_ == 0 && selector_pending_ == 0 && message_box_pending_ == 0 && TopStateId() != 0 &&
      !pump.gSystemUiShowing && !pump.gSigninUiRequested) {
    if (auto_select_ != 0) {
      ShowDeviceSelector(false);
    } else {
      // The exchange uses up the notification even when no device is set, so one notification
      // causes at most one check.
      const bool check_pending = std::exchange(pump.gStorageCheckPending, false);
      if (check_pending && device_id_ != 0 && !IsStorageDeviceConnected(device_id_)) {
        device_id_ = 0;
        // Emptying the ring first guarantees that message 3 finds a place and is the next one
        // shown.
        EmptyMessages();
        QueueMessage(3);
      } else if (device_chosen_ != 0 && device_id_ == 0) {
        QueueMessage(4);
        device_chosen_ = 0;
      } else if (device_chosen_ != 0 && CheckSpaceAndCreatePackage()) {
        // The first selection rereads the settings, and the profile read then starts the load. A
        // later selection saves the current records at once if the device had no package; if it
        // had one, message 9 from step 3 asks the player instead.
        if (first_selection_ != 0) {
          RefreshSystemSettings();
          first_selection_ = 0;
        } else if (package_existed_ == 0) {
          StartSaveWorker();
        }
        device_chosen_ = 0;
      } else if (device_chosen_ != 0) {
        // The package could be neither opened nor created: 8 if the device is still there, 6 if it
        // is gone.
        QueueMessage(IsStorageDeviceConnected(device_id_) ? 8 : 6);
      }
    }
  }

  // 3. A finished device selection.
  if (selector_pending_ != 0 && !IsPending(&selector_request_)) {
    selector_pending_ = 0;
    // A check asked for while the selector was open concerned the earlier device, which this
    // selection replaces.
    pump.gStorageCheckPending = false;
    device_id_ = selected_device_;
    // Creation is not allowed here, so this only finds out whether the device already has a
    // package. With no device picked the id is 0 and the answer is false.
    package_existed_ = CreateContentPackage(device_id_, 0, false);
    if (first_selection_ == 0 && package_existed_ != 0) QueueMessage(9);
  }

  // 4. A finished message box.
  if (message_box_pending_ != 0 && !IsPending(&message_box_request_)) {
    // A box that ended with an error runs no button. RunButton needs the message number, so it is
    // cleared afterwards, which lets PumpMessages show the next one.
    if (Sys_GetOverlappedExtendedError(&message_box_request_) == 0) RunButton(current_message_, message_box_result_);
    current_message_ = 0;
    message_box_pending_ = 0;
  }

  // 5. A finished profile read: the vibration setting, then the load. While an earlier load still
  // runs the read waits for it, so that the load it stands for is not lost.
  if (profile_pending_ != 0 && load_busy_ == 0 && !IsPending(&profile_request_)) {
    uint32_t length = 0;
    const bool read = Sys_GetOverlappedResult(&profile_request_, &length, false);
    // If the read failed or the value has source 0, the vibration option keeps its value; the load
    // below starts either way.
    if (read && profile_results_ != nullptr && profile_results_->count > 0 && profile_results_->settings != nullptr &&
        profile_results_->settings[0].source != 0) {
      Sys_EnterCriticalSection(&lock_);
      options_.vibration = profile_results_->settings[0].value != 0;
      Sys_LeaveCriticalSection(&lock_);
    }
    GameOperatorDelete(profile_results_);
    profile_results_ = nullptr;
    StartLoadWorker();
    profile_pending_ = 0;
  }

  // 6. Finished workers.
  if (load_busy_ == 0 && load_thread_ != kSysNullHandle) {
    Sys_CloseHandle(load_thread_);
    // Clearing the handle keeps WaitForWorkers and the destructor from using a closed one.
    load_thread_ = kSysNullHandle;
  }
  if (save_busy_ == 0 && save_thread_ != kSysNullHandle) {
    Sys_CloseHandle(save_thread_);
    save_thread_ = kSysNullHandle;
  }

  // 7. The selector a button asked for, or the next message.
  if (!pump.gSystemUiShowing && !pump.gSigninUiRequested) {
    // The selector goes before waiting messages, which stay in the ring for a later frame. The
    // request is cleared even if the system refuses to open the selector.
    if (selector_requested_ != 0) {
      ShowDeviceSelector(true);
      selector_requested_ = 0;
    } else {
      PumpMessages();
    }
  }

  // 8. Without a signed-in active user the next selection is the automatic one again.
  if (!ActiveUserSignedIn()) {
    auto_select_ = 1;
    package_existed_ = 1;
  }
}

void StorageManager::RunButton(uint32_t message, uint32_t button) {
  // Message and button become one number, twice the message plus 0 for the first button or 1 for
  // any other. Message 4 gives 8 for its first button (ask for the selector) and 9 for its second.
  switch (message * 2 + (button == 0 ? 0 : 1)) {
    case 1 * 2 + 1:
    // Saved data is reset only after a second question: message 7 must also be answered with its
    // second button.
    case 2 * 2 + 1: QueueMessage(7); break;
    case 3 * 2:
    case 4 * 2:
    case 8 * 2: selector_requested_ = 1; break;
    case 4 * 2 + 1: first_selection_ = 0; break;
    case 7 * 2 + 1: ResetSavedData(); break;
    case 9 * 2: StartSaveWorker(); break;
    case 8 * 2 + 1:
    case 9 * 2 + 1:
      device_id_ = 0;
      device_chosen_ = 0;
      break;
    default: break;
  }
}

// Replaces the package with a new one and has the save worker write the records in memory to it.
// The device id is read once, so that the delete and the create act on the same device.
void StorageManager::ResetSavedData() {
  const uint32_t device = device_id_;
  const uint32_t deleted = DeleteContentPackage(device);
  const uint64_t size = Sys_ContentCalculateSize(guest_data::kPackageDataBytes, 0);
  CreateContentPackage(device, size, true);
  StartSaveWorker();
  QueueMessage(deleted == kXamDeviceNotConnected ? 6 : 5);
}

void StorageManager::QueueMessage(uint32_t message) {
  std::lock_guard lock(message_mutex_);
  if (message_count_ >= 2) {
    DbgPrint("Storage: message %u dropped, two are waiting", message);
    return;
  }
  // The free place follows the waiting messages and wraps round: with head 1 and one waiting, (1 +
  // 1) % 2 puts the new one at 0.
  messages_[(message_head_ + message_count_) % 2] = message;
  ++message_count_;
  DbgPrint("Storage: message %u queued", message);
}

void StorageManager::PumpMessages() {
  uint32_t message = 0;
  {
    std::lock_guard lock(message_mutex_);
    // While a message is current the ring is left alone, which keeps the boxes one at a time.
    if (message_count_ <= 0 || current_message_ != 0) return;
    message = messages_[message_head_];
    message_head_ = message_head_ == 0 ? 1 : 0;
    --message_count_;
  }
  // The box is opened after the mutex is released, so a worker queuing a message does not wait for
  // it.
  if (message != 0) ShowMessageBox(message);
}

void StorageManager::EmptyMessages() {
  std::lock_guard lock(message_mutex_);
  // The head may stay where it is, because the next message is written at the head when the count
  // is 0.
  message_count_ = 0;
}

int StorageManager::queued_message_count() {
  std::lock_guard lock(message_mutex_);
  return message_count_;
}

void StorageManager::ShowMessageBox(uint32_t message) {
  const StorageMessage* box = FindStorageMessage(message);
  if (message == 0 || box == nullptr) {
    // An unknown number leaves no message current, so the pump can go on to the next.
    current_message_ = 0;
    return;
  }
  current_message_ = message;
  char16_t title[128];
  char16_t text[256];
  char16_t labels[2][64];
  TextToWide(title, std::size(title), ExpandStorageText(GetString(box->title)).c_str());
  TextToWide(text, std::size(text), ExpandStorageText(GetString(box->text)).c_str());
  const char16_t* buttons[2] = {labels[0], labels[1]};
  // A message may have at most two buttons, as there are only two label buffers.
  for (uint32_t i = 0; i < box->button_count; ++i)
    TextToWide(labels[i], std::size(labels[i]), ExpandStorageText(GetString(box->buttons[i])).c_str());
  message_box_request_ = SysOverlapped{};
  const uint32_t result = Sys_ShowMessageBoxUI(ActiveControllerIndex, title, text, box->button_count, buttons, 0,
                                               box->flags, &message_box_result_, &message_box_request_);
  if (result == 0 || result == kSysErrorIoPending) message_box_pending_ = 1;
}

void StorageManager::ShowDeviceSelector(bool force) {
  selector_request_ = SysOverlapped{};
  // Both ids are cleared first, so a selector closed without a choice leaves no device, which
  // Update reports with message 4.
  device_id_ = 0;
  selected_device_ = 0;
  const uint32_t flags = auto_select_ != 0 && !force ? 0 : kXamShowSelectorAlways;
  const uint32_t result =
      Sys_ShowDeviceSelectorUI(ActiveControllerIndex, 1, flags, 0, &selected_device_, &selector_request_);
  if (result == 0 || result == kSysErrorIoPending) {
    selector_pending_ = 1;
    device_chosen_ = 1;
  }
  // The automatic selection is used up even if the call failed or was forced; Update arms it again
  // when no active user is signed in.
  if (auto_select_ != 0) {
    auto_select_ = 0;
    first_selection_ = 1;
  }
}

uint32_t GetEarnedAchievementMask() {
  uint32_t size = 0;
  SysHandle enumerator = kSysNullHandle;
  if (Sys_UserCreateAchievementEnumerator(Sys_GetTitleId(), ActiveControllerIndex, 0, 32, 0, 32, &size, &enumerator) !=
      0)
    return 0;
  constexpr uint32_t kBufferBytes = 16000;
  auto* buffer = static_cast<SysAchievementDetails*>(GameOperatorNew(kBufferBytes));
  uint32_t mask = 0;
  uint32_t items = 0;
  if (buffer != nullptr && Sys_Enumerate(enumerator, buffer, kBufferBytes, &items, nullptr) == 0) {
    // The loop is bounded by the buffer as well as by the reported count, and ids from 32 up have
    // no bit. Earned achievements 0 and 3 give the mask 9.
    for (uint32_t i = 0; i < items && i < kBufferBytes / sizeof(SysAchievementDetails); ++i)
      if ((buffer[i].flags & kXamAchievementAchieved) != 0 && buffer[i].id < 32) mask |= uint32_t{1} << buffer[i].id;
  }
  GameOperatorDelete(buffer);
  Sys_CloseHandle(enumerator);
  return mask;
}
