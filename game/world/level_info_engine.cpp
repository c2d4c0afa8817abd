// The level description read from the archive through the running engine, and the active user's name.
#include "game/data/archive_manager.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/notification_pump.h"
#include "game/render/renderer.h"
#include "game/world/level_info.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/kernel/xam_user.h"

// The result of Read is dropped, so a description cut short still yields an object: the fields
// read so far, and the defaults for the rest.
LevelInfo::LevelInfo(int32_t file_id) : fileId(file_id) {
  MemoryStream stream = MemoryStream::OpenArchiveFile(file_id);
  Read(stream, EngineLookups());
}

LevelInfoLookups LevelInfo::EngineLookups() {
  LevelInfoLookups lookups;
  // The engine is looked up at each call instead of being captured, so the lookups hold no pointer
  // to it. Without an engine or renderer the answer is -1.
  lookups.effectIndex = [](const char* name) {
    Engine* engine = GetEngineOrNull();
    Renderer* renderer = engine != nullptr ? engine->renderer() : nullptr;
    return renderer != nullptr ? renderer->FindEffectIndex(name) : -1;
  };
  lookups.fileId = [](const char* name) {
    Engine* engine = GetEngineOrNull();
    ArchiveManager* manager = engine != nullptr ? engine->archive_manager() : nullptr;
    return manager != nullptr ? manager->FindFile(name) : -1;
  };
  return lookups;
}

const char* GetActiveUserName() {
  static char buffer[16];
  // The buffer outlives the call, so a failure has to empty it or the name from an earlier call
  // would be returned.
  if (XamUserGetName(ActiveControllerIndex, buffer, sizeof buffer) != kXamSuccess) buffer[0] = '\0';
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}
