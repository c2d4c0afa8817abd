// The front end's object: its level catalogue, its state operations and the lookups.
#include "game/states/front_end_state.h"

#include <cstring>
#include <memory>
#include <string>

#include "game/character/character.h"
#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/input_manager.h"
#include "game/render/renderer.h"
#include "game/services/background_loader.h"
#include "game/services/live_services.h"
#include "game/services/options_data.h"
#include "game/services/progress_data.h"
#include "game/services/sound_manager.h"
#include "game/services/storage_manager.h"
#include "game/services/storage_support.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/loading_page.h"
#include "game/states/progress_records.h"
#include "game/states/text_tokens.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "game/states/title_state.h"
#include "game/states/gameplay_state.h"
#include "platform/sdk/gfx/gfx.h"

namespace {

constexpr int32_t kIdleSound = 5;
constexpr uint32_t kCorruptProgressMessage = 1;
constexpr uint32_t kClearAllTargets = 15;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// The listener's z and default distance scale, as 16.16 values.
constexpr int32_t kListenerZ = -15 * 65536;
// FixedToFloat turns this 1638400 back into 25.0, as it turns the z of -983040 into -15.0.
constexpr int32_t kListenerDistanceScale = 25 * 65536;

bool HasSuffix(const char* name, const char* suffix) {
  if (name == nullptr) return false;
  const size_t length = std::strlen(name);
  const size_t suffix_length = std::strlen(suffix);
  // The lengths are compared first, because the subtraction would wrap around for a name shorter
  // than the suffix.
  return length >= suffix_length && std::memcmp(name + length - suffix_length, suffix, suffix_length) == 0;
}

// The storage and online services' message texts.
std::string ExpandServiceText(const char* text) {
  size_t length = 0;
  const std::unique_ptr<char[]> expanded(ExpandTextTokens(text, &length));
  // The returned length is used instead of a search for the end, since a UTF-16 text holds 0 bytes
  // among its characters.
  return expanded != nullptr ? std::string(expanded.get(), length) : std::string(text != nullptr ? text : "");
}

BackgroundLoader* TitleLoader() {
  // A dynamic_cast of a null pointer gives null, so a missing title state and one that owns no
  // loader both end as null.
  auto* owner = dynamic_cast<BackgroundLoaderOwner*>(GetTitleState());
  return owner != nullptr ? owner->GetBackgroundLoader() : nullptr;
}

}  // namespace

FrontEndState::FrontEndState(StateMachine* owner, Engine* engine_in) : LevelStateBase(owner, engine_in) {
  // A data fault ends the title by unwinding through here: the descriptions read so far go with it.
  try {
    // The catalogue comes first: the level order's ids are looked up with FindLevel, which
    // searches the list filled here. The global hooks are set further down, after both reads, so a
    // fault while reading leaves none of them pointing at a dead object.
    ReadCatalogue();
    ReadLevelOrderFile();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the list has to be
    // freed by hand.
    DeleteLevels();
    throw;
  }
  storage = engine != nullptr ? engine->storage_manager() : nullptr;
  SetLevelStateServices(&services_);
  SetTextTokenExpander(&ExpandServiceText);
  SetElementHost(this);
  SetLevelFileQueries(this);
}

FrontEndState::~FrontEndState() {
  // The hook is cleared only while it still points at this object; one that another object has
  // since set is left in place. The element host and the level file queries below follow the same
  // rule.
  if (&GetLevelStateServices() == &services_) SetLevelStateServices(nullptr);
  SetTextTokenExpander(nullptr);
  if (GetElementHost() == this) SetElementHost(nullptr);
  if (GetLevelFileQueries() == this) SetLevelFileQueries(nullptr);
  GameDelete(progress);
  GameDelete(progressBefore);
  progress = progressBefore = nullptr;
  DeleteLevels();
  // The screens go while the state they ask is whole; the background world's thread first, as it draws them.
  if (activeHolder != nullptr) activeHolder->StopRenderThread();
  GameDelete(screenManager);
  screenManager = nullptr;
}

void FrontEndState::DeleteLevels() {
  for (LevelInfo*& level : levels) {
    GameDelete(level);
    level = nullptr;
  }
  // With the count at 0 the lookups find nothing and ReadCatalogue could fill the list again from
  // the start.
  levelCount = 0;
}

void FrontEndState::ReadCatalogue() {
  ArchiveManager* archives = engine != nullptr ? engine->archive_manager() : nullptr;
  if (archives == nullptr) return;
  int32_t left_out = 0;
  const char* first_left_out = nullptr;
  const auto count = static_cast<int32_t>(archives->GetFileCount());
  for (int32_t i = 0; i < count; ++i) {
    // The loop index is the archive's file id and is what LevelInfo is built from, so the list
    // keeps the archive's order.
    const char* name = archives->GetFileName(i);
    if (!HasSuffix(name, guest_data::kLevelDescriptionSuffix)) continue;
    // The list has room for 32 descriptions; the level order needs 23 at most.
    if (levelCount == kMaxLevels) {
      // Only the first name is remembered for the log. With 35 matching files, 32 are kept,
      // left_out ends at 3 and the name is that of the 33rd.
      if (left_out++ == 0) first_left_out = name;
      continue;
    }
    // The count rises whatever GameNew returns, which is why the lookups test each entry for null.
    levels[levelCount++] = GameNew<LevelInfo>(i);
  }
  if (left_out > 0)
    DataLog("Front end: %d level descriptions beyond the first %d are left out, from \"%s\" on", left_out, kMaxLevels,
            first_left_out);
}

void FrontEndState::ReadLevelOrderFile() {
  ArchiveManager* archives = engine != nullptr ? engine->archive_manager() : nullptr;
  if (archives == nullptr) return;
  const int32_t id = archives->FindFile(guest_data::kLevelOrderFileName);
  // A missing file is a data fault, whereas a missing archive manager above just leaves the order
  // unread.
  if (id < 0) {
    QuitOnDataFault(guest_data::kLevelOrderFileName, "the level order file is missing");
    return;
  }
  MemoryStream stream = MemoryStream::OpenArchiveFile(id);
  LevelOrderRow rows[kLevelOrderRows];
  // If the rows cannot be read, rowLevels and rowAlternates are not touched.
  if (!ReadLevelOrder(stream, rows)) return;
  ApplyLevelOrder(
      rows, [this](int32_t level_id) { return FindLevel(level_id); }, rowLevels, rowAlternates, stream.source_name());
}

int FrontEndState::GetId() const { return kFrontEndStateId; }

// The list owns the returned description, so the pointer is good only until DeleteLevels.
LevelInfo* FrontEndState::FindLevel(int32_t level_id) const {
  for (int32_t i = 0; i < levelCount; ++i)
    if (levels[i] != nullptr && levels[i]->fileId == level_id) return levels[i];
  return nullptr;
}

int32_t FrontEndState::GetLevelListIndex(int32_t level_id) const {
  for (int32_t i = 0; i < levelCount; ++i)
    if (levels[i] != nullptr && levels[i]->fileId == level_id) return i;
  // An unknown id gives 0, the same answer as the first entry; a caller that must tell them apart
  // should ask FindLevel.
  return 0;
}

int32_t FrontEndState::GetLevelListIndex(const LevelInfo* level) {
  return level != nullptr ? GetLevelListIndex(level->fileId) : 0;
}

bool FrontEndState::HasLevelWithGeometryId(int32_t file_id) const {
  for (int32_t i = 0; i < levelCount; ++i)
    if (levels[i] != nullptr && levels[i]->geometryFileId == file_id) return true;
  return false;
}

// The id compared is that of the map mesh, not the fileId that FindLevel uses.
bool FrontEndState::HasEntryWithId(int32_t file_id) const {
  for (int32_t i = 0; i < levelCount; ++i)
    if (levels[i] != nullptr && levels[i]->mapMeshFileId == file_id) return true;
  return false;
}

LevelInfo* FrontEndState::GetFocusedLevel() const {
  if (screenManager == nullptr) return nullptr;
  Screen* focused = screenManager->GetFocusedElement();
  // Both tests must pass: the type code picks out level buttons, and the cast below reaches the
  // interface that knows the level's id. The result is also null when that id is not in the
  // catalogue.
  if (focused == nullptr || focused->type_code() != kLevelButtonType) return nullptr;
  const auto* button = dynamic_cast<const FocusedLevelSource*>(focused);
  return button != nullptr ? FindLevel(button->GetFocusedLevelId()) : nullptr;
}

void FrontEndState::SetLevelQueue(const uint32_t* ids, int32_t count) {
  // The queue holds eight ids; a longer list keeps its first eight.
  if (count < 0 || ids == nullptr) count = 0;
  if (count > kLevelQueueCapacity) count = kLevelQueueCapacity;
  // A negative count or a null list has become 0 by now and empties the queue. Slots past the
  // count keep their old ids, so readers must go by levelQueueCount: after eight ids and then two,
  // slots 2 to 7 still hold the earlier ones.
  levelQueueCount = count;
  for (int32_t i = 0; i < count; ++i) levelQueue[i] = static_cast<int32_t>(ids[i]);
}

void FrontEndState::GetLevelQueue(int32_t* ids, int32_t* count) const {
  // Passing null for ids asks for the count alone. Otherwise the caller's array needs room for the
  // whole queue, up to kLevelQueueCapacity ids, as no size is passed in.
  if (count != nullptr) *count = levelQueueCount;
  if (ids == nullptr) return;
  for (int32_t i = 0; i < levelQueueCount; ++i) ids[i] = levelQueue[i];
}

void FrontEndState::ClearLevelQueue() {
  levelQueueCount = 0;
  for (int32_t& id : levelQueue) id = -1;
}

void FrontEndState::SaveProgress() {
  if (storage == nullptr || progress == nullptr) return;
  // The storage manager copies the record into its slot and writes it on a worker, so this object
  // keeps ownership and may change the record as soon as the call returns.
  storage->SaveProgress(progress, progress->slot);
  // The message does not hold the save back: a record marked corrupt has already been handed over
  // by this point.
  if (progress->corrupt != 0) storage->QueueMessage(kCorruptProgressMessage);
}

// Unlike SaveProgress, this takes the slot from the caller and queues no message for a corrupt
// record.
void FrontEndState::SaveProgressToSlot(int32_t slot) {
  if (storage != nullptr && progress != nullptr) storage->SaveProgress(progress, slot);
}

bool FrontEndState::IsProgressInPlay() const {
  const LevelStateBase* gameplay = GetGameplayState();
  // If the gameplay state is this very object, its holders are the menu's own background world and
  // do not count as play.
  if (progress == nullptr || gameplay == nullptr || gameplay == this) return false;
  // The records are compared by address, because play is handed this same object and not a copy.
  // The holders are checked one by one, since a world in any of them may still use it.
  for (const WorldHolder* holder : {gameplay->activeHolder, gameplay->pendingHolder, gameplay->keptHolder})
    if (holder != nullptr && holder->world != nullptr && holder->world->progress == progress) return true;
  // A load before its world is made hands the record on when it makes it.
  return gameplay->loading != 0 && gameplay->progress == progress;
}

// Takes ownership of the record in every case. On false it has been deleted, so the caller must
// not use it afterwards. Null just drops the current record.
bool FrontEndState::ReplaceProgress(ProgressData* record) {
  // Without this test the record would be deleted below and then kept as the current one.
  if (record == progress) return true;
  if (IsProgressInPlay()) {
    // The world keeps its record by pointer: freeing it would leave the level reading freed memory.
    DataLog("Front end: a level in play holds the progress record; it is not replaced");
    GameDelete(record);
    return false;
  }
  GameDelete(progress);
  progress = record;
  return true;
}

void FrontEndState::Enter() {
  PrepareEnter();
  // A reset keeps the working record and rebuilds the menu from the main screen. An ordinary entry
  // takes the record afresh from slot 0 and keeps the screens that are already there.
  const bool reset = engine != nullptr && engine->front_end_reset();
  if (!reset && storage != nullptr) {
    // Frees the old record before its successor is made. If a level in play still holds it, this
    // call and the next are both refused, and the new copy is deleted again.
    ReplaceProgress(nullptr);
    // A clone is taken because ReplaceProgress later deletes what it holds, while the slot's
    // record belongs to the storage manager. GetProgress only tells whether slot 0 has a record;
    // if not, CreateProgress makes one with a load count of 1.
    ReplaceProgress(storage->GetProgress(0) != nullptr ? storage->CloneProgress(0) : storage->CreateProgress(0));
  }
  pendingLevel = nullptr;
  loadingFrameDrawn = 0;
  returnLevelId = -1;

  if (SoundManager* sounds = engine != nullptr ? engine->sound_manager() : nullptr) {
    const float position[3] = {guest_data::kFrontEndListenerX, guest_data::kFrontEndListenerY, FixedToFloat(kListenerZ)};
    sounds->SetListener(position, guest_data::kFrontEndListenerFront, FixedToFloat(kListenerDistanceScale));
    sounds->PlaySoundIfIdle(kIdleSound);
  }
  ApplyOptions();
  if (LoadingPageSource* title = dynamic_cast<LoadingPageSource*>(GetTitleState()))
    title->SetLoadingBarProgress(guest_data::kFrontEndLoadingBarValue);

  if (screenManager != nullptr) {
    // PopAll runs before the menu file is looked up, so a missing file leaves no screens, and the
    // next Update then sets the game's exit flag.
    if (reset) {
      screenManager->PopAll();
      ArchiveManager* archives = engine != nullptr ? engine->archive_manager() : nullptr;
      const int32_t menu = archives != nullptr ? archives->FindFile(guest_data::kMainMenuScreenFileName) : -1;
      if (menu >= 0) screenManager->PushScreen(static_cast<uint32_t>(menu), 0);
      else DataLog("Front end: no main menu screen file \"%s\"", guest_data::kMainMenuScreenFileName);
    } else {
      screenManager->ReapplyScreens();
    }
  }
  const int32_t menus = -1;
  const uint32_t zero = 0;
  LiveServices::SetPresence(&menus, &zero, &zero);
  // Cleared only after the flag has been used, so that the next entry is an ordinary one unless a
  // reset is asked for again.
  if (engine != nullptr) engine->set_front_end_reset(false);

  if (LevelStateBase* gameplay = GetGameplayState()) gameplay->SetWorldSnapshot(nullptr, 0, 0);
  // Only an idle loader gets a new list and a new start; one that is not idle is left alone.
  if (BackgroundLoader* loader = TitleLoader(); loader != nullptr && loader->IsIdle()) {
    loader->Finish(false);
    loader->BuildLoadList();
    loader->Start();
  }
}

void FrontEndState::Update() {
  // The background world's render thread draws these screens; none changes while a frame is drawn.
  WaitForScreenDraw();
  // The screens are updated before pendingLevel is examined, so a level chosen during this call
  // can be acted on in the same update.
  if (screenManager != nullptr) screenManager->Update();
  if (activeHolder != nullptr) activeHolder->Step(engine != nullptr ? engine->renderer() : nullptr);
  // Leaving the last menu ends the game.
  if (screenManager == nullptr || screenManager->IsEmpty()) {
    if (Game* game = GetGame()) game->set_exit_flag(true);
    return;
  }
  Screen* tips_element = screenManager->FindInTopScreen(guest_data::kLoadingTipsElementName);
  auto* tips = dynamic_cast<LoadingTipsControl*>(tips_element);
  LevelStateBase* gameplay = GetGameplayState();
  // This must stay last in the condition below: it uses gameplay without a null test, and
  // EndPreloadRun asks the loader to stop. Once gameplay is loading, the short circuit keeps
  // EndPreloadRun from finishing the loader again at each step.
  auto preload_done = [&] {
    if (tips != nullptr) return tips->IsPreloadStopped();
    return gameplay->IsLoading() || EndPreloadRun();
  };
  // DrawContents sets loadingFrameDrawn, so after Enter has cleared it no load step runs before a
  // frame has been drawn.
  if (pendingLevel != nullptr && loadingFrameDrawn != 0 && gameplay != nullptr && preload_done()) {
    // One load step is made per update, so the screens go on being updated and drawn until
    // DriveLoad returns true.
    if (DriveLoad(gameplay)) {
      World* world = gameplay->activeHolder != nullptr ? gameplay->activeHolder->world : nullptr;
      if (world != nullptr && world->IsPlayerNotInState4() == 0 && progress != nullptr) {
        // Must come before pendingLevel is cleared below, as the level's index is read from it.
        progress->SetHeaderWord(static_cast<uint32_t>(pendingLevel->index));
        SaveProgress();
      }
      // Without this the next update would start loading the same level again.
      pendingLevel = nullptr;
      // With no tips control on the top screen there is nothing to confirm, and play is entered at
      // once.
      if (tips == nullptr) {
        RequestOwnerState(kGameplayStateId);
        return;
      }
      // From here the control decides: the last line of this method asks for play once it reports
      // a confirmation, in this update or a later one.
      tips->SetReady();
    }
  }
  if (tips != nullptr && tips->IsConfirmed()) RequestOwnerState(kGameplayStateId);
}

// Meant to be called once per update until it returns true. An active loader is asked to stop and
// gives false; one that is no longer active but not yet idle gives false again; once it is idle,
// the run is finished and the load may begin. A missing loader counts as finished.
bool FrontEndState::EndPreloadRun() {
  BackgroundLoader* loader = TitleLoader();
  if (loader == nullptr) return true;
  if (loader->IsActive()) {
    loader->RequestStop();
    return false;
  }
  if (!loader->IsIdle()) return false;  // the thread ends after its current file
  loader->Finish(true);
  return true;
}

bool FrontEndState::DriveLoad(LevelStateBase* gameplay) {
  // The load's preload finish and build steps need the graphics device, which the background world's
  // render thread holds while it runs: it is stopped around each step and draws again between them.
  WorldHolder* background = activeHolder != nullptr && activeHolder->renderThread != kSysNullHandle ? activeHolder : nullptr;
  // Only a holder whose thread was running is remembered, so the restart below never starts a
  // thread that was off before.
  if (background != nullptr) background->StopRenderThread();
  // True on the first step of a load only, so the snapshot is taken once, before gameplay receives
  // the record. Gameplay gets the pointer itself, which is why IsProgressInPlay must guard it from
  // then on.
  if (!gameplay->IsLoading()) {
    SnapshotProgress();
    gameplay->StartLoading(pendingLevel, progress);
  }
  const bool built = gameplay->LoadStep();
  // Finishing belongs to the same stretch without the background thread, so it has to come before
  // the restart.
  if (built) gameplay->FinishLoading();
  if (background != nullptr) background->StartRenderThread();
  return built;
}

void FrontEndState::WaitForScreenDraw() {
  if (activeHolder != nullptr) activeHolder->WaitForFrame(0);
}

void FrontEndState::Exit() {
  StopAllSounds();
  // Play draws on a thread of its own and the device has one owner: the background world's thread stops
  // until the front end is entered again.
  if (activeHolder != nullptr) activeHolder->StopRenderThread();
  // Left for anything but play (the title, after a sign-in change on the loading page): the level this
  // visit was loading, or had loaded for the player to confirm, goes with it, so that the next visit
  // loads its own choice.
  if (pending() == nullptr || pending()->GetId() != kGameplayStateId) DropPlayLoad();
  // A loading screen left on top would be shown again at the next ordinary entry, which reapplies
  // the screens it finds.
  if (screenManager != nullptr && !screenManager->IsEmpty() &&
      screenManager->FindInTopScreen(guest_data::kScreenLoadingElementName) != nullptr)
    screenManager->Pop();
}

void FrontEndState::DropPlayLoad() {
  // Keeps Update from starting the dropped level again.
  pendingLevel = nullptr;
  LevelStateBase* gameplay = GetGameplayState();
  // If the gameplay state were this object, the calls below would destroy the front end's own
  // background world.
  if (gameplay == nullptr || gameplay == this) return;
  // Its worlds free their resources on this thread, which holds the device once the background world's
  // thread has stopped.
  gameplay->CancelLoad();
  // Follows CancelLoad so that both cases are covered: a load still under way, and a world already
  // built and waiting for confirmation.
  gameplay->DestroyWorld();
}

void FrontEndState::DrawContents(Renderer* renderer) {
  if (renderer == nullptr) return;
  Gfx_Clear(renderer->mainDevice, 0, nullptr, kClearAllTargets, kOpaqueBlack, guest_data::kFrontEndClearDepth, 0);
  // The title's loading bar fills the picture only while there is no background world.
  if (activeHolder == nullptr) {
    if (LoadingPageSource* title = dynamic_cast<LoadingPageSource*>(GetTitleState())) title->DrawLoadingBar(renderer);
  }
  if (screenManager != nullptr && !screenManager->IsEmpty()) {
    // The fade is drawn at most once, however many of the names are found, and before the screens,
    // so that it dims what lies behind them and not the screens themselves.
    for (const char* name : guest_data::kFrontEndFadeElementNames) {
      if (screenManager->FindInTopScreen(name) != nullptr) {
        renderer->DrawFadeSprite(guest_data::kFrontEndFadeLevel);
        break;
      }
    }
  }
  if (screenManager != nullptr) screenManager->Draw(renderer, guest_data::kFrontEndScreenAlpha);
  // Tells Update that a frame has been drawn and a waiting load may start. A call without a
  // renderer returns earlier and leaves the flag as it was.
  loadingFrameDrawn = 1;
}

void FrontEndState::ApplyOptions() {
  // The render thread draws the texts that change here.
  WaitForScreenDraw();
  OptionsData* options = storage != nullptr ? storage->GetOptions() : nullptr;
  if (options == nullptr || engine == nullptr) return;
  // The strings are loaded before RefreshTexts, so that the screens pick up the new language.
  engine->string_table().Load(options->language);
  if (screenManager != nullptr) screenManager->RefreshTexts();
  if (InputManager* input = engine->input_manager()) input->SetVibrationEnabled(options->vibration != 0);
}

void FrontEndState::SelectBackgroundLevel(int32_t level_id) {
  // An id of -1 removes the background world, while an id that is not in the catalogue leaves it
  // as it is.
  if (level_id == -1) {
    DestroyWorld();
    return;
  }
  LevelInfo* level = FindLevel(level_id);
  if (level == nullptr) return;
  // The level already shown is not loaded again, so choosing it repeatedly costs nothing and its
  // world runs on.
  if (activeHolder != nullptr && activeHolder->world != nullptr && activeHolder->world->levelInfo != nullptr &&
      activeHolder->world->levelInfo->fileId == level_id)
    return;
  // No progress record is passed, so the working record stays out of the background world. The
  // load starts and finishes within this call, unlike a level for play, which DriveLoad advances
  // step by step.
  StartLoading(level, nullptr);
  FinishLoading();
  // The load may have left no holder, and everything below needs one.
  if (activeHolder == nullptr) return;
  World* world = activeHolder->world;
  if (world != nullptr && world->player != nullptr && world->IsPlayerNotInState4() == 0)
    world->player->SetTimeOrLink(nullptr);
  if (activeHolder->display != nullptr) activeHolder->display->SetFadeLevel(guest_data::kBackgroundDisplayParameter);
  activeHolder->SetFeedbackEnabled(0);
  // Started last, so that the thread's first frame already has the fade level and feedback setting
  // made above.
  activeHolder->StartRenderThread();
}

// The world's questions, answered from the level order and the working record.
int32_t FrontEndState::Services::GetTimeLimit() { return state_.GetTimeLimit(); }

int32_t FrontEndState::Services::GetElapsedTimeBefore(int32_t level_index) {
  return state_.GetElapsedTimeBefore(level_index);
}

int32_t FrontEndState::Services::GetNextLevelIndex(const LevelInfo* level) {
  const LevelInfo* next = state_.GetNextLevel(level);
  // No next level is reported as -1, since 0 could be a real index.
  return next != nullptr ? next->index : -1;
}

uint8_t FrontEndState::Services::IsScoredLevel(int32_t level_index) { return state_.IsRankedRow(level_index) ? 1 : 0; }

void FrontEndState::Services::MergeBestRecords(ProgressData* record, int32_t level_index, LevelResultRecord& results,
                                               uint8_t overwrite) {
  // The free function works on unsigned columns, so the signed results are copied over and passed
  // in that form.
  uint32_t columns[kResultColumns];
  for (int c = 0; c < kResultColumns; ++c) columns[c] = static_cast<uint32_t>(results.words[c]);
  ::MergeBestRecords(record, level_index, columns, overwrite);
  // Only the last column is copied back; the caller's other results stay as they were, whatever
  // the merge did to its copy.
  results.words[kResultColumns - 1] = static_cast<int32_t>(columns[kResultColumns - 1]);
}

// The leading :: is needed: without it the name would mean this method, which would call itself
// without end.
void FrontEndState::Services::SaveProgressCheckpoint(ProgressData* record, World* world) {
  ::SaveProgressCheckpoint(record, world);
}

StorageManager* FrontEndState::Services::GetStorageManager() {
  // Without a storage manager of its own the front end falls back on the base class's answer.
  return state_.storage != nullptr ? state_.storage : LevelStateServices::GetStorageManager();
}
