/*
 * Wraps a utility-library effect so that drawing code can call it whether or not it was built, and
 * builds such effects from archive files. LoadEffect empties the holder, opens the file and hands
 * its bytes to the library, which calls back into EffectInclude for each include directive. The
 * include buffer is allocated in Open and given back in Close, so the two must keep matching forms
 * of new and delete.
 */
#include "game/render/effect.h"

#include <cstring>
#include <new>

#include "game/data/archive_manager.h"
#include "game/data/memory_stream.h"
#include "game/render/renderer.h"
#include "game/render/renderer_kernel.h"

void Effect::Release() {
  if (effect_ == nullptr) return;
  effect_->Release();
  effect_ = nullptr;
}

uint32_t Effect::GetParameterByName(uint32_t parent, const char* name) {
  return effect_ != nullptr ? effect_->GetParameterByName(parent, name) : 0;
}
uint32_t Effect::GetTechniqueByName(const char* name) {
  return effect_ != nullptr ? effect_->GetTechniqueByName(name) : 0;
}
int32_t Effect::SetBool(uint32_t handle, uint32_t value) {
  return effect_ != nullptr ? effect_->SetBool(handle, value) : kGfxFail;
}
int32_t Effect::SetInt(uint32_t handle, int32_t value) {
  return effect_ != nullptr ? effect_->SetInt(handle, value) : kGfxFail;
}
int32_t Effect::SetFloat(uint32_t handle, float value) {
  return effect_ != nullptr ? effect_->SetFloat(handle, value) : kGfxFail;
}
int32_t Effect::SetFloatArray(uint32_t handle, const float* values, uint32_t count) {
  return effect_ != nullptr ? effect_->SetFloatArray(handle, values, count) : kGfxFail;
}
int32_t Effect::SetVector(uint32_t handle, const float* vector4) {
  return effect_ != nullptr ? effect_->SetVector(handle, vector4) : kGfxFail;
}
// The library takes a plain float pointer, so the address of the first element stands for the
// whole matrix.
int32_t Effect::SetMatrix(uint32_t handle, const GfxMatrix* m) {
  return effect_ != nullptr ? effect_->SetMatrix(handle, &m->m[0][0]) : kGfxFail;
}
int32_t Effect::SetMatrixArray(uint32_t handle, const GfxMatrix* m, uint32_t count) {
  return effect_ != nullptr ? effect_->SetMatrixArray(handle, &m->m[0][0], count) : kGfxFail;
}
int32_t Effect::SetTexture(uint32_t handle, GfxTexture* texture) {
  return effect_ != nullptr ? effect_->SetTexture(handle, texture) : kGfxFail;
}
int32_t Effect::SetTechnique(uint32_t technique) {
  return effect_ != nullptr ? effect_->SetTechnique(technique) : kGfxFail;
}
int32_t Effect::Begin(uint32_t* passes, uint32_t flags) {
  if (effect_ == nullptr) {
    // A caller that loops over the pass count without checking the result then draws no passes,
    // instead of reading an unset count.
    if (passes != nullptr) *passes = 0;
    return kGfxFail;
  }
  return effect_->Begin(passes, flags);
}
int32_t Effect::BeginPass(uint32_t pass) { return effect_ != nullptr ? effect_->BeginPass(pass) : kGfxFail; }
int32_t Effect::CommitChanges() { return effect_ != nullptr ? effect_->CommitChanges() : kGfxFail; }
int32_t Effect::EndPass() { return effect_ != nullptr ? effect_->EndPass() : kGfxFail; }
int32_t Effect::End() { return effect_ != nullptr ? effect_->End() : kGfxFail; }

int32_t EffectInclude::Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) {
  *data = nullptr;
  *bytes = 0;
  // Both a missing archive manager and a null name give -1, so they take the same path as a file
  // that is not found.
  const int id = GetArchiveManager() != nullptr && name != nullptr ? GetArchiveManager()->FindFile(name) : -1;
  if (id < 0) {
    RendererLog("effect include \"%s\" is not in the game files", name != nullptr ? name : "");
    return kGfxFail;
  }
  MemoryStream stream = MemoryStream::OpenArchiveFile(id);
  const int size = stream.size() > 0 ? stream.size() : 0;
  // The stream is local to this call but the library reads the bytes until Close, so they are
  // copied. The extra byte holds a terminator that is not counted: a 100-byte file gets a 101-byte
  // buffer and reports 100. An empty file succeeds with a count of 0.
  uint8_t* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1];
  if (buffer == nullptr) return kGfxOutOfMemory;
  if (size > 0) std::memcpy(buffer, stream.buffer(), static_cast<size_t>(size));
  buffer[size] = 0;
  *data = buffer;
  *bytes = static_cast<uint32_t>(size);
  return kGfxOk;
}

// The data is the array allocated in Open, hence delete[].
int32_t EffectInclude::Close(const void* data) {
  delete[] static_cast<const uint8_t*>(data);
  return kGfxOk;
}

Effect* LoadEffect(Effect* out, Renderer* renderer, int file_id, const GfxMacro* macros, uint32_t flags,
                   GfxEffectPool* pool) {
  // Releasing first means that each failure below leaves the holder empty rather than with its
  // former effect, and that the old interface is not lost when the new one is written over it. The
  // holder itself is returned in all cases, so callers test Get() to learn whether the load
  // worked.
  out->Release();
  // A missing file (id -1) is the caller's to report: it knows the name.
  if (file_id < 0 || GetArchiveManager() == nullptr) return out;
  const char* name = GetArchiveManager()->GetFileName(file_id);
  MemoryStream stream = MemoryStream::OpenArchiveFile(file_id);
  const int size = stream.size() > 0 ? stream.size() : 0;
  // Needed only while the effect is being built, so it can live on the stack.
  EffectInclude include;
  if (GfxUtil_CreateEffect(renderer->mainDevice, stream.buffer(), static_cast<uint32_t>(size), macros, &include,
                           flags, pool, out->Out(), nullptr, name) < 0 ||
      out->Get() == nullptr) {
    *out->Out() = nullptr;
    RendererLog("effect \"%s\" could not be built", name);
  }
  return out;
}

int32_t CreateEffectPool(GfxEffectPool** out) { return GfxUtil_CreateEffectPool(out); }
