#include "game/world/level_construction.h"

#include "game/character/ai_controller.h"
#include "game/character/character.h"
#include "game/character/special_ai_controller.h"
#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/input_binding.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/model/drawable.h"
#include "game/render/scene/scene_renderer.h"
#include "game/render/view_camera.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/world/camera.h"
#include "game/world/collision_map.h"
#include "game/world/entity_types.h"
#include "game/world/level.h"
#include "game/world/level_info.h"
#include "game/world/level_state_services.h"
#include "game/world/objects/checkpoint_trigger.h"
#include "game/world/objects/level_end_trigger.h"
#include "game/world/world.h"
#include "platform/sdk/sys/sys.h"

namespace {

// The construction stopped at a data fault: nothing more is built.
constexpr int32_t kBuildFailed = -2;
constexpr uint32_t kBackdropClearedFlags = 0x10 | 0x20 | 0x4000 | 0x8000;
constexpr int32_t kCheckpointTriggerCode = kCheckpointTriggerTypeCode;
constexpr int32_t kLevelEndTriggerCode = kLevelEndTriggerTypeCode;

const char* DescriptionName(const World& world) {
  ArchiveManager* archives = GetArchiveManager();
  const char* name = world.levelInfo != nullptr ? archives->GetFileName(world.levelInfo->fileId) : "";
  return name[0] != '\0' ? name : "level description";
}

// The object counts of every part file: the level's first step.
bool CountParts(World& world) {
  const LevelInfo& info = *world.levelInfo;
  if (info.partCount < 1 || info.partCount > kWorldPartCapacity) {
    QuitOnDataFault(DescriptionName(world), "the level has %d part files (1 to %d)", info.partCount,
                    kWorldPartCapacity);
    return false;
  }
  world.level = new Level(&world);
  for (int32_t i = 0; i < info.partCount; ++i)
    world.partObjectCounts[i] = static_cast<int32_t>(ReadFirstU32OfFile(info.partFileIds[i]));
  world.buildPhase = 0;
  return true;
}

// One of the two named triggers: the class registered for the code when there is one, else the built-in
// class (no level object file makes these types, so the type table has none for them).
void AddNamedTrigger(World& world, int32_t code) {
  Entity* trigger = nullptr;
  if (EntityFactory make = FindEntityType(code)) {
    trigger = make(code, &world);
  } else if (code == kCheckpointTriggerCode) {
    trigger = new CheckpointTrigger(&world);
  } else {
    trigger = new LevelEndTrigger(&world);
  }
  if (trigger != nullptr && !world.level->AddEntity(trigger)) trigger->Destroy(1);
}

void Finish(World& world) {
  Engine* engine = GetEngine();
  Renderer* renderer = engine->renderer();
  ArchiveManager* archives = GetArchiveManager();
  const LevelInfo& info = *world.levelInfo;

  world.player = world.FindPlayerCharacter();
  world.SetUpCompanion();
  if (info.backdropModelId != -1) {
    world.backdrop = world.CreateRenderObject(info.backdropModelId);
    world.backdrop->renderFlags &= ~kBackdropClearedFlags;
  }
  world.regionTable->collisionMap = world.collisionMap->SolidList();
  world.regionTable->Load(info.regionFileId, renderer);
  auto* view = new ViewCamera;
  view->Init();
  delete world.scene->viewCamera;
  world.scene->viewCamera = view;
  if (info.overlayCount != 0) world.scene->CreateOverlaySprite(renderer, info.overlayFileIds[0]);
  world.scene->sceneScreenPassIndex = info.effectIndex;

  world.inputBinding = new InputBinding(&engine->input_events());
  world.inputBinding->Load(archives->FindFile(guest_data::kBindingFileName));
  // Both AI controllers read the one AI table.
  const int32_t ai_table = archives->FindFile(guest_data::kAiTableFileName);
  world.aiController = new AiController(ai_table);
  world.specialAiController = new SpecialAiController(ai_table);
  world.LinkCharactersToControllers();
  world.levelClockRunning = 1;

  world.camera = new Camera(&world);
  world.camera->Activate(Entity::EntityArgument(world.player), 0, 0);
  AddNamedTrigger(world, kCheckpointTriggerCode);
  AddNamedTrigger(world, kLevelEndTriggerCode);

  world.LoadEffects(renderer);
  world.LoadFlashLights();
  world.LoadHints();
  world.level->FinishLoading();
  world.collisionMap->BuildIndices();
  // The frame effects of the objects of type codes 30 to 32 join the scene once, before its meshes are
  // prepared.
  world.level->DrawModelTypes(world.scene);
  world.scene->PrepareLevelMeshes(renderer);

  const uint32_t minutes = static_cast<uint32_t>(world.GetRemainingTime()) / 3600;
  // Without a progress record no mode is published.
  const uint32_t mode = world.progress != nullptr ? static_cast<uint32_t>(world.progress->saved_slot) : 0;
  LiveServices::SetPresence(&world.levelInfo->index, &minutes, world.progress != nullptr ? &mode : nullptr);
  world.buildPhase += 1;
}

}  // namespace

bool IsLevelBuildFailed(const World* world) { return world != nullptr && world->buildPhase == kBuildFailed; }

void BuildLevelStep(World* world) {
  if (world == nullptr || world->levelInfo == nullptr || world->buildPhase == kBuildFailed ||
      (world->buildPhase > 0 && world->IsLevelBuilt() != 0))
    return;
  const LevelInfo& info = *world->levelInfo;
  const long start = Sys_Clock();
  for (;;) {
    if (Sys_Clock() - start > guest_data::kBuildSliceMs) {
      GetLevelStateServices().StopStepping();
      return;
    }
    if (world->buildPhase == -1) {
      if (!CountParts(*world)) {
        world->buildPhase = kBuildFailed;
        return;
      }
      continue;
    }
    // Every part file's first object step reads and checks its count, so a file too short for a count or
    // one naming more objects than a level holds is a fault, not an empty part.
    if (world->buildPhase == 0 || world->buildPhase < world->partObjectCounts[world->buildPart]) {
      if (!LoadLevelEntities(world->level, info.partFileIds[world->buildPart], world->buildPhase)) {
        world->buildPhase = kBuildFailed;
        return;
      }
      world->buildPhase += 1;
      continue;
    }
    world->buildPart += 1;
    world->buildPhase = 0;
    if (world->buildPart < info.partCount) continue;
    Finish(*world);
    return;
  }
}
