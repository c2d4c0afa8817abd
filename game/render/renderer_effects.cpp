/*
 * Loads the renderer's effects, creates its nine vertex declarations and looks up the parameter
 * and technique handles that the rest of the renderer uses by index. A missing effect is tolerated
 * and leaves its handles at 0, while a failed declaration ends CreateEffects early. The handles
 * are therefore valid only after CreateEffects has returned 1. Two small queries for effect
 * indices and mesh layouts stand beside it.
 */
#include <new>

#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/effects/effect_library.h"
#include "game/render/renderer.h"
#include "game/render/renderer_kernel.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"

namespace {

// Without an archive manager the answer is -1, which the loader below logs like a file that was
// not found.
int FileId(const char* name) { return GetArchiveManager() != nullptr ? GetArchiveManager()->FindFile(name) : -1; }

}  // namespace

int Renderer::CreateEffects() {
  GfxMacro macros[8];
  for (int i = 0; i < 8; ++i) macros[i] = {guest_data::kEffectMacros[i][0], guest_data::kEffectMacros[i][1]};

  // Each effect gets the same macros and the same effectPool. The field is set even when the
  // allocation failed, so it is then null and the lookups below skip it.
  auto load = [&](Effect*& field, const char* file_name) {
    Effect* effect = new (std::nothrow) Effect;
    const int id = FileId(file_name);
    // Drawing goes on without a missing effect (its forwarders do nothing), so it is only logged.
    if (id < 0) RendererLog("effect file \"%s\" is not in the game files", file_name);
    if (effect != nullptr) LoadEffect(effect, this, id, macros, 0, effectPool);
    field = effect;
  };
  // Declarations are numbered from 1 but stored from 0, so number 9 goes to the last element,
  // index 8.
  auto declare = [&](int number) {
    vertexDeclarations[number - 1] = Gfx_CreateVertexDeclaration(guest_data::kVertexElements[number - 1]);
    return vertexDeclarations[number - 1] != nullptr;
  };

  load(screenEffect, guest_data::kScreenEffectFileName);
  // Returning here leaves the later effects unloaded and the handle table unfilled; what exists
  // already stays in the fields for ReleaseResources.
  if (!declare(1) || !declare(2)) return 0;
  load(auxiliaryEffects[0], guest_data::kAuxiliaryEffect1FileName);
  if (!declare(3)) return 0;
  load(auxiliaryEffects[1], guest_data::kAuxiliaryEffect2FileName);
  if (!declare(4)) return 0;
  load(mainEffect, guest_data::kMainEffectFileName);
  for (int number = 5; number <= 9; ++number)
    if (!declare(number)) return 0;
  load(materialEffects[0], guest_data::kMaterialEffect1FileName);
  load(materialEffects[1], guest_data::kMaterialEffect2FileName);

  // Cleared first because not every index is looked up: 2, 6 and 32 to 35 stay 0, as do those of
  // an effect that is null.
  for (uint32_t& handle : effectHandles) handle = 0;
  const char* const* names = guest_data::kEffectHandleNames;
  auto parameters = [&](Effect* effect, std::initializer_list<int> indices) {
    for (int i : indices)
      if (effect != nullptr) effectHandles[i] = effect->GetParameterByName(0, names[i]);
  };
  auto technique = [&](Effect* effect, int i) {
    if (effect != nullptr) effectHandles[i] = effect->GetTechniqueByName(names[i]);
  };
  // The index selects both the name and the table slot, so the order within a list does not
  // matter, but the effect must be the one that owns the name.
  parameters(mainEffect, {0, 1, 3, 5, 4, 7, 11, 9, 10, 8, 22, 23, 17, 24, 25, 18, 12, 13, 19, 20, 21, 14, 15, 16, 36,
                          28, 29, 30, 31, 37, 38, 39, 40, 41, 42});
  technique(auxiliaryEffects[1], 57);
  technique(screenEffect, 58);
  technique(screenEffect, 59);
  technique(mainEffect, 63);
  technique(mainEffect, 64);
  technique(mainEffect, 60);
  technique(materialEffects[0], 61);
  technique(materialEffects[1], 62);
  technique(materialEffects[0], 65);
  technique(materialEffects[1], 66);
  technique(materialEffects[0], 67);
  technique(materialEffects[1], 68);
  technique(mainEffect, 69);
  technique(materialEffects[0], 70);
  technique(materialEffects[1], 71);
  parameters(mainEffect, {27, 26, 43, 44, 45, 46});
  parameters(screenEffect, {47, 48, 49, 56});
  parameters(mainEffect, {50, 51, 55, 52, 53, 54});

  if (mainEffect != nullptr) {
    const float ones[3] = {guest_data::kOne, guest_data::kOne, guest_data::kOne};
    // Handle 8 is the parameter SetObjectParameters writes, so objects drawn before its first call
    // see three ones.
    mainEffect->SetFloatArray(effectHandles[8], ones, 3);
    mainEffect->SetFloat(effectHandles[21], guest_data::kOne);
  }
  return 1;
}

int32_t Renderer::FindEffectIndex(const char* name) {
  return effectLibrary != nullptr ? effectLibrary->FindIndex(name) : -1;
}

// Both answers are cleared first, so a null mesh or an unreadable declaration reports neither.
void Renderer::QueryMeshNormalTangent(GfxMesh* mesh, uint8_t* has_normal, uint8_t* has_tangent) {
  *has_normal = 0;
  *has_tangent = 0;
  if (mesh == nullptr) return;
  GfxVertexElement declaration[kGfxMaxDeclLength];
  if (GfxUtil_MeshGetDeclaration(mesh, declaration) < 0) return;
  for (uint32_t i = 0; i < GfxUtil_GetDeclLength(declaration); ++i) {
    // The usage index is not looked at, so a second normal or tangent set counts as well.
    if (declaration[i].usage == kGfxUsageNormal) *has_normal = 1;
    if (declaration[i].usage == kGfxUsageTangent) *has_tangent = 1;
  }
}
