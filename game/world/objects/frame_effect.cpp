/*
 * Draws a cloud of points in the place of a model frame. Init copies positions from the frame's
 * mesh once, loads the effect file and looks up its parameters; Draw then sends the points from
 * the effect's own memory, placed by the frame's current matrix. A positive elementCount stands
 * for a frame and points that are both present, which Draw relies on. The frame is only borrowed
 * and must outlive the drawing, while points, effect and declaration are freed by Release.
 */
#include "game/world/objects/frame_effect.h"

#include <new>

#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/frame_tree.h"
#include "game/render/mesh_container.h"
#include "game/render/renderer.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

constexpr uint32_t kLockReadOnly = 0x10;

// The device states the draw changes, saved before and restored after it.
constexpr GfxRenderState kDrawStates[] = {kGfxRsZWriteEnable, kGfxRsAlphaTestEnable, kGfxRsAlphaBlendEnable,
                                          kGfxRsSrcBlend, kGfxRsDestBlend, kGfxRsCullMode};
constexpr size_t kDrawStateCount = sizeof kDrawStates / sizeof kDrawStates[0];
constexpr uint32_t kBlendOne = 2, kBlendSourceAlpha = 5, kBlendInverseSourceAlpha = 6;

// The positions of the frame's first mesh, the first three floats of each vertex; none without one.
void SpreadOverMesh(const Frame& frame, FrameEffectVertex* out, int32_t count) {
  MeshContainer* container = frame.FirstContainer();
  GfxMesh* mesh = container != nullptr ? container->Mesh() : nullptr;
  const uint32_t n = mesh != nullptr ? mesh->GetNumVertices() : 0;
  const uint32_t stride = mesh != nullptr ? mesh->GetNumBytesPerVertex() : 0;
  void* data = nullptr;
  // Three floats need a stride of at least 12 bytes. Testing n here also keeps the modulo below
  // from dividing by zero.
  const bool locked = n > 0 && stride >= 3 * sizeof(float) && mesh->LockVertexBuffer(kLockReadOnly, &data) >= 0;
  for (int32_t i = 0; i < count; ++i) {
    FrameEffectVertex& v = out[i];
    // Phases run from 0 to just under 1: four points get 0, 0.25, 0.5 and 0.75. Without a readable
    // mesh every point stays at the frame's origin.
    v = {0.0f, 0.0f, 0.0f, static_cast<float>(i) / static_cast<float>(count)};
    if (!locked) continue;
    // Points go round the vertices in turn: with 4 vertices, point 5 takes vertex 1. The stride is
    // in bytes, hence the byte pointer.
    const auto* p = reinterpret_cast<const float*>(static_cast<const uint8_t*>(data) +
                                                   static_cast<size_t>(static_cast<uint32_t>(i) % n) * stride);
    v.x = p[0];
    v.y = p[1];
    v.z = p[2];
  }
  if (locked) mesh->UnlockVertexBuffer();
}

}  // namespace

FrameEffect::~FrameEffect() { Release(); }

void FrameEffect::Release() {
  delete[] vertices;
  // Pointers are cleared as they are freed because Init calls this too, and the destructor may
  // follow at any time.
  vertices = nullptr;
  if (effect != nullptr) {
    effect->Release();
    delete effect;
    effect = nullptr;
  }
  if (declaration != nullptr) {
    Gfx_Resource_Release(declaration);
    declaration = nullptr;
  }
}

bool FrameEffect::Init(Renderer* renderer, Frame* bound_frame, int32_t, int32_t element_count, uint8_t flag,
                       float value) {
  Release();
  frame = bound_frame;
  // Stays 0 until the points exist, so Draw does nothing after an Init that failed.
  elementCount = 0;
  additive = flag != 0 ? 1 : 0;
  setting = value;
  if (frame == nullptr || element_count <= 0) {
    DbgPrint("FrameEffect: no frame or %d points; nothing is drawn", element_count);
    return false;
  }
  vertices = new (std::nothrow) FrameEffectVertex[static_cast<size_t>(element_count)];
  if (vertices == nullptr) {
    DbgPrint("FrameEffect: no memory for %d points; nothing is drawn", element_count);
    return false;
  }
  SpreadOverMesh(*frame, vertices, element_count);
  elementCount = element_count;
  declaration = Gfx_CreateVertexDeclaration(guest_data::kFrameEffectElements);
  effect = new (std::nothrow) Effect;
  // Still a success: the points are bound, and Draw returns early without an effect.
  if (effect == nullptr) return true;
  ArchiveManager* archives = GetArchiveManager();
  const int id = archives != nullptr ? archives->FindFile(guest_data::kFrameEffectFileName) : -1;
  if (id < 0)
    DbgPrint("FrameEffect: \"%s\" is not in the game files; nothing is drawn", guest_data::kFrameEffectFileName);
  LoadEffect(effect, renderer, id, nullptr, 0, nullptr);
  // The name table has to keep the order in which Draw uses the handles: matrix, time, setting,
  // colour.
  for (int i = 0; i < 4; ++i) handles[i] = effect->GetParameterByName(0, guest_data::kFrameEffectParameterNames[i]);
  return true;
}

void FrameEffect::GetSortPosition(GfxVector3* out) {
  if (frame == nullptr) {
    *out = position;
    return;
  }
  *out = {frame->drawMatrix.m[3][0], frame->drawMatrix.m[3][1], frame->drawMatrix.m[3][2]};
}

void FrameEffect::Draw(Renderer* renderer) {
  // The frame needs no test of its own, as Init sets a count above 0 only once it has a frame.
  if (visible == 0 || elementCount == 0 || effect == nullptr || effect->Get() == nullptr || renderer == nullptr ||
      renderer->mainDevice == nullptr)
    return;
  // Time moves only with actual draws, so the shimmer pauses while the effect is hidden.
  ++drawCount;
  GfxDevice* d = renderer->mainDevice;
  uint32_t saved[kDrawStateCount];
  for (size_t i = 0; i < kDrawStateCount; ++i) saved[i] = Gfx_GetRenderState(d, kDrawStates[i]);
  // Blended points must not write depth, or they would hide what is drawn behind them later.
  Gfx_SetZWriteEnable(d, 0);
  Gfx_SetAlphaTestEnable(d, 0);
  Gfx_SetAlphaBlendEnable(d, 1);
  Gfx_SetSrcBlend(d, additive != 0 ? kBlendOne : kBlendSourceAlpha);
  Gfx_SetDestBlend(d, additive != 0 ? kBlendOne : kBlendInverseSourceAlpha);
  Gfx_SetCullMode(d, 0);

  GfxMatrix view_projection, placed;
  renderer->GetViewProjection(&view_projection);
  // The frame's placement comes first, then the camera; matrices here keep their translation in
  // the fourth row, so the order cannot be swapped.
  GfxUtil_MatrixMultiply(&placed, &frame->drawMatrix, &view_projection);
  effect->SetMatrix(handles[0], &placed);
  effect->SetFloat(handles[1], static_cast<float>(drawCount) * guest_data::kObjectFrameTime);
  effect->SetFloat(handles[2], setting);
  // Opacity scales only the alpha. The additive blend factors are both one and ignore alpha, so
  // there any fading is up to the effect file.
  const float colour[4] = {tint.x, tint.y, tint.z, tint.w * opacity};
  effect->SetFloatArray(handles[3], colour, 4);
  Gfx_SetVertexDeclaration(d, declaration);
  uint32_t passes = 0;
  // A failed Begin skips the passes but still reaches the restore below.
  if (effect->Begin(&passes, 0) >= 0) {
    for (uint32_t pass = 0; pass < passes; ++pass) {
      effect->BeginPass(pass);
      Gfx_DrawVerticesUP(d, kGfxPointList, static_cast<uint32_t>(elementCount), vertices, sizeof(FrameEffectVertex));
      effect->EndPass();
    }
    effect->End();
  }
  for (size_t i = 0; i < kDrawStateCount; ++i) Gfx_SetRenderState(d, kDrawStates[i], saved[i]);
}
