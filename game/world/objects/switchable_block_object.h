#pragma once
// The level object of type code 15: a gate that stands in the collision map as two one-cell blocks, one
// above the other, whose mesh rises out of the way while it is on, freeing the lower cell and then the
// upper one, and drops back when it is switched off. A gate with an open time stays fully open only that
// long and then sinks back slowly on its own, ticking as it goes.

#include <cstdint>

#include "game/world/mesh_entity.h"

inline constexpr int32_t kSwitchableBlockTypeCode = 15;
// The raise of a fully open gate (just under 1.35).
inline constexpr int32_t kSwitchableBlockFullRaise = 0x15999;

class SwitchableBlockObject : public MeshEntity {
 public:
  SwitchableBlockObject(int32_t type_code, World* world) : MeshEntity(type_code, world) {}

  // The mesh record, then the open time (ms, -1 none) and the closed-at-start word; the box becomes one
  // cell and both blocks are added to the collision map, solid. False after a data fault.
  bool Read(MemoryStream& stream) override;
  void SetOn(uint8_t on) override;
  uint8_t IsEngaged(uint8_t value) override;
  void Update() override;
  void SyncRender(Renderer* renderer) override;
  void LoadState(Stream& stream) override;
  void SaveState(Stream& stream) override;

  // Fields in order, after the mesh entity.
  int32_t openTime = -1;  // ms; -1: open until switched off
  int32_t stepCounter = 0;
  int32_t raise = 0;
  // -1 not timing; above 0 the steps left at the top; 0 sinking back on its own.
  int32_t timer = -1;
  int32_t upperBlock = -1;
  int32_t lowerBlock = -1;

 private:
  int32_t OpenSteps() const;
};
