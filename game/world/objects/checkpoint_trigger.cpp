/*
 * Turns a level entity's switch-on into a byte that the gameplay state polls. Both sides share one
 * file-wide pointer: the state installs its byte there, and SetOn writes 1 through it if the
 * progress record allows. The byte is not owned here, so null must be installed before it goes
 * away.
 */
#include "game/world/objects/checkpoint_trigger.h"

#include "game/data/data_support.h"
#include "game/framework/guest_data.h"
#include "game/services/progress_data.h"
#include "game/world/objects/level_end_trigger.h"
#include "game/world/world.h"

namespace {

uint8_t* g_checkpoint_request = nullptr;

}  // namespace

void SetCheckpointRequest(uint8_t* request) { g_checkpoint_request = request; }
uint8_t* GetCheckpointRequest() { return g_checkpoint_request; }

CheckpointTrigger::CheckpointTrigger(World* owner) : Entity(kCheckpointTriggerTypeCode, owner) {
  name = NewTriggerName(guest_data::kCheckpointTriggerName);
}

void CheckpointTrigger::SetOn(uint8_t on) {
  ProgressData* progress = world != nullptr ? world->progress : nullptr;
  // Only the default run keeps checkpoints (a negative mode word counts as it).
  if (on == 0 || progress == nullptr || ProgressMode(progress) > 0) return;
  if (uint8_t* request = GetCheckpointRequest()) {
    *request = 1;
  } else {
    DataLog("CheckpointTrigger: no gameplay state takes the checkpoint");
  }
}
