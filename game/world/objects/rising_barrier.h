#pragma once
// The level object of type code 24: a mesh 2.0 wide and 1.5 tall that rises out of its base while it is
// on and sinks back while it is off, rumbling and shaking the controller as it moves. Switched on while
// it lies outside the region the camera shows, it has the camera show it for three seconds.

#include <cstdint>

#include "game/world/mesh_entity.h"

inline constexpr int32_t kRisingBarrierTypeCode = 24;

class RisingBarrier : public MeshEntity {
 public:
  RisingBarrier(int32_t type_code, World* world) : MeshEntity(type_code, world) {}
  // Stops a rumble it still plays.
  ~RisingBarrier() override;

  // The mesh record, then the starts-raised word; the box becomes 2.0 by 1.5. False after a data fault.
  bool Read(MemoryStream& stream) override;
  // A barrier that starts raised is up at once and sinks from the first step.
  void ResolveLinks() override;
  void SetOn(uint8_t on) override;
  void Update() override;
  void SyncRender(Renderer* renderer) override;
  void LoadState(Stream& stream) override;
  void SaveState(Stream& stream) override;

  // Fields in order, after the mesh entity.
  int32_t raise = 0;
  uint8_t startsRaised = 0;
  int32_t stepCounter = 0;
  SoundSlot* rumbleSound = nullptr;

 private:
  void ReleaseRumble();
  void Stop();
};
