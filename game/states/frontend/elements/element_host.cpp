/*
 * Connects the elements to the front-end state through one global host pointer, so that they need
 * not know its class. The free functions forward to the host when one is installed and otherwise
 * do nothing or return an empty result. The remaining helpers ask the engine and the gameplay
 * state directly.
 */
#include "game/states/frontend/elements/element_host.h"

#include "game/framework/engine.h"
#include "game/services/storage_manager.h"
#include "game/states/level_state_base.h"
#include "game/states/top_state_manager.h"
#include "game/states/title_state.h"
#include "game/states/gameplay_state.h"

namespace {
ElementHost* gElementHost = nullptr;
}

// The host is not owned here, so it must be replaced or cleared before it is destroyed.
void SetElementHost(ElementHost* host) { gElementHost = host; }
ElementHost* GetElementHost() { return gElementHost; }

void ApplyFrontEndOptions() {
  if (gElementHost != nullptr) gElementHost->ApplyOptions();
}

void SelectFrontEndBackground(int32_t level_id) {
  if (gElementHost != nullptr) gElementHost->SelectBackgroundLevel(level_id);
}

const char* FrontEndStatText(int32_t index) {
  // A missing host and a host without a text end up alike, as an empty string.
  const char* text = gElementHost != nullptr ? gElementHost->FormatStatText(index) : nullptr;
  return text != nullptr ? text : "";
}

OptionsData* FrontEndOptions() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr && engine->storage_manager() != nullptr ? engine->storage_manager()->GetOptions()
                                                                    : nullptr;
}

bool IsGameInPlay() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr && engine->IsInGameplay();
}

int32_t GameplaySnapshotId() {
  LevelStateBase* gameplay = GetGameplayState();
  return gameplay != nullptr ? gameplay->snapshotId : -1;
}
