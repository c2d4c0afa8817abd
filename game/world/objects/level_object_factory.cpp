/*
 * Maps a level object's type code to the function that makes its class, returning the address of a
 * MakeEntity instance without creating anything itself. Callers get null for a code with no case
 * and must test for it before calling. Derived kinds such as the falling block's variants have
 * cases of their own, so the code alone settles the exact class. LevelEndTrigger, whose
 * constructor takes no type code, has no case.
 */
#include "game/world/objects/level_object_factory.h"

#include "game/world/objects/ambient_sound_source.h"
#include "game/world/objects/attachment_pickup.h"
#include "game/world/objects/camera_shot_object.h"
#include "game/world/objects/falling_block.h"
#include "game/world/objects/frame_effect_object.h"
#include "game/world/objects/hidden_falling_block.h"
#include "game/world/objects/level_object_25.h"
#include "game/world/objects/level_object_27.h"
#include "game/world/objects/level_object_28.h"
#include "game/world/objects/level_object_37.h"
#include "game/world/objects/pickup_item.h"
#include "game/world/objects/reflection_gate.h"
#include "game/world/objects/rising_barrier.h"
#include "game/world/objects/show_link.h"
#include "game/world/objects/strike_trap.h"
#include "game/world/objects/switched_falling_block.h"
#include "game/world/objects/switchable_block_object.h"
#include "game/world/objects/trap_door.h"
#include "game/world/objects/trigger_switch.h"
#include "game/world/objects/waypoint.h"

// To add a class, include its header and give its code a case; two constants with the same value
// would not compile here.
EntityFactory LevelObjectFactory(int32_t type_code) {
  switch (type_code) {
    case kSwitchableBlockTypeCode: return &MakeEntity<SwitchableBlockObject>;
    case kTriggerSwitchTypeCode: return &MakeEntity<TriggerSwitch>;
    case kTrapDoorTypeCode: return &MakeEntity<TrapDoor>;
    case kFallingBlockTypeCode: return &MakeEntity<FallingBlock>;
    case kSwitchedFallingBlockTypeCode: return &MakeEntity<SwitchedFallingBlock>;
    case kHiddenFallingBlockTypeCode: return &MakeEntity<HiddenFallingBlock>;
    case kStrikeTrapTypeCode: return &MakeEntity<StrikeTrap>;
    case kPickupItemTypeCode: return &MakeEntity<PickupItem>;
    case kAttachmentPickupTypeCode: return &MakeEntity<AttachmentPickup>;
    case kRisingBarrierTypeCode: return &MakeEntity<RisingBarrier>;
    case kLevelObject25TypeCode: return &MakeEntity<LevelObject25>;
    // This class's header arrives through level_object_27.h, whose class derives from it.
    case kLevelObject26TypeCode: return &MakeEntity<LevelObject26>;
    case kLevelObject27TypeCode: return &MakeEntity<LevelObject27>;
    case kLevelObject28TypeCode: return &MakeEntity<LevelObject28>;
    // Both codes share one class and so one function.
    case kFrameEffectObjectTypeCode:
    case kFrameEffectObjectTypeCodeB: return &MakeEntity<FrameEffectObject>;
    case kReflectionGateTypeCode: return &MakeEntity<ReflectionGate>;
    case kShowLinkTypeCode: return &MakeEntity<ShowLink>;
    case kAmbientSoundTypeCode:
    case kSharedAmbientSoundTypeCode: return &MakeEntity<AmbientSoundSource>;
    case kWaypointTypeCode: return &MakeEntity<Waypoint>;
    case kCameraShotTypeCode: return &MakeEntity<CameraShotObject>;
    case kLevelObject37TypeCode: return &MakeEntity<LevelObject37>;
    // Null rather than a default entity, so an unknown code can be told from a known one.
    default: return nullptr;
  }
}
