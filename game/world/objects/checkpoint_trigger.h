#pragma once
// The invisible entity of type code 33 that every level gets after its camera: switched on (by a command
// list, or by a trigger switch that then becomes the world's checkpoint) it asks the gameplay state to
// keep a checkpoint of the world, unless the player's progress record says otherwise.

#include <cstdint>

#include "game/world/entity.h"

inline constexpr int32_t kCheckpointTriggerTypeCode = 33;

class CheckpointTrigger : public Entity {
 public:
  explicit CheckpointTrigger(World* world);

  // On, with a progress record whose mode word is 0 or below: sets the gameplay state's checkpoint
  // request. Anything else does nothing.
  void SetOn(uint8_t on) override;
};

// The gameplay state's checkpoint request: the state installs its request byte while it plays a level
// and writes the checkpoint at its next update once the byte is set. Null while no state has one.
void SetCheckpointRequest(uint8_t* request);
uint8_t* GetCheckpointRequest();
