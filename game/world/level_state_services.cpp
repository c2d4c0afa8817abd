/*
 * Answers the world's questions when no game state has installed its own services, and holds the
 * one pointer that decides who answers. Each request goes through GetLevelStateServices, which
 * picks the installed object or the shared default one. The defaults that need the engine reach it
 * at the time of the call and do without it when it is missing.
 */
#include "game/world/level_state_services.h"

#include "game/data/data_support.h"
#include "game/framework/engine.h"
#include "game/framework/state_machine.h"

namespace {

constexpr int32_t kTimeLimitSteps = 216000;

LevelStateServices& Defaults() {
  static LevelStateServices defaults;
  return defaults;
}

// Not owned: the installer keeps the object alive until it installs another or null.
LevelStateServices* gInstalled = nullptr;

}  // namespace

int32_t LevelStateServices::GetTimeLimit() { return kTimeLimitSteps; }
int32_t LevelStateServices::GetElapsedTimeBefore(int32_t) { return 0; }
int32_t LevelStateServices::GetNextLevelIndex(const LevelInfo*) { return -1; }
uint8_t LevelStateServices::IsScoredLevel(int32_t) { return 0; }
void LevelStateServices::MergeBestRecords(ProgressData*, int32_t, LevelResultRecord&, uint8_t) {}
void LevelStateServices::SaveProgressCheckpoint(ProgressData*, World*) {}

StorageManager* LevelStateServices::GetStorageManager() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->storage_manager() : nullptr;
}

void LevelStateServices::PushOverlayScreen(int32_t screen_file_id, int32_t argument) {
  DataLog("World: no gameplay state shows screen file %d (argument %d)", screen_file_id, argument);
}

void LevelStateServices::StopStepping() {
  Engine* engine = GetEngineOrNull();
  StateMachine* machine = engine != nullptr ? engine->top_state_manager() : nullptr;
  if (machine != nullptr) machine->set_stop_flag(true);
}

LevelStateServices& GetLevelStateServices() { return gInstalled != nullptr ? *gInstalled : Defaults(); }

void SetLevelStateServices(LevelStateServices* services) { gInstalled = services; }
