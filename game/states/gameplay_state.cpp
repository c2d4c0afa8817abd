/*
 * Runs a level in play: each update steps the world while no screen is open, handles the intro,
 * pause and end screens, and serves at most one request to leave, advance or restart. An exit
 * passes through several updates: ScheduleExit starts a countdown, its end submits the results and
 * shows the end screen, and the transition screen then leads to the next load. Requests are flags
 * that stay set until Enter clears them, and a new or restarted level is begun by requesting this
 * same state again. The render thread draws both world and screens, so an update first waits for
 * its frame.
 */
#include "game/states/gameplay_state.h"

#include "game/character/character.h"
#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/input_binding.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/input_manager.h"
#include "game/framework/notification_pump.h"
#include "game/services/progress_data.h"
#include "game/services/storage_manager.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/objects/checkpoint_trigger.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "game/world/world_results.h"
#include "game/states/front_end_state.h"

namespace {

constexpr int32_t kStepsPerSecond = 60;
constexpr int32_t kCheckpointCapacity = 1024;
// Three seconds at 60 steps a second, counted from the step GetTimedSoundStart gives.
constexpr int32_t kDefeatEndSteps = 180;
constexpr int32_t kIntroStep = 2;
constexpr int32_t kFirstPauseStep = 3;
constexpr int32_t kExitRampBase = 121;
// Code 84 is also a pause button, but the two uses need opposite answers from IsPlayerNotInState4:
// nonzero to skip, zero to pause.
constexpr int kSkipButtons[] = {84, 82, 83, 19};
constexpr int kPauseButtons[] = {62, 84, 85};
// The result words carried over a restart from the checkpoint, and the restart counter.
constexpr int kCarriedWords[] = {1, 10};
constexpr int kRestartCounterWord = 2;

// -1 stands for a missing archive manager too, so callers treat that like a file that is not
// there.
int32_t FileId(const char* name) {
  ArchiveManager* archives = GetArchiveManager();
  return archives != nullptr ? archives->FindFile(name) : -1;
}

// A fixed screen the game's files lack is left out, said once per push.
void PushFixedScreen(ScreenManager* screens, const char* name) {
  if (screens == nullptr) return;
  const int32_t file = FileId(name);
  if (file < 0) {
    DataLog("Gameplay: the screen \"%s\" is not in the game's files; it is not shown", name);
    return;
  }
  screens->PushScreen(static_cast<uint32_t>(file), 0);
}

}  // namespace

GameplayState::GameplayState(StateMachine* owner, Engine* engine_in) : LevelStateBase(owner, engine_in) {}

GameplayState::~GameplayState() {
  // These two registrations are global. Each is withdrawn only while it still names this object,
  // so another state that has registered since is not cut off.
  if (GetCheckpointRequest() == &saveCheckpointRequested) SetCheckpointRequest(nullptr);
  if (GetLevelEndListener() == this) SetLevelEndListener(nullptr);
  DeleteCheckpoint();
}

int GameplayState::GetId() const { return kGameplayStateId; }

void GameplayState::DrawContents(Renderer* renderer) {
  // The pause menu and the end screens are drawn over the world.
  if (screenManager != nullptr) screenManager->Draw(renderer, guest_data::kOne);
}

World* GameplayState::ActiveWorld() const { return activeHolder != nullptr ? activeHolder->world : nullptr; }

// Null when there is no front end and also when the present one is of another class, so callers
// test the result before each use.
PlayFrontEnd* GameplayState::FrontEnd() const { return dynamic_cast<PlayFrontEnd*>(GetFrontEndState()); }

// A front end's record is used even when it is null; the world's and this state's own are asked
// only when there is no front end.
ProgressData* GameplayState::FrontEndProgress() const {
  if (PlayFrontEnd* front = FrontEnd()) return front->GetProgress();
  World* world = ActiveWorld();
  return world != nullptr ? world->progress : progress;
}

// A result other than null also tells UpdateExitCountdown that the transition screen is up. The
// element belongs to its screen, so the pointer must be looked up again after the stack has
// changed.
LoadingProgressElement* GameplayState::FindLoadingElement() const {
  if (screenManager == nullptr || screenManager->IsEmpty()) return nullptr;
  return dynamic_cast<LoadingProgressElement*>(screenManager->FindInTopScreen(guest_data::kScreenLoadingElementName));
}

bool GameplayState::Pressed(int code) const { return engine != nullptr && engine->input_events().WasPressed(code); }

void GameplayState::StopVibration() {
  if (engine != nullptr && engine->input_manager() != nullptr) engine->input_manager()->StopVibration();
}

void GameplayState::DeleteCheckpoint() {
  GameDelete(checkpoint);
  checkpoint = nullptr;
}

void GameplayState::Enter() {
  PrepareEnter();
  // Has to run before the flags are cleared, as they still tell how this entry came about. A
  // restart of the level keeps the old baseline, so achievements earned before it still count as
  // new at the end; other entries, a restart of the whole run included, take the present mask.
  if (restartLevel == 0 && restartFromCheckpoint == 0) achievementsAtStart = GetEarnedAchievementMask();
  exitCountdown = -1;
  exitToFrontEnd = goNextLevel = restartLevel = restartFromCheckpoint = restartRun = 0;
  saveCheckpointRequested = 0;
  resultsPending = 0;
  newAchievements = 0;
  timeUpState = 0;
  // Hands out the address of the flag, which Update polls. The address must be withdrawn before
  // this object goes.
  SetCheckpointRequest(&saveCheckpointRequested);
  SetLevelEndListener(this);
  World* world = ActiveWorld();
  if (world == nullptr) return;
  // A world that enters with no time left starts at 2, past the request value 1, so Update does
  // not load the time-up level for it. The 2 set at the end of that load was wiped above and is
  // found again here.
  if (world->IsPlayerNotInState4() == 0 && world->progress != nullptr && world->HasTimeLeft() == 0) timeUpState = 2;
  world->RefreshRegionTable();
}

void GameplayState::Exit() {
  StopAllSounds();
  // When the next state is again this one, the level goes on or restarts, so the checkpoint and
  // the registrations are kept.
  if (pending() != nullptr && pending()->GetId() != kGameplayStateId) {
    DeleteCheckpoint();
    // A world loaded behind the transition page frees its resources on this thread: the played world's
    // render thread gives the device back first.
    if (activeHolder != nullptr) activeHolder->StopRenderThread();
    // A load still running (the time-up level behind its screen) is dropped with the kept world restored:
    // each world is destroyed once, and no pending world or loading flag stays behind.
    if (keptHolder != nullptr) RestoreKeptWorld();
    CancelLoad();
    DestroyWorld();
    if (GetCheckpointRequest() == &saveCheckpointRequested) SetCheckpointRequest(nullptr);
    if (GetLevelEndListener() == this) SetLevelEndListener(nullptr);
  }
  if (screenManager != nullptr) {
    // The render thread may still be drawing the screens that are about to be deleted.
    if (activeHolder != nullptr) activeHolder->WaitForFrame(0);
    screenManager->PopAll();
  }
}

void GameplayState::ScheduleExit(uint8_t with_results, int32_t delay_ms, uint8_t use_level_end_screen) {
  // The first exit wins: until Enter puts back -1, later calls change nothing, even once the
  // countdown has reached 0.
  if (exitCountdown != -1) return;
  if (with_results != 0) {
    resultsPending = 1;
    World* world = ActiveWorld();
    endScreenFile = use_level_end_screen != 0 && world != nullptr && world->levelInfo != nullptr
                        ? world->levelInfo->endScreenFileId
                        : -1;
    const int32_t mode = ProgressMode(world != nullptr ? world->progress : nullptr);
    // In modes 1 and 2 one end screen is swapped for another. The test against -1 is needed
    // because FileId also gives -1 for a missing file, and two absent files would otherwise match.
    if ((mode == 1 || mode == 2) && endScreenFile != -1 && endScreenFile == FileId(guest_data::kReplacedEndScreenName))
      endScreenFile = FileId(guest_data::kReplacingEndScreenName);
  }
  // Multiplied before the division to keep short delays: 500 ms gives 30 steps and 2000 ms gives
  // 120, while less than 17 ms gives 0, an exit at the next update.
  exitCountdown = delay_ms * kStepsPerSecond / 1000;
}

// Only schedules an exit, whatever the name says: mark is the results flag and select_next chooses
// the level's own end screen.
void GameplayState::SelectArchiveFileBySetting(uint8_t mark, int32_t delay_ms, uint8_t select_next) {
  ScheduleExit(mark, delay_ms, select_next);
}

// Gives the lowest bit first and clears it, so repeated calls empty the mask: bits 2 and 4 set
// give 2, then 4, then -1.
int32_t GameplayState::PopNewAchievement() {
  for (int32_t bit = 0; bit < 32; ++bit) {
    if ((newAchievements & (1u << bit)) != 0) {
      newAchievements &= ~(1u << bit);
      return bit;
    }
  }
  return -1;
}

// What has been earned up to this call no longer counts as new when the exit compares the masks.
void GameplayState::RefreshAchievementBaseline() { achievementsAtStart = GetEarnedAchievementMask(); }

bool GameplayState::IsPlayerInMode4() {
  const World* world = ActiveWorld();
  return world != nullptr && world->IsPlayerNotInState4() == 0;
}

void GameplayState::StartWorldAchievementThread() {
  if (World* world = ActiveWorld()) world->StartAchievementThread();
}

uint32_t GameplayState::GetLevelDescriptionWord() {
  const World* world = ActiveWorld();
  return world != nullptr && world->levelInfo != nullptr ? world->levelInfo->headerWord : 0;
}

int32_t GameplayState::GetWorldLevelId() {
  const World* world = ActiveWorld();
  return world != nullptr && world->levelInfo != nullptr ? world->levelInfo->fileId : -1;
}

void GameplayState::WaitForScreenDraw() {
  // Also while a load runs: a world kept aside is still drawn, screens and all. Without a render thread
  // there is nothing to wait for.
  if (activeHolder != nullptr) activeHolder->WaitForFrame(0);
}

void GameplayState::Update() {
  // The render thread draws the world and the screens; neither changes while a frame is drawn.
  if (activeHolder != nullptr) activeHolder->WaitForFrame(0);
  // Runs before the world is stepped, so a pause screen opened here already holds the world still
  // in this update.
  UpdatePlayFlow();
  World* world = ActiveWorld();
  if (activeHolder != nullptr && (screenManager == nullptr || screenManager->IsEmpty()))
    activeHolder->Step(engine != nullptr ? engine->renderer() : nullptr);

  if (!IsLoading() && world != nullptr && world->IsPlayerNotInState4() != 0) {
    bool skip = false;
    for (int code : kSkipButtons) skip = skip || Pressed(code);
    // Leaves with results but without the level's end screen. The countdown starts at 0, so the
    // exit itself begins in the next update's play flow.
    if (skip) {
      if (screenManager != nullptr && !screenManager->IsEmpty()) screenManager->PopAll();
      ScheduleExit(1, 0, 0);
    }
  }
  // Only 0 can become 1, the request for the time-up level. The value 2 marks that level as dealt
  // with and keeps it from being loaded again.
  if (timeUpState == 0 && world != nullptr && world->IsPlayerNotInState4() == 0 && world->progress != nullptr &&
      world->HasTimeLeft() == 0)
    timeUpState = 1;

  // The order is the priority: leaving, then the next level, a restart of the level, a restart of
  // the run, and time-up last. The checkpoint and the fade are served only when none of these
  // waits, so no checkpoint is written from a world about to be replaced.
  if (exitToFrontEnd != 0) {
    RequestOwnerState(kFrontEndStateId);
  } else if (goNextLevel != 0 && keptHolder != nullptr) {
    // A world set aside for the time-up level is brought back here, in place of loading the level
    // that follows.
    RestoreKeptWorld();
    RequestOwnerState(kGameplayStateId);
  } else if (goNextLevel != 0) {
    UpdateLevelTransition(false);
  } else if (restartFromCheckpoint != 0 || restartLevel != 0) {
    // With both flags set, the checkpoint form wins.
    RestartSameLevel(restartFromCheckpoint != 0);
  } else if (restartRun != 0) {
    RestartWholeRun();
  } else if (timeUpState == 1) {
    UpdateLevelTransition(true);
  } else {
    if (saveCheckpointRequested != 0) SaveCheckpoint();
    UpdateRate();
  }
}

void GameplayState::SaveCheckpoint() {
  // Cleared first, so a save that fails is not tried again on each update.
  saveCheckpointRequested = 0;
  DeleteCheckpoint();
  World* world = ActiveWorld();
  if (world == nullptr) return;
  checkpoint = GameNew<MemoryStream>();
  if (checkpoint == nullptr || !checkpoint->Open(kStreamReadWrite, kCheckpointCapacity, nullptr)) {
    DataLog("Gameplay: out of memory for the checkpoint; the level keeps the previous one");
    DeleteCheckpoint();
    return;
  }
  // The level id goes in front of the state. RestartSameLevel reads them back in this order and
  // loads the state only into the level it was taken from.
  WriteU32(*checkpoint, static_cast<uint32_t>(world->levelInfo != nullptr ? world->levelInfo->fileId : -1));
  activeHolder->SaveState(*checkpoint);
}

void GameplayState::UpdateRate() {
  // The default also means that nothing has set a rate yet. The exact comparison further down
  // works because the value is copied rather than computed.
  float rate = guest_data::kDefaultPlayRate;
  if (exitCountdown > 0) {
    // A 2000 ms exit starts at 120, so the factor runs 1, 2, 3 up to 120 while the count falls to
    // 0. The countdown is lowered only here, so it stands still in updates that serve a request.
    rate = guest_data::kExitRateStep * static_cast<float>(kExitRampBase - exitCountdown);
    exitCountdown -= 1;
  }
  // An open screen's rate replaces the exit ramp, though the count above has still gone down.
  if (screenManager != nullptr && !screenManager->IsEmpty()) rate = screenManager->GetTopPageRate();
  // Otherwise the level's own: the whole-picture fade its command lists set.
  if (World* world = ActiveWorld(); world != nullptr && rate == guest_data::kDefaultPlayRate) rate = world->commandValue;
  if (activeHolder != nullptr && activeHolder->display != nullptr) activeHolder->display->SetFadeLevel(rate);
}

// Called on each update while its request stands: the first call starts the load, later ones
// advance it, and the last finishes it and asks for this state again.
void GameplayState::UpdateLevelTransition(bool time_up) {
  LoadingProgressElement* element = FindLoadingElement();
  const bool ready = element != nullptr && element->IsLoadReady();
  // IsLoading covers the load itself and ready the wait for the start to be confirmed; without the
  // second test, that wait would begin another load.
  if (!IsLoading() && !ready) {
    if (time_up) {
      StopVibration();
      nextLevel = FrontEnd() != nullptr ? FrontEnd()->FindLevel(FileId(guest_data::kTimeUpLevelName)) : nullptr;
      if (screenManager != nullptr) {
        screenManager->PopAll();
        PushFixedScreen(screenManager, guest_data::kTransitionScreenName);
      }
      if (nextLevel == nullptr) {
        // No time-up level to play: the run ends in the front end.
        RequestOwnerState(kFrontEndStateId);
        return;
      }
      // The played world is set aside and its checkpoint kept, because play can return to it. The
      // branch below gives up both.
      StartLoadingKeepWorld(nextLevel, FrontEndProgress());
    } else {
      DeleteCheckpoint();
      World* world = ActiveWorld();
      PlayFrontEnd* front = FrontEnd();
      nextLevel = front != nullptr && world != nullptr ? front->GetNextLevel(world->levelInfo) : nullptr;
      if (nextLevel == nullptr) {
        RequestOwnerState(kFrontEndStateId);
        return;
      }
      // front cannot be null here: without a front end nextLevel is null and the function has
      // returned.
      front->PrepareFreshProgress();
      StartLoading(nextLevel, FrontEndProgress());
    }
    // Looked up again because the time-up branch empties the stack and pushes another screen, so
    // the earlier pointer may be dead.
    element = FindLoadingElement();
  }
  // A set nextLevel marks a load in progress. Clearing it when LoadStep reports the end keeps
  // later calls from stepping a finished load.
  if (nextLevel != nullptr && LoadStep()) {
    nextLevel = nullptr;
    // Without a loading element nobody can confirm the start, so the level begins at once.
    if (element == nullptr) {
      FinishLoading();
      if (time_up) timeUpState = 2;
      RequestOwnerState(kGameplayStateId);
      return;
    }
    element->OnLoadComplete();
  }
  if (element != nullptr && element->IsStartConfirmed()) {
    FinishLoading();
    if (time_up) timeUpState = 2;
    RequestOwnerState(kGameplayStateId);
  }
}

void GameplayState::RestartSameLevel(bool from_checkpoint) {
  World* old_world = ActiveWorld();
  if (old_world == nullptr) return;
  // Taken now, because the old world must not be touched once StartLoading has run.
  LevelInfo* level = old_world->levelInfo;
  Character* old_player = old_world->player;
  if (from_checkpoint && old_player != nullptr && old_player->GetTimedSoundStart() == -1 &&
      old_world->stats != nullptr)
    old_world->stats->words[kRestartCounterWord] += 1;
  if (!from_checkpoint) {
    if (PlayFrontEnd* front = FrontEnd()) front->PrepareFreshProgress();
    DeleteCheckpoint();
  }
  // With no checkpoint saved, a checkpoint restart carries nothing over and begins the level from
  // its start, yet without the fresh progress of a plain restart.
  const bool carry = from_checkpoint && checkpoint != nullptr;
  int32_t* words = nullptr;
  Controller* aux = nullptr;
  Controller* companion = nullptr;
  if (carry) {
    words = static_cast<int32_t*>(GameOperatorNew(sizeof(int32_t) * kResultWordCount));
    if (words != nullptr && old_world->stats != nullptr)
      for (int w : kCarriedWords) words[w] = old_world->stats->words[w];
    // Both controllers are taken out of the old world, not copied. This function owns them until
    // the new world accepts them.
    if (old_player != nullptr) aux = old_player->TakeAuxState();
    if (Character* kind14 = old_world->FindType3CharacterInState14()) companion = kind14->TakeOwnedController();
  }
  // Started and finished back to back, so the whole load happens inside this call with no loading
  // screen.
  StartLoading(level, FrontEndProgress());
  FinishLoading();
  World* world = ActiveWorld();
  if (carry) {
    checkpoint->Seek(0, 0);
    const auto id = static_cast<int32_t>(ReadU32(*checkpoint));
    // Tested after the read, but before id is used: a stream too short to hold an id goes no
    // further than the log line.
    if (checkpoint->size() < 4) {
      DataLog("Gameplay: the checkpoint is damaged (%d bytes); the level starts from its beginning", checkpoint->size());
    } else if (world != nullptr && level != nullptr && id == level->fileId) {
      // The stream now stands just behind the id, where the saved state begins. The carried words
      // are put in after this, so values from the checkpoint cannot replace them.
      activeHolder->LoadState(*checkpoint);
    }
    if (world != nullptr) {
      if (words != nullptr && world->stats != nullptr)
        for (int w : kCarriedWords) world->stats->words[w] = words[w];
      if (world->player != nullptr) {
        world->player->ReplaceAuxState(aux);
        aux = nullptr;
      }
      if (Character* kind14 = world->FindType3CharacterInState14(); kind14 != nullptr && companion != nullptr) {
        kind14->SetController(companion);
        companion = nullptr;
      }
    }
    GameOperatorDelete(words);
    // A controller that found a new owner was set to null above, and deleting null does nothing;
    // one without a taker is freed here.
    delete aux;
    delete companion;
  }
  RequestOwnerState(kGameplayStateId);
}

void GameplayState::RestartWholeRun() {
  PlayFrontEnd* front = FrontEnd();
  World* played = ActiveWorld();
  // Without a front end or a first entry in its order, the run starts again at the level being
  // played.
  LevelInfo* first = front != nullptr ? front->GetLevelOrderEntry(0) : nullptr;
  if (first == nullptr) first = played != nullptr ? played->levelInfo : nullptr;
  if (front != nullptr) {
    front->PrepareFreshProgress();
    // The played world goes with this load and reads its record no more: it lets go of it, so that the
    // front end may replace the run's record (it frees none that a world still holds).
    if (played != nullptr && played->progress == front->GetProgress()) played->progress = nullptr;
    front->ResetRunProgress();
  }
  DeleteCheckpoint();
  // The record is asked for after ResetRunProgress, so the new world gets the one the reset left
  // in place.
  StartLoading(first, FrontEndProgress());
  FinishLoading();
  RequestOwnerState(kGameplayStateId);
}

void GameplayState::UpdatePlayFlow() {
  World* world = ActiveWorld();
  if (world == nullptr) return;
  const bool screens_open = screenManager != nullptr && !screenManager->IsEmpty();
  // The open intro screen holds the world at this step, and screens_open then keeps it from being
  // pushed a second time.
  if (world->stepCount == kIntroStep && !screens_open && world->IsPlayerNotInState4() != 0 && exitCountdown == -1 &&
      world->levelInfo != nullptr && world->levelInfo->introScreenFileId != -1 && screenManager != nullptr)
    screenManager->PushScreen(static_cast<uint32_t>(world->levelInfo->introScreenFileId), 0);

  // From here on a scheduled exit takes over the open screens as well, and neither pause nor
  // defeat is looked at.
  if (exitCountdown != -1) {
    UpdateExitCountdown();
    return;
  }
  // Asks the stack again instead of using screens_open, so an intro pushed just above gets its
  // first update in this same call.
  if (screenManager != nullptr && !screenManager->IsEmpty()) {
    screenManager->Update();
    if (screenManager->IsEmpty() && world->inputBinding != nullptr) world->inputBinding->ResetEnabled();
    return;
  }
  if (world->IsPlayerNotInState4() != 0 || world->stepCount < kFirstPauseStep) return;
  bool pause = false;
  for (int code : kPauseButtons) pause = pause || Pressed(code);
  const NotificationPumpState& pump = GetNotificationPumpState();
  // A missing engine or input manager counts as connected; otherwise a game without one would
  // pause again as soon as it was resumed.
  const bool connected = engine == nullptr || engine->input_manager() == nullptr || engine->input_manager()->connected();
  if (pause || !connected || pump.gSystemUiShowing || pump.gSigninUiRequested || pump.gPadDisconnected) {
    world->Halt();
    PushFixedScreen(screenManager, guest_data::kPauseScreenName);
    return;
  }
  const int32_t mode = ProgressMode(world->progress);
  // In mode 2 a level past its time-up handling ends at once. Otherwise the end waits for the
  // player's timed sound, where -1 means none has started: with a start at step 500, step 680
  // still returns and step 681 ends the level. The subtraction is done in 64 bits so that it
  // cannot overflow.
  if (!(timeUpState == 2 && mode == 2)) {
    const int32_t start = world->player != nullptr ? world->player->GetTimedSoundStart() : -1;
    if (start == -1 || static_cast<int64_t>(world->stepCount) - start <= kDefeatEndSteps) return;
  }
  EndLevel();
}

void GameplayState::EndLevel() {
  World* world = ActiveWorld();
  StopVibration();
  const int32_t mode = ProgressMode(world->progress);
  const char* screen = guest_data::kLevelEndScreenName;
  if (mode == 2) {
    // Submitted before SaveProgress, so the save can include these results. In other modes they
    // are submitted when the exit countdown ends.
    SubmitLevelResults(world);
    if (PlayFrontEnd* front = FrontEnd()) front->SaveProgress();
    screen = guest_data::kModeTwoResultsScreenName;
  }
  PushFixedScreen(screenManager, screen);
}

void GameplayState::UpdateExitCountdown() {
  World* world = ActiveWorld();
  LoadingProgressElement* element = FindLoadingElement();
  const bool screens_open = screenManager != nullptr && !screenManager->IsEmpty();
  // An open screen gets the update and the exit waits for it to close. The exception is the
  // transition screen once the world is ready, which falls through to ask for the next level.
  if (screens_open && (element == nullptr || !IsWorldReady())) {
    screenManager->Update();
    if (screenManager->IsEmpty() && exitCountdown == 0) world->skipDrawFrames = 1;
    return;
  }
  if (exitCountdown > 0) return;
  // Clearing resultsPending below makes this happen once per exit, although the function runs
  // again on each update.
  if (element == nullptr && resultsPending != 0) {
    SubmitCompletedLevelResults(world);
    if (PlayFrontEnd* front = FrontEnd()) front->SaveProgress();
    // Keeps only the bits earned since the baseline: a mask of 7 against a start of 5 leaves 2,
    // which is bit 1.
    newAchievements = world->achievementMask & ~achievementsAtStart;
    resultsPending = 0;
  }
  if (endScreenFile != -1) {
    StopVibration();
    if (screenManager != nullptr) screenManager->PushScreen(static_cast<uint32_t>(endScreenFile), 0);
    // Cleared so that the call after this screen closes moves on instead of showing it again.
    endScreenFile = -1;
    return;
  }
  if (element != nullptr) {
    // Update looks at this flag later in the same update and starts the load or brings back the
    // kept world.
    goNextLevel = 1;
    return;
  }
  PlayFrontEnd* front = FrontEnd();
  // The front end's return level leads back there instead of to a next level, provided
  // IsPlayerNotInState4 is nonzero.
  if (front != nullptr && world->levelInfo != nullptr && world->levelInfo->fileId == front->GetReturnLevelId() &&
      world->IsPlayerNotInState4() != 0) {
    exitToFrontEnd = 1;
    return;
  }
  StopVibration();
  if (screenManager != nullptr) {
    // Leaves the transition screen alone on the stack, so that the next call finds its loading
    // element on top.
    screenManager->PopAll();
    PushFixedScreen(screenManager, guest_data::kTransitionScreenName);
  }
}
