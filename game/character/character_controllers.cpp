// Controllers a character owns and its auxiliary state: both are motion recordings, the companion's
// played back as its controller, the player's recorded as it moves.
#include <new>

#include "game/character/character.h"
#include "game/character/motion_recording.h"
#include "game/data/memory_stream.h"
#include "game/services/progress_data.h"
#include "game/world/world.h"

namespace {

// Action 177: driven by an owned controller; 189: the controller was taken away.
constexpr int32_t kControlledAction = 177;
constexpr int32_t kReleasedAction = 189;

}  // namespace

void Character::SetController(Controller* controller) {
  // The checkpoint may hand back the very object the character still owns: it is kept, not destroyed.
  if (ownedController != nullptr && ownedController != controller) delete ownedController;
  ownedController = controller;
  SetTimeOrLink(controller);
  RequestAction(controller != nullptr ? kControlledAction : kReleasedAction);
  const uint8_t on = controller != nullptr ? 1 : 0;
  SetOn(on);
  SetShown(on);
}

void Character::CreateOwnedController(MemoryStream* recorded) {
  delete ownedController;
  auto* recording = new (std::nothrow) MotionRecording;
  ownedController = recording;
  // The recording comes from the player's progress save: one that claims more than a recording can hold
  // is the save's corruption, answered as the storage manager answers a corrupt file.
  if (recording != nullptr && recorded != nullptr && !recording->LoadRecording(*recorded) && world != nullptr &&
      world->progress != nullptr) {
    world->progress->corrupt = 1;
  }
  SetTimeOrLink(ownedController);
  RequestAction(kControlledAction);
}

void Character::CreateAuxState(uint32_t capacity) {
  delete auxState;
  auto* recording = new (std::nothrow) MotionRecording;
  auxState = recording;
  if (recording != nullptr) recording->StartRecording(static_cast<int32_t>(capacity));
}

void Character::ReplaceAuxState(Controller* state) {
  if (auxState != state) delete auxState;
  auxState = state;
}

Controller* Character::TakeOwnedController() {
  Controller* taken = ownedController;
  ownedController = nullptr;
  return taken;
}

Controller* Character::TakeAuxState() {
  Controller* taken = auxState;
  auxState = nullptr;
  return taken;
}

void Character::SaveAuxState(Stream& stream) {
  if (const auto* recording = dynamic_cast<const MotionRecording*>(auxState)) recording->Save(stream);
}

void Character::StepAuxState() {
  if (auto* recording = dynamic_cast<MotionRecording*>(auxState)) recording->RecordStep(*this);
}
