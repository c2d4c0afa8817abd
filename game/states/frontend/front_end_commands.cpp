/*
 * Runs the command lists that screen elements carry and decides which of them can be used. A list
 * is an array of words, a code followed by its operands and, for some codes, by a further list.
 * HandleCommand offers the list to the base manager first and then acts through the services,
 * which look up the front-end and gameplay states, storage and engine at each call and tolerate
 * their absence. Screen changes are queued through the base class. OnScreenLoaded uses
 * IsCommandAvailable to disable elements whose command cannot be used at that moment.
 */
#include "game/states/frontend/front_end_commands.h"

#include <bit>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/guest_data.h"
#include "game/framework/state_machine.h"
#include "game/services/options_data.h"
#include "game/services/progress_data.h"
#include "game/services/storage_manager.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/frontend/screen.h"
#include "game/states/top_state_manager.h"

namespace {

StorageManager* Storage() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->storage_manager() : nullptr;
}

// The state of the id in the running engine's top-level machine, whatever class the state is.
State* TopStateOrNull(int id) {
  TopStateManager* machine = GetTopStateManager();
  return machine != nullptr ? machine->GetState(id) : nullptr;
}

// The word form of -1. It serves both as the argument of a pushed screen that needs none and, in
// command 21, as the operand that asks for the issuing element's slot.
constexpr uint32_t kNoArgument = 0xFFFFFFFFu;
// The storage message that tells the player a saved record is damaged.
constexpr uint32_t kCorruptRecordMessage = 2;

}  // namespace

// The cast gives null both for a missing state and for one that does not implement the target, so
// callers need a single null check.
FrontEndCommandTarget* CommandServices::GetFrontEnd() {
  return dynamic_cast<FrontEndCommandTarget*>(TopStateOrNull(kFrontEndStateId));
}
GameplayCommandTarget* CommandServices::GetGameplay() {
  return dynamic_cast<GameplayCommandTarget*>(TopStateOrNull(kGameplayStateId));
}
OptionsData* CommandServices::GetOptions() { return Storage() != nullptr ? Storage()->GetOptions() : nullptr; }
void CommandServices::QueueStorageMessage(uint32_t message) {
  if (Storage() != nullptr) Storage()->QueueMessage(message);
}
void CommandServices::StartSaveWorker() {
  if (Storage() != nullptr) Storage()->StartSaveWorker();
}
uint8_t CommandServices::GetSlotFlagA(int32_t slot) { return Storage() != nullptr ? Storage()->GetSlotFlagA(slot) : 0; }
uint8_t CommandServices::GetSlotFlagB(int32_t slot) { return Storage() != nullptr ? Storage()->GetSlotFlagB(slot) : 0; }
void CommandServices::SetSlotFlagB(uint8_t value, int32_t slot) {
  if (Storage() != nullptr) Storage()->SetSlotFlagB(value, slot);
}
void CommandServices::ShowDeviceSelector() {
  if (Storage() != nullptr) Storage()->ShowDeviceSelector(false);
}
// The leading :: selects the free function; without it the method would call itself.
uint32_t CommandServices::GetEarnedAchievementMask() { return ::GetEarnedAchievementMask(); }
void CommandServices::ShowAchievementsUI() {
  if (GetEngineOrNull() != nullptr) ::ShowAchievementsUI();
}
void CommandServices::SetGameExitFlag() {
  if (GetGame() != nullptr) GetGame()->set_exit_flag(true);
}
int32_t CommandServices::GetTopStateId() {
  Engine* engine = GetEngineOrNull();
  StateMachine* machine = engine != nullptr ? engine->top_state_manager() : nullptr;
  return machine != nullptr ? machine->GetCurrentStateId() : -1;
}
void CommandServices::RequestTopState(int32_t id) {
  Engine* engine = GetEngineOrNull();
  if (engine != nullptr && engine->top_state_manager() != nullptr) engine->top_state_manager()->RequestState(id);
}
int32_t CommandServices::FindFile(const char* name) {
  return GetEngineOrNull() != nullptr ? GetArchiveManager()->FindFile(name) : -1;
}

CommandServices& DefaultCommandServices() {
  static CommandServices services;
  return services;
}

bool GameScreenManager::IsFile(uint32_t word, const char* name) {
  // A name not in the archive gives -1, compared as it is.
  return word == static_cast<uint32_t>(services_->FindFile(name));
}

// Returns false for an empty list and an unknown code, but also after some commands that were
// carried out (7, 12, 17 and 19), so false does not mean that nothing happened.
bool GameScreenManager::HandleCommand(const uint32_t* words, int32_t count, Screen* issuer) {
  if (count < 1) return false;
  // A list shorter than its code's operands reads zeros for the missing words rather than past its end.
  auto word = [&](int i) { return i < count ? words[i] : 0u; };
  // Runs what follows the operands as a list of its own and ignores its result. In {9, 1, 12},
  // command 9 takes the 1 and rest(2) then runs {12}.
  auto rest = [&](int from) {
    if (count > from) HandleCommand(words + from, count - from, issuer);
  };
  FrontEndCommandTarget* front_end = services_->GetFrontEnd();
  GameplayCommandTarget* gameplay = services_->GetGameplay();
  // Asked again at each use, so that checks made after LoadProgressSlot see the record as the load
  // left it.
  auto progress = [&]() -> ProgressData* { return front_end != nullptr ? front_end->GetWorkingProgress() : nullptr; };
  auto corrupt = [&]() { return progress() != nullptr && progress()->corrupt != 0; };
  auto used_rows = [&]() { return progress() != nullptr ? progress()->CountUsedRows() : 0; };

  // The base has already carried out the command here, so a corrupt record is answered by queueing
  // a pop and a message, not by refusing the command.
  if (ScreenManager::HandleCommand(words, count, issuer)) {
    if (words[0] == 1 && count > 1 && IsFile(words[1], guest_data::kScreenFileSlot0) && front_end != nullptr) {
      front_end->LoadProgressSlot(0);
      if (corrupt()) {
        QueuePop();
        services_->QueueStorageMessage(kCorruptRecordMessage);
      }
    }
    return true;
  }
  switch (words[0]) {
    case 2: {
      // One file per language: a list without the options' language's file pushes nothing.
      OptionsData* options = services_->GetOptions();
      const int32_t language = options != nullptr ? options->language : 0;
      // With {2, A, B, C} the count is 4 and languages 0 to 2 are valid; language 1 pushes
      // words[2], which is B.
      if (language >= 0 && language < count - 1)
        QueuePush(words[1 + language], 0);
      else
        DataLog("screen command 2: no screen file for language %d among %d", language, count - 1);
      return true;
    }
    case 6:
      if (front_end != nullptr) front_end->SelectLevel(static_cast<int32_t>(word(1)));
      return true;
    case 7: {
      const int32_t slot = count > 1 ? static_cast<int32_t>(words[1]) : 0;
      // Slot 0, also the default when the operand is missing, is the one that passes true for
      // empty_record.
      if (front_end != nullptr) front_end->StartNewRun(slot, slot == 0);
      if (corrupt()) {
        services_->RequestTopState(kFrontEndStateId);
        services_->QueueStorageMessage(kCorruptRecordMessage);
      }
      return false;
    }
    case 8:
      services_->SetGameExitFlag();
      return true;
    case 9:
      if (OptionsData* options = services_->GetOptions()) options->option_byte3 = word(1) != 0 ? 1 : 0;
      rest(2);
      return true;
    // The slot is loaded first because the row count is read from the working record. If rows are
    // in use, a confirmation screen is pushed and the rest of this list is not run here; otherwise
    // the rest runs at once.
    case 10:
      if (front_end != nullptr) front_end->LoadProgressSlot(0);
      if (used_rows() > 0)
        QueuePush(static_cast<uint32_t>(services_->FindFile(guest_data::kScreenFileSlot0Confirm)), kNoArgument);
      else
        rest(1);
      return true;
    case 11:
      if (front_end != nullptr) front_end->LoadProgressSlot(1);
      // A row count above 0 is possible only with a record, so progress() is not null when
      // header_word is read.
      if (used_rows() > 0 && progress()->header_word <= 21)
        QueuePush(static_cast<uint32_t>(services_->FindFile(guest_data::kScreenFileSlot1Confirm)), kNoArgument);
      else
        rest(1);
      return true;
    case 12:
      services_->StartSaveWorker();
      QueuePop();
      return false;
    case 13:
      if (gameplay != nullptr) gameplay->RequestExitToFrontEnd();
      return true;
    case 14:
      if (gameplay != nullptr) gameplay->RequestRestartLevel();
      return true;
    case 15:
      if (gameplay != nullptr) gameplay->RequestRestartFromCheckpoint();
      return true;
    case 16:
      if (gameplay != nullptr) gameplay->RequestRestartRun();
      return true;
    // Word 1 is the screen to show while a checkpoint is held. Without one that operand is skipped
    // and the list continues at word 2.
    case 17:
      if (gameplay != nullptr && gameplay->HoldsCheckpoint())
        QueuePush(word(1), kNoArgument);
      else
        rest(2);
      return false;
    case 18:
      EndOfLevel();
      return true;
    case 19: {
      // The queue receives the words after the code: {19, 6, 5} passes {6, 5} with a count of 2,
      // and then asks about a saved checkpoint for level 5. The queue is set whichever screen is
      // pushed below.
      if (front_end != nullptr) front_end->SetLevelQueue(words + 1, count - 1);
      // The saved-checkpoint screen needs all of these: the front end is the current top state,
      // the first queued word is 6, that level has a saved checkpoint, and gameplay holds no world
      // snapshot.
      const bool saved_checkpoint = services_->GetTopStateId() == kFrontEndStateId && word(1) == 6 &&
                                    front_end != nullptr &&
                                    front_end->HasSavedCheckpoint(static_cast<int32_t>(word(2))) &&
                                    (gameplay == nullptr || !gameplay->HoldsWorldSnapshot());
      const char* name = saved_checkpoint ? guest_data::kScreenFileSavedCheckpoint : guest_data::kScreenFileAfterExit;
      QueuePush(static_cast<uint32_t>(services_->FindFile(name)), kNoArgument);
      return false;
    }
    case 20:
      if (front_end != nullptr) front_end->SaveProgressToSlot(0);
      QueuePopAll();
      return true;
    case 21: {
      // -1 takes the slot from the issuing element; without one nothing is saved (no slot is guessed).
      if (word(1) == kNoArgument && issuer == nullptr) {
        DataLog("screen command 21: a slot from the issuing element, but there is none");
        return true;
      }
      // An element whose argument is 2 saves to slot 2 through {21, -1}. A missing operand reads
      // as 0 and so means slot 0, not the issuer's slot.
      const int32_t slot = static_cast<int32_t>(word(1) == kNoArgument ? issuer->argument() : word(1));
      if (front_end != nullptr) front_end->SaveProgressToSlot(slot);
      QueuePopAll();
      return true;
    }
    case 22:
      if (front_end != nullptr) front_end->ContinueFromSlot(static_cast<int32_t>(word(1)));
      return true;
    case 23: {
      const int32_t slot = count > 1 ? static_cast<int32_t>(words[1]) : 0;
      if (front_end == nullptr) return true;
      // Loading comes before the check, so the run continues only from a record that has been read
      // and is not marked corrupt.
      front_end->LoadProgressSlot(slot);
      if (corrupt()) {
        services_->RequestTopState(kFrontEndStateId);
        services_->QueueStorageMessage(kCorruptRecordMessage);
      } else {
        front_end->ContinueRun();
      }
      return true;
    }
    case 25:
      services_->ShowAchievementsUI();
      return true;
    case 26:
      services_->ShowDeviceSelector();
      return true;
    case 27:
      if (gameplay != nullptr) gameplay->StartWorldAchievementThread();
      return true;
    default:
      return false;
  }
}

// Handles one matter per call, in a fixed order: a due notice, then one new achievement, then
// leaving the level. A notice or an achievement returns early, so the later matters wait for
// another call.
void GameScreenManager::EndOfLevel() {
  FrontEndCommandTarget* front_end = services_->GetFrontEnd();
  GameplayCommandTarget* gameplay = services_->GetGameplay();
  if (IsFirstNoticeDue() || IsSecondNoticeDue()) {
    // Must be read before SetSlotFlagB below, which makes the first notice no longer due. If both
    // are due the first goes ahead, with argument 0 and flag 1; the second uses argument 1 and
    // flag 2.
    const bool first = IsFirstNoticeDue();
    QueuePush(static_cast<uint32_t>(services_->FindFile(guest_data::kScreenFileNotice)), first ? 0 : 1);
    services_->SetSlotFlagB(1, first ? 1 : 2);
    // Started after the flag is set, so the flag is already in place when the worker is asked to
    // save.
    services_->StartSaveWorker();
    return;
  }
  const uint32_t bits = gameplay != nullptr ? gameplay->GetNewAchievementBits() : 0;
  if (bits != 0) {
    // Clears the lowest set bit and leaves the others for later calls. For bits 1100 in binary,
    // 1000 remains and the screen gets argument 2, the index of the bit just cleared. Bits other
    // than 0 imply that gameplay is not null.
    gameplay->SetNewAchievementBits(bits & (bits - 1));
    QueuePush(static_cast<uint32_t>(services_->FindFile(guest_data::kScreenFileAchievement)),
              static_cast<uint32_t>(std::countr_zero(bits)));
    gameplay->StartWorldAchievementThread();
    gameplay->SetAchievementBaseline(services_->GetEarnedAchievementMask());
    return;
  }
  const int32_t return_level = front_end != nullptr ? front_end->GetReturnLevelId() : -1;
  if (return_level == -1) {
    QueuePopAll();
  } else if (gameplay == nullptr || !gameplay->IsPlayerInMode4()) {
    // A return level equal to the world's own level leaves for the front end; any other one just
    // closes the screens.
    if (gameplay != nullptr && return_level == gameplay->GetWorldLevelId())
      gameplay->RequestExitToFrontEnd();
    else
      QueuePopAll();
  } else {
    QueuePush(static_cast<uint32_t>(services_->FindFile(guest_data::kScreenFileMode4)), kNoArgument);
  }
}

bool GameScreenManager::IsFirstNoticeDue() {
  FrontEndCommandTarget* front_end = services_->GetFrontEnd();
  GameplayCommandTarget* gameplay = services_->GetGameplay();
  const ProgressData* progress = front_end != nullptr ? front_end->GetWorkingProgress() : nullptr;
  return gameplay != nullptr && gameplay->GetLevelDescriptionWord() == 4 && progress != nullptr &&
         progress->saved_slot == 0 && services_->GetSlotFlagB(1) == 0;
}

bool GameScreenManager::IsSecondNoticeDue() {
  return services_->GetSlotFlagB(2) == 0 && (services_->GetSlotFlagA(0) != 0 || services_->GetSlotFlagA(1) != 0);
}

// Judges a list by its first command alone. An empty list and any code without a condition here
// count as available.
bool GameScreenManager::IsCommandAvailable(const uint32_t* words, int32_t count) {
  if (count <= 0) return true;
  auto word = [&](int i) { return i < count ? words[i] : 0u; };
  FrontEndCommandTarget* front_end = services_->GetFrontEnd();
  GameplayCommandTarget* gameplay = services_->GetGameplay();
  const ProgressData* progress = front_end != nullptr ? front_end->GetWorkingProgress() : nullptr;
  const int used_rows = progress != nullptr ? progress->CountUsedRows() : 0;
  const uint32_t code = words[0];
  if (code == 19 && count > 1) {
    if (word(1) == 6) return front_end != nullptr && front_end->IsLevelAvailable(static_cast<int32_t>(word(2)));
    // Without a record this condition passes, while the next one fails because the row count is
    // then 0. With a record, a header_word of 22 passes and 23 does not.
    if (count > 2 && word(1) == 23 && word(2) == 0) return progress == nullptr || progress->header_word < 23;
    if (count > 2 && word(1) == 23 && word(2) == 1) return used_rows > 0;
    // The flag that EndOfLevel sets when it shows the second notice; command 11 below depends in
    // the same way on the first notice's flag.
    if (count > 2 && word(1) == 7 && word(2) == 2) return services_->GetSlotFlagB(2) != 0;
  }
  if (code == 11) return services_->GetSlotFlagB(1) != 0;
  if (code == 1 && count > 1) {
    if (IsFile(words[1], guest_data::kScreenFileProgress1) || IsFile(words[1], guest_data::kScreenFileProgress2))
      return used_rows > 0;
  }
  if ((code == 1 && count > 1 && IsFile(words[1], guest_data::kScreenFileCheckpoint)) || code == 15)
    return gameplay != nullptr && gameplay->HoldsCheckpoint();
  if (code == 1 && count > 1 && IsFile(words[1], guest_data::kScreenFileResults))
    return progress == nullptr || progress->saved_slot != 2;
  return true;
}

// Only the element's first command list is consulted, and the answer is that of load time: a
// condition that changes later does not alter the disabled state set here.
void GameScreenManager::OnScreenLoaded(Screen* element) {
  ScreenManager::OnScreenLoaded(element);
  element->set_disabled(!IsCommandAvailable(element->command_words(0), element->command_count(0)));
}
