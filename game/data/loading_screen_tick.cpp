/*
 * Draws a loading frame when enough time has gone by since the stamp in the level geometry record,
 * so long work can call it freely. In the front end the current state renders itself; otherwise
 * the gameplay state draws, if it is a LoadingScreenSource.
 */
#include "game/data/loading_screen_tick.h"

#include "game/data/level_geometry_record.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/framework/state_machine.h"
#include "platform/sdk/sys/sys.h"

namespace {

constexpr int kGameplayStateId = 2;

}  // namespace

void LoadingScreenTick(LevelGeometryBase* record, Renderer* renderer) {
  if (record == nullptr) return;
  // Milliseconds of the kernel clock; differences wrap like the stamp does.
  const int32_t now = static_cast<int32_t>(Sys_Clock());
  // Subtracting as unsigned survives a wrapped clock: from 0xFFFFFFF0 to 0x10 gives 32.
  if (static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(record->loadTimeStamp)) <=
      guest_data::kLoadingTickInterval)
    return;
  // Stamped before the engine checks, so a tick with nothing to draw also waits.
  record->loadTimeStamp = static_cast<int32_t>(Sys_Clock());
  Engine* engine = GetEngineOrNull();
  StateMachine* top = engine != nullptr ? engine->top_state_manager() : nullptr;
  if (top == nullptr) return;
  if (engine->IsInFrontEnd()) {
    if (top->current() != nullptr) top->current()->Render(renderer);
    return;
  }
  if (auto* gameplay = dynamic_cast<LoadingScreenSource*>(top->GetState(kGameplayStateId)); gameplay != nullptr)
    gameplay->DrawLoadingScreenFrame(renderer);
}
