#pragma once
// The level object of type code 26: scenery whose mesh cycles through a list of texture sets at a frame
// rate (frames a second, 60 steps a second).

#include <cstdint>

#include "game/world/mesh_entity.h"

struct TextureSet;

inline constexpr int32_t kLevelObject26TypeCode = 26;

class LevelObject26 : public MeshEntity {
 public:
  LevelObject26(int32_t type_code, World* world);
  // Releases and frees every texture set of the array, then the array.
  ~LevelObject26() override;

  // The mesh entity's record, the frame rate, the frame count N (at least 1) and N texture ids; each
  // frame draws the first texture replaced by its own. False after a data fault.
  bool Read(MemoryStream& stream) override;
  // Shows the frame of the step count, then counts the step.
  void Update() override;

  // The frame shown at a step count: the rate's frames a second over 60 steps, wrapped to the count.
  int32_t FrameAt(int32_t steps) const;

  // Fields in order, after the mesh entity.
  int32_t frameRate = 0;
  int32_t frameCount = 0;
  TextureSet** frames = nullptr;  // owned; frameCount entries, null ones allowed
  int32_t stepCount = 0;
};
