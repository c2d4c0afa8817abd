#pragma once
// The renderer's catalogue of full-screen effects: named effect entries from the library file, up to 20
// named screen-pass chains (effect sets) from their own files, and the cache of intermediate targets
// the chains draw into.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/render/effects/effect_entry.h"
#include "game/render/effects/effect_library_file.h"
#include "game/render/effects/effect_set.h"
#include "game/render/effects/render_target.h"

class GfxEffectPool;
class MemoryStream;
class Renderer;
struct GfxVertexDeclaration;

inline constexpr int32_t kRenderTargetCapacity = 10;

class EffectLibrary {
 public:
  // Creates the library's own effect pool.
  EffectLibrary();
  EffectLibrary(const EffectLibrary&) = delete;
  EffectLibrary& operator=(const EffectLibrary&) = delete;
  ~EffectLibrary() { Release(); }

  // Reads the library file from `stream` and the set files it names. 1 when the declaration was made
  // and every entry's effect built; 0 otherwise (what could be loaded is kept).
  int Load(MemoryStream& stream, Renderer* renderer);
  static bool LoadEntry(EffectEntry* entry, MemoryStream& stream, Renderer* renderer) {
    return entry->Read(stream, renderer);
  }
  // Reads one set file into the next slot; its index, or -1 after a fault or with every slot taken.
  int32_t ReadSet(MemoryStream& stream);

  // Index of the set of that name (exact bytes), -1 when none.
  int32_t FindIndex(const char* name) const;
  EffectEntry* FindEntry(const char* name);

  // Sets an item parameter's value for later passes; an index outside the set is ignored.
  void SetItemParam(int32_t set, int32_t item, int32_t param, float value);
  void SetStepOverride(int32_t set, int32_t step, int32_t param, float value) { SetItemParam(set, step, param, value); }

  // Runs set `index` over `source`: each item into a cached target scaled from the previous one, the last
  // into the bound render target; the device states it changes are restored. An item without an entry
  // draws nothing, and one whose target cannot be had is skipped.
  void DrawScreenPass(Renderer* renderer, uint32_t format, int32_t index, GfxTexture* source);
  // One step of a chain: `first` is the step's source, `second` the chain's first source.
  static void RunScreenEffect(const EffectSetItem& step, Renderer* renderer, RenderTarget* target, uint8_t keep,
                              GfxTexture* first, GfxTexture* second) {
    step.DrawScreenQuad(renderer, target, target->format, keep, first, second);
  }
  // The cached target of that format and size, made on first use; null when it cannot be made or the
  // cache is full (each logged once: a size that could not be made is not tried again).
  RenderTarget* AcquireTarget(Renderer* renderer, uint32_t format, int32_t width, int32_t height);

  void Release();
  void Destroy() { Release(); }

  EffectEntry* entries = nullptr;
  int32_t entryCount = 0;
  EffectSet sets[kEffectSetCapacity];
  int32_t setCount = 0;
  GfxEffectPool* pool = nullptr;
  GfxVertexDeclaration* declaration = nullptr;
  RenderTarget targets[kRenderTargetCapacity];
  int32_t targetCount = 0;

 private:
  struct RefusedTarget {
    uint32_t format;
    int32_t width;
    int32_t height;
  };
  static constexpr size_t kRefusedTargetCapacity = 32;
  bool cacheFullReported_ = false;
  std::vector<RefusedTarget> refusedTargets_;
};
