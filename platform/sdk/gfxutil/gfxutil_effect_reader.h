#pragma once
// The declarations of an effect, read from effect source text or from a compiled blob. Both are game data:
// anything malformed is refused with a reason, never read past its end.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/gfxutil/gfxutil_effect.h"

namespace gfxutil {

struct PassDecl {
  std::string name;
  std::string vertex_shader;  // empty: none
  std::string pixel_shader;
};
struct TechniqueDecl {
  std::string name;
  std::vector<PassDecl> passes;
};
struct ParameterDecl {
  GfxParameterDesc desc;
  std::vector<float> initial;  // numbers of the initialiser, in order
  // A sampler declared with register(sN) and a sampler_state naming its texture parameter: each pass
  // binds that texture to device sampler N (16 to 19 are the vertex samplers).
  int32_t sampler_register = -1;
  std::string sampler_texture;
};
struct EffectDeclarations {
  std::vector<ParameterDecl> parameters;
  std::vector<TechniqueDecl> techniques;
  // Read from source text: that text after preprocessing, without what only the effect framework reads
  // (what the shader compiler takes). Empty for a compiled blob.
  std::string shader_text;
};

// The value of a parameter; holds a reference on its texture.
struct EffectValue {
  EffectValue() = default;
  EffectValue(const EffectValue&) = delete;
  EffectValue& operator=(const EffectValue&) = delete;
  ~EffectValue();
  void SetTexture(GfxTexture* t);
  std::vector<float> floats;
  std::vector<int32_t> ints;
  GfxTexture* texture = nullptr;
};

bool IsEffectBlob(const void* data, size_t bytes);
bool ReadEffectSource(std::string_view text, const GfxMacro* macros, GfxInclude* include, EffectDeclarations* out,
                      std::string* error);
bool ReadEffectBlob(const void* data, size_t bytes, EffectDeclarations* out, std::string* error);
std::vector<uint8_t> WriteEffectBlob(const EffectDeclarations& declarations);

}  // namespace gfxutil
