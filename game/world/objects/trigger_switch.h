#pragma once
// The level object of type code 16: it connects what characters do to other objects. Activated, it
// switches each of its targets (named in a comma-separated list) to its target value, passes the
// activation on to its linked entity, shows a hint and may switch itself off for good. A relay (kind 0)
// is activated only by another object; a plate (kind 1) by a character standing on it, for 5 steps, with a
// 30-step indicator of whether its targets have got there; a zone (kind 2) by the player standing in it.
// Condition bits make the activation depend on the character's action, its attachment item and the
// level timer.

#include <cstdint>

#include "game/world/mesh_entity.h"
#include "game/world/plate_switch.h"

class Character;
class Light;
struct TextureSet;

inline constexpr int32_t kTriggerSwitchTypeCode = 16;

// Kinds.
inline constexpr int32_t kSwitchRelay = 0;
inline constexpr int32_t kSwitchPlate = 1;
inline constexpr int32_t kSwitchZone = 2;

// Condition bits: all that are set must hold.
inline constexpr uint32_t kSwitchNeedsRestAction = 0x1;
inline constexpr uint32_t kSwitchNeedsAttachment = 0x2;
inline constexpr uint32_t kSwitchWorksOnce = 0x4;
inline constexpr uint32_t kSwitchNeedsTimeLeft = 0x8;
inline constexpr uint32_t kSwitchNeedsNoTimeLeft = 0x10;

class TriggerSwitch : public MeshEntity, public PlateSwitch {
 public:
  TriggerSwitch(int32_t type_code, World* world) : MeshEntity(type_code, world) {}
  ~TriggerSwitch() override;

  // The mesh record, the kind, the target names, the target word, the initial on word, the conditions,
  // the hint and, for a plate, its mesh, parameter, textures and light. False after a data fault.
  bool Read(MemoryStream& stream) override;
  // The link, the targets by name (names no entity has are left out) and the plate's light.
  void ResolveLinks() override;
  void Update() override;
  void SyncRender(Renderer* renderer) override;
  void Interact(Entity* initiator) override;
  // The active byte comes back; the targets are found again, and a plate's indicator is at its end.
  void LoadState(Stream& stream) override;
  void SaveState(Stream& stream) override;
  // (on, -, -): with on set, the targets, the link, the hint and the once-only switch-off. A call that
  // reaches this switch again through its own link chain does nothing.
  void Activate(intptr_t on, intptr_t b, intptr_t c) override;

  // What the world's faced-object query asks.
  uint8_t IsClosedPlate() override { return kind == kSwitchPlate && targetValue == 0 ? 1 : 0; }
  // Along the chain of this switch and its linked switches that are on: 1 at the first target that still
  // differs from its switch's target value.
  uint8_t IsTargetEngaged() override;
  bool AcceptsCharacter(Character* character);

  // Fields in order, after the mesh entity.
  int32_t kind = kSwitchRelay;
  char* targetNames = nullptr;
  int32_t targetCount = 0;
  Entity** targets = nullptr;
  uint8_t targetValue = 0;
  uint32_t conditions = 0;
  int32_t hint = -1;
  Light* light = nullptr;
  Drawable* plateMesh = nullptr;
  TextureSet* textureSet = nullptr;
  uint8_t active = 0;
  int32_t activationCountdown = 0;
  int32_t indicator = 0;
  int32_t indicatorMax = 30;

 private:
  void FindTargets();
  // Set while Activate runs, so that a link chain back to this switch stops here.
  bool activating_ = false;
  void StartGroundEffects();
};
