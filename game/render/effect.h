#pragma once
// The game's one-word holder of a utility-library effect, the effect loader with its include handler that
// serves include directives from the archives, and the shared effect pool.

#include <cstdint>

#include "platform/sdk/gfx/gfx.h"

#include "platform/sdk/gfxutil/gfxutil_effect.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

class Renderer;

// Every forwarder is safe on an effect that failed to load: it does nothing and returns kGfxFail (0 for
// the handle lookups), so drawing code may go on with a missing effect.
class Effect {
 public:
  Effect() = default;
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  GfxEffect* Get() const { return effect_; }
  GfxEffect** Out() { return &effect_; }

  // Releases the interface and clears the word.
  void Release();
  uint32_t GetParameterByName(uint32_t parent, const char* name);
  uint32_t GetTechniqueByName(const char* name);
  int32_t SetBool(uint32_t handle, uint32_t value);
  int32_t SetInt(uint32_t handle, int32_t value);
  int32_t SetFloat(uint32_t handle, float value);
  int32_t SetFloatArray(uint32_t handle, const float* values, uint32_t count);
  int32_t SetVector(uint32_t handle, const float* vector4);
  int32_t SetMatrix(uint32_t handle, const GfxMatrix* m);
  int32_t SetMatrixArray(uint32_t handle, const GfxMatrix* m, uint32_t count);
  int32_t SetTexture(uint32_t handle, GfxTexture* texture);
  int32_t SetTechnique(uint32_t technique);
  int32_t Begin(uint32_t* passes, uint32_t flags);
  int32_t BeginPass(uint32_t pass);
  int32_t CommitChanges();
  int32_t EndPass();
  int32_t End();

 private:
  GfxEffect* effect_ = nullptr;
};

// Serves an effect's include directives from the game's archives: the named file's bytes and a 0 byte.
class EffectInclude : public GfxInclude {
 public:
  // A name that is not in the archives fails the include (the effect then fails to build).
  int32_t Open(uint32_t include_type, const char* name, const void* parent, const void** data,
               uint32_t* bytes) override;
  int32_t Close(const void* data) override;
};

// Loads the archive file `file_id` into `out` on the renderer's main device; a file that is missing or
// does not compile leaves `out` empty and is logged.
Effect* LoadEffect(Effect* out, Renderer* renderer, int file_id, const GfxMacro* macros, uint32_t flags,
                   GfxEffectPool* pool);

int32_t CreateEffectPool(GfxEffectPool** out);
