#pragma once
// A screen-pass chain of the effect library: a named list of items, each drawing one effect entry over
// the previous item's result with parameter values of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "game/render/effects/effect_entry.h"

class Renderer;
struct RenderTarget;
struct GfxTexture;

struct EffectSetItemRecord;

struct EffectSetItem {
  // Takes the entry and the record's parameters, resolved on the entry's effect.
  void Read(EffectEntry* item_entry, const EffectSetItemRecord& record);
  // Draws the entry's effect over `source` (and `first`, the chain's first source) into `target`, or
  // into the bound render target when `last` is set.
  void DrawScreenQuad(Renderer* renderer, RenderTarget* target, uint32_t format, uint8_t last, GfxTexture* source,
                      GfxTexture* first) const;
  void Release() { params.clear(); }

  EffectEntry* entry = nullptr;
  std::vector<EffectParam> params;
};

using ScreenEffectStep = EffectSetItem;

struct EffectSet {
  void Release();

  std::string name;
  std::vector<EffectSetItem> items;
};
