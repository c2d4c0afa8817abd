#pragma once
// Up to six textures that a character or gameplay object acquires and releases together; the records stay
// in the texture cache.

#include <cstdint>

class Renderer;
struct TextureRecord;

inline constexpr int kTextureSetSlots = 6;

struct TextureSet {
  // Empties every slot, then acquires the texture of each id that is not -1 into its slot.
  void Load(const int32_t (&ids)[kTextureSetSlots], Renderer* renderer);
  // One unforced release per held slot; the slots keep their pointers.
  void Release();

  TextureRecord* slots[kTextureSetSlots] = {};
};
