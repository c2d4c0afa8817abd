/*
 * Turns presses into calls on other entities. Interact checks who is there and sets
 * activationCountdown; Update then calls Activate with 1 while the countdown runs and with 0 once
 * it is spent, and moves a plate's indicator by what IsTargetEngaged answers. Activate sends the
 * target value to the targets and passes the activation along the link. ResolveLinks needs the
 * names from Read and the named entities already in the world, since the targets are looked up
 * there; LoadState repeats that lookup.
 */
#include "game/world/objects/trigger_switch.h"

#include <cstring>
#include <string>

#include "game/character/character.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/light.h"
#include "game/render/model/drawable.h"
#include "game/world/collision_map.h"
#include "game/world/level.h"
#include "game/world/objects/checkpoint_trigger.h"
#include "game/world/objects/falling_block.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int32_t kPlateHeight = 0x4000;
constexpr int32_t kPressedDrop = -0x8F5;   // -0.035
constexpr int32_t kEffectDrop = 0x15C1;    // 0.085
constexpr int32_t kPlateActivationSteps = 5;
constexpr int32_t kSoundPressed = 24;
constexpr int32_t kPlateAchievement = 6;
constexpr uint32_t kPlateMeshSetFlags = 0x180;

const char* NameOf(const Entity& e) { return e.name != nullptr ? e.name : ""; }

// Calls fn(name, length) for each comma-separated name of the list.
template <typename Fn>
void ForEachName(const char* list, Fn&& fn) {
  // The list must be terminated. "a,,b" gives lengths 1, 0 and 1, and an empty list still gives
  // one call with length 0. The pointer goes into the list itself, so a name ends at its length
  // and not at a terminator.
  for (const char* p = list;;) {
    const char* end = std::strchr(p, ',');
    const size_t n = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    fn(p, n);
    if (end == nullptr) return;
    p = end + 1;
  }
}

}  // namespace

TriggerSwitch::~TriggerSwitch() {
  DropTextureSet(textureSet);
  DropObjectLight(light);
  delete[] targetNames;
  // Only the array is owned; the entities in it belong elsewhere and are left alone.
  delete[] targets;
}

bool TriggerSwitch::Read(MemoryStream& stream) {
  if (!MeshEntity::Read(stream)) return false;
  uint32_t kind_word = 0;
  if (!record_reader::ReadWord(stream, &kind_word)) return false;
  kind = static_cast<int32_t>(kind_word);
  if (kind == kSwitchPlate || kind == kSwitchZone) flags = kEntityInteractionTarget;
  // The list's length is a plain byte.
  const int at = stream.Tell();
  const uint8_t* length = stream.ReadInPlace(1);
  // With a length of 0, text points at the length byte itself, just so that it is not null. Null
  // then stands for a failed read of either part.
  const uint8_t* text = length != nullptr && *length > 0 ? stream.ReadInPlace(*length) : length;
  if (text == nullptr) {
    QuitOnDataFault(stream.source_name(), "switch \"%s\" ends inside its target names at offset %d", NameOf(*this), at);
    return false;
  }
  if (*length > 0) {
    // The record holds no terminator, so one is added for strchr and strlen in ForEachName: 255
    // characters take 256 bytes. An empty list leaves targetNames null, which FindTargets takes as
    // no targets.
    targetNames = new char[size_t{*length} + 1];
    std::memcpy(targetNames, text, *length);
    targetNames[*length] = '\0';
  }
  uint32_t target_word = 0, on_word = 0, hint_word = 0;
  if (!record_reader::ReadWord(stream, &target_word) || !record_reader::ReadWord(stream, &on_word) ||
      !record_reader::ReadWord(stream, &conditions) || !record_reader::ReadWord(stream, &hint_word))
    return false;
  // The word is inverted: 0 in the record means the targets are switched on.
  targetValue = target_word == 0 ? 1 : 0;
  visible = on_word != 0 ? 1 : 0;
  hint = static_cast<int32_t>(hint_word);
  // The rest belongs to plate records alone. Reading it for another kind would consume bytes that
  // are not this object's.
  if (kind != kSwitchPlate) return true;

  uint32_t mesh_id = 0, parameter = 0, first = 0, second = 0;
  if (!record_reader::ReadWord(stream, &mesh_id) || !record_reader::ReadWord(stream, &parameter) ||
      !record_reader::ReadWord(stream, &first) || !record_reader::ReadWord(stream, &second))
    return false;
  if (static_cast<int32_t>(mesh_id) != -1) plateMesh = AddRenderObject(static_cast<int32_t>(mesh_id));
  // Both ids are needed; if either is negative, textureSet stays null.
  if (static_cast<int32_t>(first) >= 0 && static_cast<int32_t>(second) >= 0)
    textureSet = NewTextureSet(static_cast<int32_t>(first), static_cast<int32_t>(second));
  if (!ReadObjectLight(stream, *this, &light)) return false;
  if (plateMesh != nullptr) {
    plateMesh->colourScale = FixedToFloat(static_cast<int32_t>(parameter));
    plateMesh->renderFlags = (plateMesh->renderFlags & ~kDrawableDefaultFlags) | kPlateMeshSetFlags;
    UseTextureSet(plateMesh, textureSet);
  }
  indicator = indicatorMax;
  w = kUnit;
  h = kPlateHeight;
  return true;
}

// Counts the names that resolve, then fills an array of exactly that size. Both passes make the
// same lookups, so targetCount ends equal to found; a name listed twice gets two entries. Clearing
// first lets LoadState call this again without leaking the old array, and leaves no targets when
// there are no names or no world.
void TriggerSwitch::FindTargets() {
  delete[] targets;
  targets = nullptr;
  targetCount = 0;
  if (targetNames == nullptr || world == nullptr) return;
  std::string name;
  int32_t found = 0;
  ForEachName(targetNames, [&](const char* p, size_t n) {
    name.assign(p, n);
    if (world->FindEntityByName(name.c_str()) != nullptr)
      ++found;
    else
      DataLog("TriggerSwitch \"%s\": no entity is named \"%s\"; that target is skipped", NameOf(*this), name.c_str());
  });
  if (found == 0) return;
  targets = new Entity*[static_cast<size_t>(found)];
  ForEachName(targetNames, [&](const char* p, size_t n) {
    name.assign(p, n);
    if (Entity* target = world->FindEntityByName(name.c_str())) targets[targetCount++] = target;
  });
}

void TriggerSwitch::ResolveLinks() {
  ResolveLink();
  FindTargets();
  if (light == nullptr || world == nullptr) return;
  int32_t cx = 0, cy = 0;
  GetCenter(&cx, &cy);
  light->SetPosition(
      {IntToFloatScaleA(cx), IntToFloatScaleA(WrappingAdd(y, kPlateHeight)), guest_data::kObjectLightDepth});
  world->AddLightToRegions(light);
}

bool TriggerSwitch::AcceptsCharacter(Character* character) {
  if (character == nullptr) return false;
  if ((conditions & kSwitchNeedsRestAction) != 0 && character->GetCurrentActionId() != 0) return false;
  // The attachment-shown byte, which the character sets with its attachment item.
  if ((conditions & kSwitchNeedsAttachment) != 0 && character->recordOption == 0) return false;
  // Without a world no time is left, so a switch that needs time refuses and one that needs none
  // accepts. With both bits set, no character is accepted.
  const bool time_left = world != nullptr && world->HasTimeLeft() != 0;
  if ((conditions & kSwitchNeedsTimeLeft) != 0 && !time_left) return false;
  if ((conditions & kSwitchNeedsNoTimeLeft) != 0 && time_left) return false;
  if (kind == kSwitchPlate)
    return character->IsFlag1OrInActions86To106() != 0 && character->OverlapsEntityBox(this) != 0;
  if (kind == kSwitchZone) return character->IsKind4() != 0 && character->IsInsideEntityBox(this) != 0;
  return true;
}

void TriggerSwitch::Interact(Entity* initiator) {
  if (visible == 0) return;
  Character* character = AsCharacter(initiator);
  if (kind == kSwitchPlate) {
    if (character != nullptr) {
      if (!AcceptsCharacter(character)) return;
      // Set afresh at each interaction: the 5 updates after the last one still send on, and the
      // sixth sends off.
      activationCountdown = kPlateActivationSteps;
      if (character->IsKind12() != 0 && world != nullptr) world->AwardAchievement(kPlateAchievement);
      // A character without health, like a falling block below, also switches off a plate whose
      // target value is 0. Later interactions then stop at the visible test, while the countdown
      // just set still sends its activations.
      if (character->health == 0 && targetValue == 0) SetOn(0);
    } else if (initiator != nullptr && initiator->typeCode == kFallingBlockTypeCode && IsInSameColumnAs(*initiator) &&
               IsAlignedWith(*initiator)) {
      activationCountdown = kPlateActivationSteps;
      if (targetValue == 0) SetOn(0);
    }
  } else if (kind == kSwitchZone && AcceptsCharacter(character)) {
    // One update per interaction, so the zone goes off at the first update that no accepted
    // character came before.
    activationCountdown = 1;
  }
}

// The middle effect starts at each call; an edge effect starts only where the map reports the
// matching floor cell at that corner. Without a collision map there is just the middle one.
void TriggerSwitch::StartGroundEffects() {
  if (world == nullptr) return;
  const int32_t e = WrappingSub(y, kEffectDrop);
  const int32_t right = WrappingAdd(x, w);
  world->StartEffectAt(18, -1, WrappingAdd(x, w / 2), e, -0x20CCC);
  CollisionMap* map = world->collisionMap;
  if (map == nullptr) return;
  int32_t cell_x = 0, cell_y = 0;
  if (map->TestPoint(x, y, &cell_x, &cell_y, kObjectSegmentFlags) == kCellFloorRight)
    world->StartEffectAt(19, -1, x, e, -0x10000);
  if (map->TestPoint(right, y, &cell_x, &cell_y, kObjectSegmentFlags) == kCellFloorLeft)
    world->StartEffectAt(20, -1, right, e, -0x10000);
}

void TriggerSwitch::Activate(intptr_t on_argument, intptr_t, intptr_t) {
  // A link chain that comes back to a switch still passing its activation on ends there: a switch
  // linked to itself, or two linked to each other, would otherwise never return.
  if (activating_) return;
  // No return may come between here and the reset at the end, or the switch would ignore each
  // later activation.
  activating_ = true;
  const uint8_t on = static_cast<uint8_t>(on_argument);
  if (on != 0) {
    for (int32_t i = 0; i < targetCount; ++i) {
      Entity* target = targets[i];
      target->SetOn(targetValue);
      // The switch itself, not the trigger, is where play comes back to.
      if (targetValue == 1 && target->typeCode == kCheckpointTriggerTypeCode && world != nullptr)
        world->checkpoint = this;
    }
    // Only on travels down the chain. A linked switch goes off again through its own Update.
    if (linkedEntity != nullptr && linkedEntity->visible != 0) linkedEntity->Activate(on, 0, 0);
    if (hint != -1 && world != nullptr) world->ShowHint(hint);
    // This stops further interactions and links into this switch, which test visible. Activate
    // itself does not test it, so a plate's running countdown still finishes.
    if ((conditions & kSwitchWorksOnce) != 0) SetOn(0);
    // active still holds the previous state here, so the sound and effects come once per press and
    // not at each of its updates. It must not be assigned any earlier.
    if (kind == kSwitchPlate && active == 0) {
      PlaySound(kSoundPressed);
      StartGroundEffects();
    }
  }
  if (active != on) flags |= kEntityRenderChanged;
  active = on;
  activating_ = false;
}

// Each switch's targets are asked about that switch's own target value. The walk ends at a linked
// entity that is off or is not a trigger switch. With 10 entities in the level, a loop of two
// switches ends after 11 visits.
uint8_t TriggerSwitch::IsTargetEngaged() {
  // A chain that comes back on itself stops once every entity could have been visited.
  const int32_t longest = world != nullptr && world->level != nullptr ? world->level->entityCount : 1;
  TriggerSwitch* current = this;
  for (int32_t link = 0; current != nullptr && link <= longest; ++link) {
    for (int32_t i = 0; i < current->targetCount; ++i) {
      Entity* target = current->targets[i];
      if (target != nullptr && target->IsEngaged(current->targetValue) != 0) return 1;
    }
    Entity* next = current->linkedEntity;
    current = next != nullptr && next->visible != 0 ? dynamic_cast<TriggerSwitch*>(next) : nullptr;
  }
  return 0;
}

void TriggerSwitch::Update() {
  if (activationCountdown > 0) {
    Activate(1, 0, 0);
    --activationCountdown;
  } else {
    Activate(0, 0, 0);
  }
  if (kind == kSwitchPlate) {
    // The indicator climbs while some target still differs and falls once they all agree, one step
    // per update, so a full change takes 30 updates.
    if (IsTargetEngaged() != 0) {
      if (indicator < indicatorMax) {
        ++indicator;
        flags |= kEntityRenderChanged;
      }
    } else if (indicator > 0) {
      --indicator;
      flags |= kEntityRenderChanged;
    }
  }
  ApplyPendingFlags();
}

void TriggerSwitch::SyncRender(Renderer*) {
  if (kind != kSwitchPlate) return;
  // A plate that is switched off is drawn pressed as well.
  const int32_t dy = active != 0 || visible == 0 ? kPressedDrop : 0;
  const int32_t py = WrappingAdd(y, dy);
  if (firstRenderObject != nullptr) PlaceRenderObject(firstRenderObject, x, py);
  if (plateMesh != nullptr) {
    PlaceRenderObject(plateMesh, x, py);
    plateMesh->targetOpacity = static_cast<float>(indicator) / static_cast<float>(indicatorMax);
  }
}

void TriggerSwitch::LoadState(Stream& stream) {
  Entity::LoadState(stream);
  active = ReadU8(stream) != 0 ? 1 : 0;
  // The targets are found again, as after loading the level.
  FindTargets();
  if (kind != kSwitchPlate) return;
  // The indicator is not saved. It goes straight to the end it would have reached, which needs the
  // targets found just above.
  indicator = IsTargetEngaged() != 0 ? indicatorMax : 0;
  flags |= kEntityRenderChanged;
}

void TriggerSwitch::SaveState(Stream& stream) {
  Entity::SaveState(stream);
  WriteU8(stream, active);
}
