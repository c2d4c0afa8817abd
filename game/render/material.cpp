/*
 * Fills materials from a model descriptor, a plain texture name or the defaults of an effect
 * instance, and sets them on the main effect for drawing. Construction puts in neutral values
 * first, and the init methods then overwrite what their source supplies. They store acquired
 * textures without releasing earlier ones, so they expect a fresh material. The textures are given
 * back through MaterialTextures::Release, which DeleteMaterialArray calls for each element.
 */
#include "game/render/material.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/model_descriptor.h"
#include "game/render/renderer.h"
#include "game/render/texture_record.h"
#include "platform/sdk/gfxutil/gfxutil_frame.h"

void MaterialTextures::Release() {
  // Iterates by reference so that clearing reaches the array itself; a second Release then finds
  // only nulls and does nothing.
  for (TextureRecord*& t : texture) {
    if (t != nullptr) ::ReleaseTexture(t, 0);
    t = nullptr;
  }
}

void ShadingParams::Init(Material* m) {
  m->textures = MaterialTextures{};
  for (float& c : m->colour) c = guest_data::kOne;
  m->scalar = guest_data::kMaterialDefaultScalar;
  m->flags = 0;
}

Material::Material() { ShadingParams::Init(this); }

bool Material::HasTranslucentTexture0() const {
  return textures.texture[0] != nullptr && textures.texture[0]->IsTranslucent();
}

namespace {

// Compares the last four bytes exactly, case included. A name shorter than four characters cannot
// match, so "12" is taken as a number by InitFromDescriptor.
bool HasTextureFileEnding(const char* name) {
  const size_t n = std::strlen(name);
  if (n < 4) return false;
  for (const char* ending : guest_data::kTextureFileEndings)
    if (std::memcmp(name + n - 4, ending, 4) == 0) return true;
  return false;
}

// Covers slots 1 and 2 only; slot 0 contributes the translucency flag, which callers add
// afterwards.
uint32_t SlotFlags(const MaterialTextures& t) {
  return (t.texture[1] != nullptr ? kMaterialHasTexture1 : 0) | (t.texture[2] != nullptr ? kMaterialHasTexture2 : 0);
}

}  // namespace

void Material::InitFromDescriptor(Renderer* renderer, const GfxXMaterial* file_material,
                                  const ModelDescriptor* descriptor) {
  const char* name = file_material != nullptr ? file_material->texture_filename : nullptr;
  // With a descriptor, a name without a texture ending is a decimal entry number: "17" looks up
  // entry 17. Text that does not start with a number gives 0 from atoi and looks up entry 0. A
  // missing descriptor or name takes the other branch.
  if (descriptor != nullptr && name != nullptr && !HasTextureFileEnding(name)) {
    const ModelDescriptorEntry* entry = descriptor->FindEntry(static_cast<uint32_t>(std::atoi(name)));
    if (entry == nullptr) return;  // an unknown number keeps the defaults
    for (int i = 0; i < 3; ++i) textures.texture[i] = AcquireTextureByName(nullptr, renderer, entry->textureNames[i]);
    std::memcpy(colour, entry->colour, sizeof colour);
    scalar = entry->scalar;
    flags = SlotFlags(textures);
  } else {
    flags = 0;
    textures.texture[0] = AcquireTextureByName(nullptr, renderer, name);
    textures.texture[1] = textures.texture[2] = nullptr;
    for (float& c : colour) c = guest_data::kOne;
    scalar = guest_data::kMaterialDefaultScalar;
    if (textures.texture[0] == nullptr) return;
  }
  // Has to follow both branches, since each assigns flags outright and would wipe the bit.
  if (HasTranslucentTexture0()) flags |= kMaterialTranslucentTexture;
}

// Both type and name must match, and the first match wins. The result points into the instance's
// own array, so it is usable only as long as that array lives.
const GfxEffectDefault* FindEffectDefault(void*, const GfxEffectInstance* instance, const char* name, uint32_t type) {
  if (instance == nullptr || instance->defaults == nullptr || name == nullptr) return nullptr;
  for (uint32_t i = 0; i < instance->num_defaults; ++i) {
    const GfxEffectDefault& d = instance->defaults[i];
    if (d.type == type && d.parameter_name != nullptr && std::strcmp(d.parameter_name, name) == 0) return &d;
  }
  return nullptr;
}

// Every value is optional: a parameter that is missing or fails its size check leaves the
// material's present value, which is the default on a fresh one.
void Material::InitFromNames(Renderer* renderer, const GfxEffectInstance* instance) {
  for (int i = 0; i < 3; ++i) {
    const GfxEffectDefault* d =
        FindEffectDefault(nullptr, instance, guest_data::kMaterialTextureParameterNames[i], 1);
    // The value is outside data: only a terminated string inside its byte count names a texture.
    if (d == nullptr || d->value == nullptr || d->bytes == 0 ||
        std::memchr(d->value, '\0', d->bytes) == nullptr)
      continue;
    textures.texture[i] = AcquireTextureByName(nullptr, renderer, static_cast<const char*>(d->value));
  }
  flags = SlotFlags(textures);
  if (HasTranslucentTexture0()) flags |= kMaterialTranslucentTexture;
  const GfxEffectDefault* c = FindEffectDefault(nullptr, instance, guest_data::kMaterialColourParameterName, 2);
  // The byte count is checked first so the copy cannot read past the value; a longer value is
  // accepted and its extra bytes are ignored.
  if (c != nullptr && c->value != nullptr && c->bytes >= sizeof colour) std::memcpy(colour, c->value, sizeof colour);
  const GfxEffectDefault* s = FindEffectDefault(nullptr, instance, guest_data::kMaterialScalarParameterName, 2);
  if (s != nullptr && s->value != nullptr && s->bytes >= sizeof scalar) std::memcpy(&scalar, s->value, sizeof scalar);
}

int32_t Material::Apply(Renderer* renderer, const TextureSubstitutionList* substitutions, uint8_t commit) const {
  TextureRecord* t[3];
  for (int i = 0; i < 3; ++i) {
    // Substitution works on local pointers, so the material keeps its own textures. Slot i is
    // compared with pair i only; a texture named in another slot's pair is not swapped.
    t[i] = textures.texture[i];
    if (substitutions != nullptr && t[i] == substitutions->pairs[i].replace) t[i] = substitutions->pairs[i].replacement;
  }
  Effect* effect = renderer->mainEffect;
  if (effect == nullptr) return 1;
  // An empty slot 0 leaves the effect's current texture in place, whereas slots 1 and 2 are set to
  // null so that those of the previous material do not carry over.
  if (t[0] != nullptr) effect->SetTexture(renderer->GetHandle(14), t[0]->texture);
  effect->SetTexture(renderer->GetHandle(15), t[1] != nullptr ? t[1]->texture : nullptr);
  effect->SetTexture(renderer->GetHandle(16), t[2] != nullptr ? t[2]->texture : nullptr);
  effect->SetVector(renderer->GetHandle(12), colour);
  effect->SetFloat(renderer->GetHandle(13), scalar);
  // With commit 0 the values are set but not committed here, which leaves CommitChanges to the
  // caller.
  if (commit != 0) effect->CommitChanges();
  return 1;
}

// Constructs the elements in raw memory and stores no count, so the array must go to
// DeleteMaterialArray with the same count, not to delete[]. Returns null for a count of 0 or a
// null allocation.
Material* NewMaterialArray(uint32_t count) {
  if (count == 0) return nullptr;
  auto* array = static_cast<Material*>(GameOperatorNew(sizeof(Material) * count));
  if (array != nullptr)
    for (uint32_t i = 0; i < count; ++i) new (&array[i]) Material();
  return array;
}

void DeleteMaterialArray(Material*& array, uint32_t count) {
  if (array == nullptr) return;
  // Testing before the decrement lets the unsigned index run down to 0 without wrapping: a count
  // of 3 visits 2, 1, 0. Textures are released while the element is still alive, before its
  // destructor.
  for (uint32_t i = count; i-- > 0;) {
    array[i].textures.Release();
    array[i].~Material();
  }
  GameOperatorDelete(array);
  array = nullptr;
}
