// The character's part of the world's snapshot: the entity's common state, its own fields, its command
// list's state, its current action at its step and animation position, and its references. A restore
// puts the character back into that action without running any Enter or Exit; fields the record does not
// hold keep their values.
#include <cstring>

#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/data/stream.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/world/command_list.h"
#include "game/world/world.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

void WriteWord(Stream& s, int32_t v) { WriteU32(s, static_cast<uint32_t>(v)); }
// Any nonzero value is stored as 1, so this suits flags alone; a field whose actual value matters
// has to go through WriteU8 or WriteWord instead.
void WriteByte(Stream& s, uint32_t v) { WriteU8(s, v != 0 ? 1 : 0); }
void ReadWord(Stream& s, int32_t* v) { *v = static_cast<int32_t>(ReadU32(s)); }
void ReadWord(Stream& s, uint32_t* v) { *v = ReadU32(s); }
void ReadByte(Stream& s, uint8_t* v) { *v = ReadU8(s) != 0 ? 1 : 0; }

// The animation time as the raw bytes of a big-endian single.
void WriteBigEndianFloat(Stream& s, float value) {
  // The bits are copied rather than converted, and shifting them out high byte first makes the
  // record independent of the host's byte order: 1.0f is 0x3F800000 and is written as 3F 80 00 00.
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const uint8_t bytes[4] = {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                            static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
  s.Write(bytes, 4);
}

float ReadBigEndianFloat(Stream& s) {
  // Zeroed first, so a byte the read does not fill counts as 0 instead of being indeterminate.
  uint8_t bytes[4] = {};
  s.Read(bytes, 4);
  const uint32_t bits = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Forgets the binding that makes `target` follow a frame of the model, keeping the others in order.
void UnbindTarget(AnimatedModel* model, const Drawable* target) {
  if (model == nullptr || target == nullptr) return;
  // Searches from the newest binding back and removes at most one, so an older binding of the same
  // target would remain. With a count above the capacity the loop does not run and nothing is
  // removed.
  for (int32_t i = model->bindingCount - 1; i >= 0 && i < kFrameBindingCapacity; --i) {
    if (model->bindings[i].target != target) continue;
    // Closes the hole by moving each later entry down one place: with four bindings and a match at
    // 1, entry 2 goes to 1, entry 3 to 2, and the count becomes 3.
    for (int32_t k = i; k + 1 < model->bindingCount; ++k) model->bindings[k] = model->bindings[k + 1];
    --model->bindingCount;
    return;
  }
}

Renderer* EngineRenderer() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}

}  // namespace

// The record carries no tags or field lengths, so the order and width of these writes are its
// whole format. A field added, dropped or moved here needs the same change at the same place in
// LoadState, or all that follows it is misread.
void Character::SaveState(Stream& stream) {
  Entity::SaveState(stream);
  for (int32_t v : {maxHealth, health, velocityX, velocityY, facing, queuedAction, autoDirection, probeSide})
    WriteWord(stream, v);
  WriteByte(stream, ledgeBelow);
  for (int32_t v : {grabCellX, grabCellY, actionVelocityX, actionVelocityY}) WriteWord(stream, v);
  WriteByte(stream, edgeStepFlag);
  for (int32_t v : {skipFrom, skipTo, stepDistance, followAction, drawX, drawY}) WriteWord(stream, v);
  for (uint8_t v : {engagedOnce, strikeReacted, exchangeMark, specialAiMode}) WriteByte(stream, v);
  for (int32_t v : {aiCountdownA, exchangeReadiness, aiCountdownB, aiCommandGate, strikeAttempts, strikeHits,
                    hitsTaken, engageStep, defeatValue})
    WriteWord(stream, v);
  WriteByte(stream, defeatBonusFlag);
  for (int32_t v : {contactPush, fallStartY, fallAction, effectSteps}) WriteWord(stream, v);
  WriteByte(stream, levelOneFlag);
  WriteByte(stream, commandList != nullptr ? 1 : 0);
  if (commandList != nullptr) {
    // Kept so that a restore can read this state into the same list after it has deleted itself.
    savedCommandListFile = commandList->fileId;
    commandList->SaveState(stream);
  }
  WriteByte(stream, entryPlaced);
  WriteByte(stream, defeatMark);

  // Without a registry or a current action, placeholders are written in the same places, so the
  // reader need not know which case it was.
  const CharacterAction* current = registry != nullptr ? registry->CurrentAction() : nullptr;
  WriteWord(stream, GetCurrentActionId());
  WriteByte(stream, current != nullptr ? current->taken : 0);
  WriteWord(stream, current != nullptr ? current->stepCount : 0);
  const int32_t main_animation = current != nullptr ? current->mainAnimation : -1;
  WriteWord(stream, main_animation);
  // With a main animation the position follows from the step count and the action's speed, so
  // nothing more is stored. Otherwise the model's own animation and time are added, making the
  // record two values longer; LoadState tests the same -1 to know whether they are there.
  if (main_animation == -1) {
    WriteWord(stream, model != nullptr ? model->currentAnimation : -1);
    WriteBigEndianFloat(stream, model != nullptr ? model->GetAnimationTime() : guest_data::kRestValue);
  }
  WriteWord(stream, registry != nullptr ? registry->GetPendingStateId() : -1);

  WriteU32(stream, actionFlags);
  WriteWord(stream, previousAction);
  WriteWord(stream, enterFacing);
  WriteByte(stream, supported);
  WriteByte(stream, objectTestResult);
  for (int32_t v : {surfaceY, obstacleX, timedSoundNumber, timedSoundStart}) WriteWord(stream, v);
  WriteByte(stream, recordOption);
  WriteByte(stream, freshFlag);
  WriteEntityRef(stream, opponent);
  WriteEntityRef(stream, contact);
  // Written as its raw low byte because WriteByte would flatten it to 0 or 1. A -1 goes out as
  // 0xFF and comes back as -1 through the int8_t cast in LoadState.
  WriteU8(stream, static_cast<uint32_t>(exchangeState) & 0xFF);
  WriteByte(stream, actionLatch);
  WriteEntityRef(stream, exitObject);
  WriteEntityRef(stream, reachObject);
  WriteEntityRef(stream, heldObject);
}

// Reads in exactly the order SaveState writes. Values that cannot be applied, for want of a
// registry, action or model, are still read to keep the stream in step.
void Character::LoadState(Stream& stream) {
  Entity::LoadState(stream);
  for (int32_t* v : {&maxHealth, &health, &velocityX, &velocityY, &facing, &queuedAction, &autoDirection, &probeSide})
    ReadWord(stream, v);
  ReadByte(stream, &ledgeBelow);
  for (int32_t* v : {&grabCellX, &grabCellY, &actionVelocityX, &actionVelocityY}) ReadWord(stream, v);
  ReadByte(stream, &edgeStepFlag);
  for (int32_t* v : {&skipFrom, &skipTo, &stepDistance, &followAction, &drawX, &drawY}) ReadWord(stream, v);
  for (uint8_t* v : {&engagedOnce, &strikeReacted, &exchangeMark, &specialAiMode}) ReadByte(stream, v);
  for (int32_t* v : {&aiCountdownA, &exchangeReadiness, &aiCountdownB, &aiCommandGate, &strikeAttempts, &strikeHits,
                     &hitsTaken, &engageStep, &defeatValue})
    ReadWord(stream, v);
  ReadByte(stream, &defeatBonusFlag);
  for (int32_t* v : {&contactPush, &fallStartY, &fallAction, &effectSteps}) ReadWord(stream, v);
  ReadByte(stream, &levelOneFlag);

  uint8_t had_list = 0;
  ReadByte(stream, &had_list);
  if (had_list == 0) {
    // The record was made without a command list, so one the character has now is destroyed, and
    // its time or link is set again from the world, or to null without one.
    if (commandList != nullptr) {
      DestroyCommandList();
      SetTimeOrLink(world != nullptr ? world->GetValueForCharacterMode(this) : nullptr);
    }
  } else {
    // A list that deleted itself at its last command since the save is made again from its file, so its
    // state has a list to go into and the rest of the record stays in step.
    if (commandList == nullptr && savedCommandListFile != -1) CreateCommandList(savedCommandListFile);
    if (commandList != nullptr) {
      commandList->LoadState(stream);
    } else {
      DbgPrint("Character \"%s\": the saved command list state has no list to go into", name != nullptr ? name : "");
    }
  }
  ReadByte(stream, &entryPlaced);
  ReadByte(stream, &defeatMark);

  int32_t id = -1;
  ReadWord(stream, &id);
  if (registry != nullptr && registry->GetAction(id) != nullptr) registry->SwitchStateNow(id);
  // Stays null when the registry has no action of that id or did not end up in it, so the taken
  // flag, step count and animation below are never put on a different action.
  CharacterAction* current = registry != nullptr && registry->GetCurrentStateId() == id ? registry->CurrentAction() : nullptr;
  uint8_t taken_byte = 0;
  int32_t step_count = 0;
  int32_t main_animation = -1;
  ReadByte(stream, &taken_byte);
  ReadWord(stream, &step_count);
  ReadWord(stream, &main_animation);
  if (current != nullptr) {
    current->taken = taken_byte;
    current->stepCount = step_count;
    current->mainAnimation = main_animation;
  }
  float t = guest_data::kRestValue;
  int32_t animation = main_animation;
  if (main_animation == -1) {
    ReadWord(stream, &animation);
    t = ReadBigEndianFloat(stream);
  } else {
    const float speed = current != nullptr ? current->speed : guest_data::kUnitValue;
    // Rebuilds the position from the steps: 30 steps at speed 2.0 give 60 times
    // kStepToAnimationTime. Without a current action the unit value stands in for the speed.
    t = static_cast<float>(step_count) * speed * guest_data::kStepToAnimationTime;
  }
  if (model != nullptr) {
    // The animation is selected first and then moved to its time, the same pair of calls as in
    // CopyActionStateFrom.
    model->PlayAnimation(animation, guest_data::kRestValue, true);
    model->ResetMotion(t);
  }
  int32_t pending = -1;
  ReadWord(stream, &pending);
  // Requested only after the switch to the saved action, so the character is in that action with
  // the change still pending, as when it was saved. -1 means none was pending.
  if (pending != -1 && registry != nullptr) registry->RequestState(pending);

  // These come after the switch and the request, so the recorded flags, previous action and facing
  // stand whatever those calls do to them.
  ReadWord(stream, &actionFlags);
  ReadWord(stream, &previousAction);
  ReadWord(stream, &enterFacing);
  ReadByte(stream, &supported);
  ReadByte(stream, &objectTestResult);
  for (int32_t* v : {&surfaceY, &obstacleX, &timedSoundNumber, &timedSoundStart}) ReadWord(stream, v);
  ReadByte(stream, &recordOption);
  ReadByte(stream, &freshFlag);
  // The cast yields null when the reference is null or names an entity that is not a character.
  opponent = dynamic_cast<Character*>(ReadEntityRef(this, stream));
  contact = dynamic_cast<Character*>(ReadEntityRef(this, stream));
  exchangeState = static_cast<int8_t>(ReadU8(stream));
  ReadByte(stream, &actionLatch);
  exitObject = ReadEntityRef(this, stream);
  reachObject = ReadEntityRef(this, stream);
  // Noted before the field is overwritten, since the old object's render object is needed to find
  // its binding.
  Entity* previous_held = heldObject;
  heldObject = ReadEntityRef(this, stream);

  // One binding for the held object: the one of the object held before goes, the restored one is made.
  if (previous_held != nullptr) UnbindTarget(model, previous_held->firstRenderObject);
  // When the same object was held before, its binding has just been removed and is made afresh
  // here, so it is not bound twice.
  if (heldObject != nullptr && model != nullptr && heldObject->firstRenderObject != nullptr)
    model->BindFrame(heldObject->firstRenderObject, guest_data::kHandFrameName);
  // Comes last, once the fields are restored; the renderer passed is null when there is no engine.
  OnVisibilityChanged(EngineRenderer());
  if (firstRenderObject != nullptr) firstRenderObject->UpdateMatrix();
}
