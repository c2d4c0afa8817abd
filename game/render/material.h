#pragma once
// What a mesh subset is drawn with: up to three textures, a colour vector, a scalar and flags, filled from a
// model descriptor or from a level mesh's effect defaults, and handed to the renderer's main effect.

#include <cstdint>

class ModelDescriptor;
class Renderer;
struct GfxEffectDefault;
struct GfxEffectInstance;
struct GfxXMaterial;
struct TextureRecord;

// Material flags.
inline constexpr uint32_t kMaterialTranslucentTexture = 0x10000;
inline constexpr uint32_t kMaterialHasTexture1 = 0x400000;
inline constexpr uint32_t kMaterialHasTexture2 = 0x800000;

struct MaterialTextures {
  // One unforced release per present texture: the cache keeps them.
  void Release();
  TextureRecord* texture[3] = {nullptr, nullptr, nullptr};
};

// A drawing instance's replacements: for each slot, a texture to replace and what draws instead.
struct TextureSubstitutionList {
  struct Pair {
    TextureRecord* replace;
    TextureRecord* replacement;
  };
  Pair pairs[3];
};

struct Material {
  // The default material (ShadingParams::Init).
  Material();

  void InitFromDescriptor(Renderer* renderer, const GfxXMaterial* file_material, const ModelDescriptor* descriptor);
  void InitFromNames(Renderer* renderer, const GfxEffectInstance* effect_instance);
  // Sets the textures, colour and scalar on the main effect; commits when asked. Always 1.
  int32_t Apply(Renderer* renderer, const TextureSubstitutionList* substitutions, uint8_t commit) const;
  bool HasTranslucentTexture0() const;

  MaterialTextures textures;
  float colour[4];
  float scalar;
  uint32_t flags;
};

// A container's material array on the game's heap: `count` default materials, or null for none or when the
// allocation fails. Deleting releases each material's textures, destroys it and frees the array.
Material* NewMaterialArray(uint32_t count);
void DeleteMaterialArray(Material*& array, uint32_t count);

namespace ShadingParams {
void Init(Material* material);
}

// The first default of `instance` with this name and type (1 string, 2 float array), or none.
const GfxEffectDefault* FindEffectDefault(void* ignored, const GfxEffectInstance* instance, const char* name,
                                          uint32_t type);
