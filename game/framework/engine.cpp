#include "game/framework/engine.h"

#include "game/data/archive_manager.h"
#include "game/framework/game.h"
#include "game/framework/game_globals.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/input_manager.h"
#include "game/framework/notification_pump.h"
#include "game/framework/state_machine.h"
#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/render/renderer.h"
#include "game/render/text_renderer.h"
#include "game/render/texture_record.h"
#include "game/services/sound_manager.h"
#include "game/services/row_upload.h"
#include "game/services/storage_manager.h"
#include "game/states/top_state_manager.h"
#include "platform/quor/kernel/clock.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/kernel/xam.h"
#include "platform/sdk/online/online.h"

Engine::Engine() { Sys_InitializeCriticalSection(&lock_); }

Engine::~Engine() { Sys_DeleteCriticalSection(&lock_); }

Engine* CreateEngine() { return GameNew<Engine>(); }

Engine* GetEngine() {
  Game* game = GetGame();
  return game != nullptr ? game->engine() : nullptr;
}

Engine* GetEngineOrNull() { return GetEngine(); }

ArchiveManager* GetArchiveManager() {
  Engine* engine = GetEngine();
  return engine != nullptr ? engine->archive_manager() : nullptr;
}

void ShowAchievementsUI() { XamShowAchievementsUI(ActiveControllerIndex); }

void Engine::SetTopStateManager(StateMachine* machine) {
  if (top_state_manager_ != nullptr && top_state_manager_ != machine) GameDelete(top_state_manager_);
  top_state_manager_ = machine;
}

void Engine::Init() {
  // 1. The main thread.
  main_thread_id_ = Sys_GetCurrentThreadId();

  // 2. Archive manager: index loaded, every archive checked to be there, archive 6 opened; the other
  // archives load on first use.
  archive_manager_ = GameNew<ArchiveManager>();
  if (archive_manager_ != nullptr) {
    archive_manager_->LoadIndex();
    archive_manager_->CheckArchives();
    archive_manager_->OpenArchive(6);
  }

  // 3. Renderer and its initialisation, which creates the graphics devices. The engine does not run
  // on a renderer that failed half way: what it made is released and the title ends.
  renderer_ = GameNew<Renderer>();
  if (renderer_ != nullptr && renderer_->Init() != kRendererOk) {
    DbgPrint("Engine: the renderer could not be initialised; the title ends");
    renderer_->Destroy();
    GameDelete(renderer_);
    renderer_ = nullptr;
    quor::kernel::ReportTitleFault();
    Quit();
  }

  // 4. Font: texture and metrics into the renderer's text renderer.
  if (renderer_ != nullptr && renderer_->textRenderer != nullptr && archive_manager_ != nullptr) {
    const int texture_id = archive_manager_->FindFile(guest_data::kFontTextureFileName);
    TextureRecord* font_texture = AcquireTexture(archive_manager_, texture_id, guest_data::kFontSourceFile,
                                                 guest_data::kFontSourceLine, renderer_);
    // Text then draws untextured; it is laid out all the same.
    if (font_texture == nullptr) DbgPrint("Engine: the font texture \"%s\" is not in the game files",
                                          guest_data::kFontTextureFileName);
    const int metrics_id = archive_manager_->FindFile(guest_data::kFontMetricsFileName);
    if (metrics_id < 0) {
      QuitOnDataFault(guest_data::kFontMetricsFileName, "the font metrics file is missing");
    } else {
      MemoryStream metrics = MemoryStream::OpenArchiveFile(metrics_id);
      renderer_->textRenderer->LoadFont(renderer_, &metrics, font_texture);
    }
  }

  // 5. Sound manager with its four file ids; starts the audio thread.
  if (void* block = GameOperatorNew(sizeof(SoundManager))) {
    auto find = [this](const char* name) { return archive_manager_ != nullptr ? archive_manager_->FindFile(name) : -1; };
    sound_manager_ = new (block)
        SoundManager(find(guest_data::kWaveBankFileName), find(guest_data::kSoundBankFileName),
                     find(guest_data::kAudioSettingsFileName), find(guest_data::kCueNameListFileName));
  } else {
    DbgPrint("Engine: out of memory for the sound manager; the game runs without sound");
  }

  // 6. Input manager.
  input_manager_ = GameNew<InputManager>();
  if (input_manager_ == nullptr) DbgPrint("Engine: out of memory for the input manager; the controller is not read");

  // 7. Frame clock at 60 steps per second, from now.
  frame_clock_.SetRate(60);
  frame_clock_.SetTime(GetTimeMs());
  frame_clock_.Resync();

  // 8. Frame-rate counter.
  frame_rate_counter_.SetLastSampleTime(GetTimeMs());

  // 9. String table of text archive 0.
  string_table_.Load(0);

  // 10. Online library start-up; progress rows saved with publishing go to its storage.
  if (Online_Startup() != kXamSuccess) DbgPrint("Engine: the online library did not start; nothing is posted online");
  InstallRowUpload();

  // 11. System notification listener: 1 to 4 signed-in users read the controller.
  CreateNotificationListener(1, 4, 0, 1);

  // 12. Storage manager: resets the options and reads the profile; no storage access yet.
  storage_manager_ = GameNew<StorageManager>();
  if (storage_manager_ == nullptr) DbgPrint("Engine: out of memory for the storage manager; nothing is saved");

  // 13. Top state manager. Its states come with their areas; a slot not filled answers no request.
  if (top_state_manager_ == nullptr) {
    auto* manager = GameNew<TopStateManager>(this);
    top_state_manager_ = manager;
    if (manager == nullptr) DbgPrint("Engine: out of memory for the top state manager; no state runs");
    else manager->AdoptGameStates();
  }

  // 14. State 0: with no current state it becomes current at once.
  if (top_state_manager_ != nullptr) top_state_manager_->RequestState(0);
}

void Engine::Frame() {
  NotificationPumpState& pump = GetNotificationPumpState();

  // 1. A sign-in change that signed the active player out sends the front end and play back to the
  // title state (after the storage manager re-reads the system settings).
  const uint32_t changes = PumpNotifications();
  // Without an active user (an index beyond the mask) the player counts as signed out.
  if ((changes & 1) != 0 && (ActiveControllerIndex >= 32 ||
                             (pump.gSignedInBits & (uint32_t{1} << ActiveControllerIndex)) == 0)) {
    if (storage_manager_ != nullptr) storage_manager_->RefreshSystemSettings();
    if (top_state_manager_ != nullptr) {
      const int id = top_state_manager_->GetCurrentStateId();
      if (id == 1 || id == 2) top_state_manager_->RequestState(0);
    }
  }

  // 2. Storage manager tick.
  if (storage_manager_ != nullptr) storage_manager_->Update();

  // 3. The controller is read only while the signed-in user count is in range; outside it, and
  // outside the title state, the sign-in screen is asked for once.
  const uint32_t users = pump.gSignedInCount;
  if (users < pump.gMinSignedInUsers || users > pump.gMaxSignedInUsers) {
    const int id = top_state_manager_ != nullptr ? top_state_manager_->GetCurrentStateId() : 0;
    if (id != 0 && !pump.gSystemUiShowing && !pump.gSigninUiRequested) pump.gSigninUiRequested = true;
  } else if (input_manager_ != nullptr) {
    input_manager_->Update(GetGame());
  }

  // 4. The clock.
  frame_clock_.SetTime(GetTimeMs());
  const int steps = frame_clock_.TakeSteps();

  // 5. The steps; a stop flag found set after one ends them for this frame.
  for (int step = 0; step < steps; ++step) {
    input_events_.BeginStep();
    if (top_state_manager_ == nullptr) continue;
    top_state_manager_->Update();
    const bool stop = top_state_manager_->stop_flag();
    top_state_manager_->set_stop_flag(false);
    if (stop) break;
  }

  // 6. A frame that ran a step is drawn (and the sound manager gets its frame).
  if (steps > 0) {
    last_step_frame_time_ = GetTimeMs();
    if (sound_manager_ != nullptr) sound_manager_->Frame();
    if (top_state_manager_ != nullptr) top_state_manager_->Render(renderer_);
  }

  // 7. A quit from another thread relaunches here.
  if (exit_request_.load()) Relaunch();

  // A pass with no step due would only spin until one is: it waits on the kernel clock instead.
  if (steps == 0) quor::kernel::WaitUntilTick(frame_clock_.NextStepTime());
}

void Engine::Quit() {
  Engine* engine = GetEngine();
  if (engine == nullptr || Sys_GetCurrentThreadId() == engine->main_thread_id_) Relaunch();
  engine->exit_request_.store(true);
  Sys_ExitThread(0);
}

void Engine::Relaunch() {
  Engine* engine = GetEngine();
  if (engine != nullptr) Sys_EnterCriticalSection(&engine->lock_);
  // The devices this thread owns are let go, so that the launch finds them free.
  if (engine != nullptr && engine->renderer_ != nullptr) {
    Renderer* renderer = engine->renderer_;
    const uint32_t self = Gfx_CurrentThreadId();
    if (renderer->mainDevice != nullptr && Gfx_QueryThreadOwnership(renderer->mainDevice) == self)
      Gfx_ReleaseThreadOwnership(renderer->mainDevice);
    GfxDevice* loader = renderer->GetLoaderDevice();
    if (loader != nullptr && Gfx_QueryThreadOwnership(loader) == self) Gfx_ReleaseThreadOwnership(loader);
  }
  try {
    Sys_LaunchNewImage(guest_data::kRelaunchImageName, 0);
  } catch (const quor::kernel::TitleExitUnwind&) {
    // The title ends by unwinding this thread through the engine's owners, which destroy it: the
    // lock is left so that it is not destroyed held.
    if (engine != nullptr) Sys_LeaveCriticalSection(&engine->lock_);
    throw;
  }
}

void Engine::Lock() {
  if (Engine* engine = GetEngine()) Sys_EnterCriticalSection(&engine->lock_);
}

void Engine::Unlock() {
  if (Engine* engine = GetEngine()) Sys_LeaveCriticalSection(&engine->lock_);
}

bool Engine::IsInFrontEnd() const {
  return top_state_manager_ != nullptr && top_state_manager_->GetCurrentStateId() == 1;
}

bool Engine::IsInGameplay() const {
  return top_state_manager_ != nullptr && top_state_manager_->GetCurrentStateId() == 2;
}

void Engine::Destroy() {
  // 1. Online library clean-up.
  Online_Cleanup();
  // 2. Storage manager (its workers joined first).
  GameDelete(storage_manager_);
  storage_manager_ = nullptr;
  // 3. Top state manager.
  GameDelete(top_state_manager_);
  top_state_manager_ = nullptr;
  // 4. String table.
  string_table_.Unload();
  // 5. Sound manager: its audio thread ends first.
  GameDelete(sound_manager_);
  sound_manager_ = nullptr;
  // 6. Archive manager (with the resource records still cached in it).
  GameDelete(archive_manager_);
  archive_manager_ = nullptr;
  // 7. Renderer. A relaunch let go of the devices before the title ended; the teardown that follows on
  // this thread takes back a device nobody owns, so that its release runs on an owned device.
  if (renderer_ != nullptr) {
    for (GfxDevice* device : {renderer_->mainDevice, renderer_->GetLoaderDevice()})
      if (device != nullptr && Gfx_QueryThreadOwnership(device) == 0) Gfx_AcquireThreadOwnership(device);
    renderer_->Destroy();
    GameDelete(renderer_);
    renderer_ = nullptr;
  }
  // 8. Input manager.
  GameDelete(input_manager_);
  input_manager_ = nullptr;
}
