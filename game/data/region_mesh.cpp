/*
 * Draws one placed container under its own world matrix and moves its texture offsets. Advance
 * updates the offsets and Draw hands them to the effect. The renderer's pass kind then picks the
 * path: kinds 1 to 4 draw a clone of the mesh inside effect passes begun and ended here, while
 * other kinds draw the container's own mesh in a pass the caller has begun. Without a container
 * the mesh is in neither list and draws nothing.
 */
#include "game/data/region_mesh.h"

#include <bit>
#include <cmath>

#include "game/data/level_geometry_record.h"
#include "game/framework/guest_data.h"
#include "game/render/device_helpers.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"

namespace {

constexpr uint32_t kScrollHandle = 43;

void SetUpMainPassSamplers(Renderer* renderer) {
  GfxDevice* device = renderer->mainDevice;
  for (uint32_t s = 0; s < 5; ++s)
    SetSamplerStates(device, s, 1, 1, 0, std::bit_cast<uint32_t>(guest_data::kRegionScrollLower));
}

}  // namespace

RegionMesh::RegionMesh() {
  lights.Clear();
  scroll[0] = guest_data::kZero;
  scroll[1] = guest_data::kZero;
  GfxUtil_MatrixIdentity(&transform);
}

bool RegionMesh::IsInListB() {
  return container != nullptr && (container->translucentPass != 0 || (renderFlags & kRegionMeshForcesTranslucent) != 0);
}
bool RegionMesh::IsInListA() { return container != nullptr && container->opaquePass != 0; }

void RegionMesh::GetCentre(GfxVector3* out) { GfxUtil_Vec3TransformCoord(out, &boundingCentre, &transform); }

float RegionMesh::WrapScroll(float offset) {
  const float upper = guest_data::kRegionScrollUpper;
  const float lower = guest_data::kRegionScrollLower;
  // A loop of subtractions never ends for a zero bound or an infinite offset, and crawls for a huge one:
  // far out the remainder is taken at once, giving what the loop gives at an exact multiple.
  if (!std::isfinite(offset) || !(upper > 0.0f)) return lower;
  constexpr float kLoopWidths = 64.0f;
  if (offset > upper * kLoopWidths || offset < lower - upper * kLoopWidths) {
    // With bounds 0 and 1, 100.25 becomes 0.25, and -100.25 becomes -0.25, which the loop below
    // lifts to 0.75. An exact 100 leaves no remainder and gives 1, while -100 gives 0.
    const float rest = std::fmod(offset, upper);
    offset = rest != 0.0f ? rest : (offset > upper ? upper : 0.0f);
  }
  while (offset > upper) offset -= upper;
  while (offset < lower) offset += upper;
  return offset;
}

void RegionMesh::Advance(float dt) {
  if ((renderFlags & kRegionMeshScrolling) == 0) return;
  // With bounds 0 and 1, an offset of 0.98, a speed of 0.5 and a dt of 0.1 give 1.03, which wraps
  // to 0.03.
  scroll[0] = WrapScroll(std::fma(dt, entryValues[1], scroll[0]));
  scroll[1] = WrapScroll(std::fma(dt, entryValues[2], scroll[1]));
}

void RegionMesh::Draw(Renderer* renderer) {
  if (container == nullptr || container->Mesh() == nullptr) return;
  Effect* effect = renderer->mainEffect;
  renderer->SetWorldMatrix(&transform);
  if ((renderFlags & kRegionMeshScrolling) != 0 && effect != nullptr)
    effect->SetFloatArray(renderer->GetHandle(kScrollHandle), scroll, 2);
  const LevelMeshContainer& c = *container;
  const uint32_t kind = renderer->passKind;

  if (kind < 1 || kind > 4) {
    lights.Apply(renderer);
    // The scroll bound serves here as the neutral parameter. A mesh with another value sets it
    // before its subsets and puts the neutral one back after them, so later draws do not inherit
    // it.
    const bool object_parameter = entryValues[0] != guest_data::kRegionScrollUpper;
    if (object_parameter) renderer->SetObjectParameters(entryValues[0], entryValues[0], entryValues[0]);
    for (uint32_t r = 0; r < c.attributeRangeCount; ++r) {
      const uint32_t attrib = c.attributeTable[r].attrib_id;
      const Material& m = c.MaterialFor(attrib);
      if (renderer->GetPassVariant(m.flags | renderFlags) == 0) continue;
      m.Apply(renderer, nullptr, 0);
      SetUpMainPassSamplers(renderer);
      // The light count is ORed into the same word as the flags, so a flag sharing its bits would
      // garble it.
      renderer->SetMaterialParameters(m.flags | renderFlags | static_cast<uint32_t>(lights.GetCount()), 1);
      GfxUtil_MeshDrawSubset(c.Mesh(), attrib);
    }
    if (object_parameter) {
      const float neutral = guest_data::kRegionScrollUpper;
      renderer->SetObjectParameters(neutral, neutral, neutral);
    }
    return;
  }

  // Kinds 1 and 3 draw the first clone with no pixel shader and no materials; kinds 2 and 4 draw
  // the second with its materials applied.
  const bool depth_kind = kind == 1 || kind == 3;
  GfxMesh* clone = depth_kind ? c.firstClone : c.secondClone;
  renderer->ApplyMaterial(depth_kind ? renderFlags : renderFlags | 0x100);
  if (effect == nullptr || clone == nullptr) return;
  uint32_t passes = 0;
  // An effect that did not begin is not ended.
  if (effect->Begin(&passes, 7) < 0) return;
  for (uint32_t p = 0; p < passes; ++p) {
    effect->BeginPass(p);
    // Must follow BeginPass, since a pass can set a pixel shader of its own.
    if (depth_kind) Gfx_SetPixelShader(renderer->mainDevice, nullptr);
    for (uint32_t r = 0; r < c.attributeRangeCount; ++r) {
      const uint32_t attrib = c.attributeTable[r].attrib_id;
      const Material& m = c.MaterialFor(attrib);
      if (renderer->GetPassVariant(m.flags | renderFlags) == 0) continue;
      if (!depth_kind) m.Apply(renderer, nullptr, 1);
      // The ids come from the container's table, so the clone must keep the same subset ids.
      GfxUtil_MeshDrawSubset(clone, attrib);
    }
    effect->EndPass();
  }
  effect->End();
}
