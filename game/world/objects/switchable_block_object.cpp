/*
 * Moves a gate mesh between shut and fully raised by a fixed amount per update, and keeps two
 * collision blocks in step with it. Read places the blocks; SetOn sets the on state and the timer;
 * Update then moves raise, counts the timer down at the top and enables or disables both blocks
 * from raise. SyncRender draws the mesh at y plus raise, so the entity's own position stays put.
 * The timer also picks the way down: at 0 the gate sinks slowly, at any other value it drops fast.
 */
#include "game/world/objects/switchable_block_object.h"

#include "game/data/fixed_point.h"
#include "game/data/stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/model/drawable.h"
#include "game/world/collision_map.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kUnit = 0x10000;
// The blocks' column, just under 0.85 into the cell.
constexpr int32_t kBlockColumnOffset = 0xD999;
// From shut, 30 steps of 2949 reach 88470, 3 short of the full raise of 88473, so the 31st step
// passes it and is clamped.
constexpr int32_t kRaiseStep = 0xB85;
constexpr int32_t kDropStep = 0x170A;
// From the full raise, sinking at 95 a step takes 932 updates, while a drop at 5898 takes 16.
constexpr int32_t kSinkStep = 95;
// Each cell is free once the mesh stands this high.
constexpr int32_t kUpperCellClear = 0xF333;
constexpr int32_t kLowerCellClear = 0x8000;

constexpr int32_t kSoundTop = 1;
constexpr int32_t kSoundShut = 2;
constexpr int32_t kSoundOpening = 6;
constexpr int32_t kSoundSinking = 16;
constexpr int32_t kSoundTimedOff = 46;

CollisionMap* MapOf(const Entity& entity) {
  return entity.world != nullptr ? entity.world->collisionMap : nullptr;
}

}  // namespace

int32_t SwitchableBlockObject::OpenSteps() const { return MillisecondsToSteps(openTime); }

bool SwitchableBlockObject::Read(MemoryStream& stream) {
  if (!MeshEntity::Read(stream)) return false;
  uint32_t open_word = 0, closed_word = 0;
  if (!record_reader::ReadWord(stream, &open_word) || !record_reader::ReadWord(stream, &closed_word)) return false;
  openTime = static_cast<int32_t>(open_word);
  w = h = kUnit;
  if (firstRenderObject != nullptr)
    firstRenderObject->AddParamPair(1, IntToFloatScaleA(WrappingAdd(y, 2 * kUnit)));
  if (CollisionMap* map = MapOf(*this)) {
    const int32_t column = WrappingAdd(x, kBlockColumnOffset);
    upperBlock = map->AddBlock(column, WrappingAdd(y, kUnit), WrappingAdd(y, 2 * kUnit), kObjectSegmentFlags);
    lowerBlock = map->AddBlock(column, y, WrappingAdd(y, kUnit), kObjectSegmentFlags);
    if (!CheckObjectSegment(stream, *this, upperBlock) || !CheckObjectSegment(stream, *this, lowerBlock)) return false;
  }
  // A zero word starts the gate fully open with its timer off, so it stays up until switched off
  // even when it has an open time.
  if (closed_word == 0) {
    visible = 1;
    raise = kSwitchableBlockFullRaise;
    timer = -1;
  }
  return true;
}

void SwitchableBlockObject::SetOn(uint8_t on) {
  if (on != 0) {
    // Each switch-on restarts the whole open time, so a trigger switch that sends on at every
    // update holds the gate up.
    if (openTime != -1) timer = OpenSteps();
    SetVisible(on);
    return;
  }
  // A timed gate that is still opening, or has only just reached the top, keeps going.
  if (openTime != -1 && timer >= OpenSteps() - 1) return;
  if (timer != -1) PlaySound(kSoundTimedOff);
  // Going from 0 to -1 here turns a slow sink already under way into a fast drop.
  timer = -1;
  SetVisible(0);
}

// Answers 1 while the gate has not yet reached value. Asked about off, a gate that is already off
// but still sinking on its timer also counts as not there, until raise is 0.
uint8_t SwitchableBlockObject::IsEngaged(uint8_t value) {
  if (VisibleDiffers(value) != 0) return 1;
  if (value != 0) return 0;
  return raise > 0 && timer == 0 ? 1 : 0;
}

void SwitchableBlockObject::Update() {
  if (visible != 0) {
    if (raise < kSwitchableBlockFullRaise) {
      raise += kRaiseStep;
      if (raise > kSwitchableBlockFullRaise) {
        raise = kSwitchableBlockFullRaise;
        PlaySound(kSoundTop);
      } else if (stepCounter % 18 == 0) {
        PlaySound(kSoundOpening);
      }
      flags |= kEntityRenderChanged;
    } else if (openTime != -1) {
      if (timer > 0) --timer;
      // Off without SetVisible: it starts sinking at the next update.
      if (timer == 0) visible = 0;
    }
  } else if (raise > 0) {
    raise -= timer == 0 ? kSinkStep : kDropStep;
    if (raise < 0) {
      raise = 0;
      if (timer == 0) {
        PlaySound(kSoundTop);
      } else {
        PlaySound(kSoundShut);
        VibrateByCameraRegion(0x4000, 0x4000, 50, guest_data::kSwitchableBlockShutVibrationScale);
      }
    } else if (timer == 0 && stepCounter % 60 == 0) {
      PlaySound(kSoundSinking);
    }
    flags |= kEntityRenderChanged;
  }
  // SaveState writes raise but not the block states, so this also puts the blocks right after a
  // load. On the way up the lower cell frees at step 12 (35388 against 32768) and the upper one at
  // step 22 (64878 against 62259).
  if (CollisionMap* map = MapOf(*this)) {
    map->SetBlockEnabled(upperBlock, raise < kUpperCellClear ? 1 : 0);
    map->SetBlockEnabled(lowerBlock, raise < kLowerCellClear ? 1 : 0);
  }
  ApplyPendingFlags();
  ++stepCounter;
}

void SwitchableBlockObject::SyncRender(Renderer*) {
  if (firstRenderObject != nullptr) PlaceRenderObject(firstRenderObject, x, WrappingAdd(y, raise));
}

void SwitchableBlockObject::LoadState(Stream& stream) {
  Entity::LoadState(stream);
  stepCounter = static_cast<int32_t>(ReadU32(stream));
  raise = static_cast<int32_t>(ReadU32(stream));
  timer = static_cast<int32_t>(ReadU32(stream));
}

void SwitchableBlockObject::SaveState(Stream& stream) {
  Entity::SaveState(stream);
  WriteU32(stream, static_cast<uint32_t>(stepCounter));
  WriteU32(stream, static_cast<uint32_t>(raise));
  WriteU32(stream, static_cast<uint32_t>(timer));
}
