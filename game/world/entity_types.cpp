/*
 * Maps a level object's type code to the function that constructs it, through a table filled from
 * a built-in switch and open to later replacement. The class names sit in a separate constant
 * array that registration leaves alone, so a code can have a name and no factory. LoadLevelObject
 * uses that difference to tell an unknown code from a class that is not built.
 */
#include "game/world/entity_types.h"

#include "game/character/character.h"
#include "game/world/entity.h"
#include "game/world/objects/level_object_37.h"
#include "game/world/solid_block.h"

namespace {

// The classes the level object file's table names, by type code.
constexpr const char* kClassNames[kEntityTypeCodeCount] = {
    "Entity", "SolidBlock", nullptr, "Character", "Character", "Character", "Character", "Character",
    "Character", "Character", "Character", "Character", "Character", "Character", "Character",
    "SwitchableBlockObject", "TriggerSwitch", "TrapDoor", "FallingBlock", "SwitchedFallingBlock",
    "HiddenFallingBlock", "StrikeTrap", "PickupItem", "AttachmentPickup", "RisingBarrier", "LevelObject25",
    "LevelObject26", "LevelObject27", "LevelObject28", "ShowLink", "FrameEffectObject", "ReflectionGate",
    "FrameEffectObject", nullptr, nullptr, "AmbientSoundSource", "AmbientSoundSource", "LevelObject37",
    "Waypoint", "CameraShotObject"};

// The classes built so far; each area adds its codes here as it lands.
EntityFactory BuiltInFactory(int32_t type_code) {
  switch (type_code) {
    case 0: return &MakeEntity<Entity>;
    case 1: return &MakeEntity<SolidBlock>;
    case kLevelObject37TypeCode: return &MakeEntity<LevelObject37>;
    default:
      // Codes 3 to 14 share one factory; MakeEntity hands the code on, so the constructor still
      // receives the exact one, such as 4 or 14.
      if (type_code >= 3 && type_code <= 14) return &MakeEntity<Character>;
      return nullptr;
  }
}

struct TypeTable {
  TypeTable() { Reset(); }
  void Reset() {
    for (int32_t code = 0; code < kEntityTypeCodeCount; ++code) factories[code] = BuiltInFactory(code);
  }
  EntityFactory factories[kEntityTypeCodeCount];
};

// The table is built on the first call, so a registration made during static initialisation
// already finds the built-in factories in place.
TypeTable& Table() {
  static TypeTable table;
  return table;
}

bool InRange(int32_t type_code) { return type_code >= 0 && type_code < kEntityTypeCodeCount; }

}  // namespace

void RegisterEntityType(int32_t type_code, EntityFactory factory) {
  if (InRange(type_code)) Table().factories[type_code] = factory;
}

EntityFactory FindEntityType(int32_t type_code) {
  return InRange(type_code) ? Table().factories[type_code] : nullptr;
}

const char* EntityTypeClassName(int32_t type_code) { return InRange(type_code) ? kClassNames[type_code] : nullptr; }

void ResetEntityTypes() { Table().Reset(); }
