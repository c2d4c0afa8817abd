#pragma once
// The level objects of type codes 35 and 36: one positional sound that plays while the camera is in the
// source's region and stops once it has left. A code-36 source shares its sound across region borders: on
// entering its region it takes over a sound of the same number that another code-36 source still plays,
// and it waits one step longer before stopping, so that the next region's source can take it over.

#include <cstdint>

#include "game/world/entity.h"

inline constexpr int32_t kAmbientSoundTypeCode = 35;
inline constexpr int32_t kSharedAmbientSoundTypeCode = 36;

class AmbientSoundSource : public Entity {
 public:
  AmbientSoundSource(int32_t type_code, World* world) : Entity(type_code, world) {}
  // A code-35 source placed by another object at (x, y) (16.16).
  AmbientSoundSource(World* world, int32_t sound, int32_t px, int32_t py, int32_t scale);

  // Stops a sound it still plays and gives back its hold on the slot, so that a looping sound does not
  // outlive its level.
  ~AmbientSoundSource() override;

  // The common record, then the sound number (-1 none) and the distance scale (16.16). False after a data
  // fault.
  bool Read(MemoryStream& stream) override;
  void Update() override;

  // Fields in order, after the entity.
  int32_t soundNumber = -1;
  int32_t distanceScale = 0;
  SoundSlot* playingSound = nullptr;
  // -1 idle; counts the steps since the camera left the region.
  int32_t stopCountdown = -1;

 private:
  void TakeOverSharedSound();
  void StopPlaying();
};
