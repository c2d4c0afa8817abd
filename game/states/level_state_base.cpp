#include "game/states/level_state_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/level_geometry_record.h"
#include "game/data/memory_stream.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/game_globals.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/model/drawn_model.h"
#include "game/render/model_resource.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_renderer.h"
#include "game/render/variant_file_id.h"
#include "game/services/background_loader.h"
#include "game/services/progress_data.h"
#include "game/services/sound_manager.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/loading_bar.h"
#include "game/states/front_end_state.h"
#include "game/states/title_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_construction.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"

namespace {

constexpr uint32_t kContentsPass = 8;

LevelScreenHooks gScreenHooks;

void StopThread(WorldHolder* holder) {
  if (holder != nullptr) holder->StopRenderThread();
}

void StartThread(WorldHolder* holder) {
  if (holder != nullptr) holder->StartRenderThread();
}

// The name of the preload list of the level list's entry `index`.
void PreloadListName(int32_t index, char* name, size_t size) {
  std::snprintf(name, size, guest_data::kPreloadListPattern, index);
}

// Only what the level's preload list names is prepared for the main device: a model or level geometry it
// left out is never drawn. That is a fault of the level's files, said once per file when the level is built.
void ReportUnpreparedResources(World* world, int32_t list_index) {
  ArchiveManager* archives = GetArchiveManager();
  SceneRenderer* scene = world != nullptr ? world->GetDrawList() : nullptr;
  if (archives == nullptr || scene == nullptr) return;
  char list[64];
  PreloadListName(list_index, list, sizeof list);
  auto report = [&](const char* what, int32_t file_id) {
    DataLog("Level: the %s \"%s\" (file %d) is not in the preload list \"%s\", so it is not drawn", what,
            archives->GetFileName(file_id), file_id, list);
  };
  if (world->regionTable != nullptr) {
    const int32_t geometry_id = world->regionTable->geometryFileId;
    auto* geometry = dynamic_cast<LevelGeometryRecord*>(archives->FindRecord(ResolveVariantFileId(geometry_id)));
    if (geometry != nullptr && geometry->prepared == 0) report("level geometry", geometry_id);
  }
  std::vector<const ModelResource*> reported;
  for (int32_t i = 0; i < scene->drawableCount; ++i) {
    const ModelResource* model = DrawnModel(scene->drawables[i]);
    if (model == nullptr || model->prepared != 0) continue;
    if (std::find(reported.begin(), reported.end(), model) != reported.end()) continue;
    reported.push_back(model);
    report("model", model->file_id);
  }
}

}  // namespace

void SetLevelScreenHooks(const LevelScreenHooks* hooks) { gScreenHooks = hooks != nullptr ? *hooks : LevelScreenHooks{}; }

ScreenManager* MakeLevelScreenManager(Renderer* renderer) {
  return gScreenHooks.make != nullptr ? gScreenHooks.make(renderer) : GameNew<ScreenManager>();
}

LevelStateBase::LevelStateBase(StateMachine* owner, Engine* engine_in) : State(owner), engine(engine_in) {}

LevelStateBase::~LevelStateBase() {
  // A load still running frees its world on this thread, which takes the device for it: the drawn
  // world's render thread gives the device back first, or it would lose it in the middle of a frame.
  StopThread(activeHolder);
  CancelLoad();
  // A kept world that is not the active one is destroyed with it.
  if (keptHolder != activeHolder) DeleteHolder(keptHolder);
  keptHolder = nullptr;
  DeleteHolder(activeHolder);
  activeHolder = nullptr;
  SetWorldSnapshot(nullptr, 0, -1);
  GameDelete(screenManager);
  screenManager = nullptr;
}

void LevelStateBase::DeleteHolder(WorldHolder* holder) {
  if (holder == nullptr) return;
  holder->StopRenderThread();
  GameDelete(holder);
}

BackgroundLoader* LevelStateBase::Loader() const {
  auto* owner = dynamic_cast<BackgroundLoaderOwner*>(GetTitleState());
  return owner != nullptr ? owner->GetBackgroundLoader() : nullptr;
}

void LevelStateBase::DrawContents(Renderer*) {}

void LevelStateBase::PrepareEnter() {
  Renderer* renderer = engine != nullptr ? engine->renderer() : nullptr;
  if (screenManager != nullptr) {
    if (gScreenHooks.setUp != nullptr) gScreenHooks.setUp(screenManager, renderer);
  } else {
    screenManager = MakeLevelScreenManager(renderer);
  }
  // Also on a manager the state was handed: its loading pages draw the title's bar.
  if (screenManager != nullptr) screenManager->set_loading_bar(&DrawTitleLoadingBar);
  StartThread(activeHolder);
  if (renderer != nullptr) endSceneEffect = renderer->FindEffectIndex(guest_data::kLevelStateEndSceneEffectName);
}

void LevelStateBase::DrawScreenBackground(Renderer* renderer) {
  if (screenManager != nullptr && gScreenHooks.drawBackground != nullptr) gScreenHooks.drawBackground(screenManager, renderer);
}

void LevelStateBase::DrawScreenOverlay(Renderer* renderer) {
  if (screenManager != nullptr && gScreenHooks.drawOverlay != nullptr) gScreenHooks.drawOverlay(screenManager, renderer);
}

void LevelStateBase::DrawLoadingScreenFrame(Renderer* renderer) {
  if (renderer == nullptr) return;
  if (engine != nullptr) engine->frame_rate_counter().Update(GetTimeMs());
  DrawScreenBackground(renderer);
  renderer->BeginScene(0);
  renderer->SetPass(kContentsPass);
  DrawContents(renderer);
  DrawScreenOverlay(renderer);
  renderer->FinishCapturePass();
  renderer->EndScene(endSceneEffect);
  renderer->Present();
}

void LevelStateBase::StopAllSounds() {
  if (engine != nullptr && engine->sound_manager() != nullptr) engine->sound_manager()->StopAll();
}

void LevelStateBase::SetWorldSnapshot(const void* data, int32_t size, int32_t id) {
  GameOperatorDelete(snapshotData);
  snapshotData = nullptr;
  snapshotSize = 0;
  snapshotId = -1;
  if (data == nullptr || size <= 0) return;
  snapshotData = static_cast<uint8_t*>(GameOperatorNew(static_cast<size_t>(size)));
  if (snapshotData == nullptr) {
    DataLog("Level state: out of memory for a world snapshot of %d bytes; the level starts without it", size);
    return;
  }
  std::memcpy(snapshotData, data, static_cast<size_t>(size));
  snapshotSize = size;
  snapshotId = id;
}

void LevelStateBase::StartLoading(LevelInfo* level, ProgressData* progress_record) {
  progress = progress_record;
  levelInfo = level;
  loading = 1;
  if (engine != nullptr) {
    // The time the caller spent is not made up by extra steps.
    engine->frame_clock().SetTime(GetTimeMs());
    engine->frame_clock().Resync();
  }
  auto* list = dynamic_cast<LevelListSource*>(GetFrontEndState());
  levelListIndex = list != nullptr ? list->GetLevelListIndex(level) : (level != nullptr ? level->index : -1);
  BackgroundLoader* loader = Loader();
  ArchiveManager* archives = engine != nullptr ? engine->archive_manager() : nullptr;
  if (loader != nullptr && archives != nullptr) {
    char name[64];
    PreloadListName(levelListIndex, name, sizeof name);
    loader->LoadListFromFile(archives->FindFile(name), name);
    loader->Start();
  }
  waitingForPreload = 1;
}

MemoryStream* LevelStateBase::MakeWorldStream() {
  const void* data = nullptr;
  int32_t size = 0;
  if (snapshotData != nullptr) {
    data = snapshotData;
    size = snapshotSize;
  } else if (progress != nullptr && levelInfo != nullptr && levelInfo->index != -1 &&
             progress->RowBlob(levelInfo->index) != nullptr) {
    data = progress->RowBlob(levelInfo->index);
    size = progress->RowBlobSize(levelInfo->index);
  }
  if (data == nullptr) return nullptr;
  return GameNew<MemoryStream>(kStreamRead, static_cast<int>(size), data);
}

bool LevelStateBase::LoadStep() {
  if (waitingForPreload != 0) {
    if (BackgroundLoader* loader = Loader()) {
      if (loader->IsLoaded()) {
        loader->RequestStop();
        return false;
      }
      if (!loader->IsIdle()) return false;
      // Applying the preloaded resources needs the graphics device.
      StopThread(activeHolder);
      loader->Finish(true);
    }
    GameDelete(worldStream);
    worldStream = MakeWorldStream();
    // A load started over one that never finished replaces its world.
    DeleteHolder(pendingHolder);
    pendingHolder = GameNew<WorldHolder>(levelInfo, progress, worldStream);
    if (pendingHolder != nullptr) pendingHolder->owner = this;
    StartThread(activeHolder);
    waitingForPreload = 0;
    return false;
  }
  if (pendingHolder == nullptr) return loading == 0 || levelInfo == nullptr;
  // A build step creates graphics resources: the previous world is drawn again only between steps.
  StopThread(activeHolder);
  const bool built = pendingHolder->LevelBuildStep();
  StartThread(activeHolder);
  return built;
}

void LevelStateBase::FinishLoading() {
  // A world that cannot be made or whose construction failed (a data fault already reported) would keep
  // the load from ever completing: the load ends with what there is.
  while (!LoadStep()) {
    if (waitingForPreload == 0 &&
        (pendingHolder == nullptr || pendingHolder->world == nullptr || IsLevelBuildFailed(pendingHolder->world)))
      break;
  }
  if (keptHolder != nullptr)
    keptHolder->StopRenderThread();
  else
    DestroyWorld();
  activeHolder = pendingHolder;
  pendingHolder = nullptr;
  // Without a loader nothing is preloaded, whatever the lists say.
  if (activeHolder != nullptr && Loader() != nullptr) ReportUnpreparedResources(activeHolder->world, levelListIndex);
  loading = 0;
  GameDelete(worldStream);
  worldStream = nullptr;
}

bool LevelStateBase::IsLoading() const {
  return loading != 0 && (pendingHolder == nullptr || pendingHolder->world == nullptr ||
                          pendingHolder->world->IsLevelBuilt() == 0);
}

bool LevelStateBase::IsWorldReady() const { return activeHolder != nullptr && loading == 0; }

void LevelStateBase::DestroyWorld() {
  if (activeHolder == nullptr) return;
  activeHolder->StopRenderThread();
  // The kept world is never destroyed through the active slot: it goes back there later.
  if (activeHolder != keptHolder) DeleteHolder(activeHolder);
  activeHolder = nullptr;
}

void LevelStateBase::StartLoadingKeepWorld(LevelInfo* level, ProgressData* progress_record) {
  keptHolder = activeHolder;
  StartLoading(level, progress_record);
}

void LevelStateBase::RestoreKeptWorld() {
  if (keptHolder == nullptr) return;
  if (activeHolder == keptHolder) {
    // The load has not finished: the kept world is still the active one, and only the load goes.
    CancelLoad();
  } else {
    DestroyWorld();
  }
  activeHolder = keptHolder;
  keptHolder = nullptr;
}

void LevelStateBase::CancelLoad() {
  if (waitingForPreload != 0) {
    if (BackgroundLoader* loader = Loader()) loader->Finish(false);
  }
  DeleteHolder(pendingHolder);
  pendingHolder = nullptr;
  GameDelete(worldStream);
  worldStream = nullptr;
  loading = 0;
  waitingForPreload = 0;
}

void LevelStateBase::HandOverWorld(LevelStateBase* receiver) {
  if (receiver == nullptr || activeHolder == nullptr) return;
  activeHolder->StopRenderThread();
  receiver->DestroyWorld();
  receiver->activeHolder = activeHolder;
  activeHolder->owner = receiver;
  activeHolder = nullptr;
}

void LevelStateBase::Update() {
  // The render thread draws the world and the screens; neither changes while a frame is drawn.
  if (activeHolder != nullptr) activeHolder->WaitForFrame(0);
  if (screenManager != nullptr) screenManager->Update();
  if (activeHolder != nullptr) activeHolder->Step(engine != nullptr ? engine->renderer() : nullptr);
}

void LevelStateBase::Render(Renderer* renderer) {
  if (activeHolder != nullptr) {
    activeHolder->QueueFrame(renderer);
    return;
  }
  DrawLoadingScreenFrame(renderer);
}
