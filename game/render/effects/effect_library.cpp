/*
 * Owns the screen effects, the sets that chain them, and the render targets the chains draw
 * through. Load builds the entries first and then reads the sets, whose items refer to entries by
 * name. DrawScreenPass runs one set over a source texture, each item drawing from the result of
 * the one before, with intermediate targets cached by AcquireTarget across calls. Items point into
 * the entry array, so entries and sets are torn down together in Release.
 */
#include "game/render/effects/effect_library.h"

#include <cstring>
#include <new>

#include "game/data/archive_manager.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "game/render/renderer_kernel.h"

EffectLibrary::EffectLibrary() {
  // A pool that could not be made is kept as null, which Release checks for.
  if (CreateEffectPool(&pool) != 0) pool = nullptr;
}

// Expects a library without entries: the declaration and the array are overwritten, and entryCount
// goes on from its present value. Returns 1 only if everything was read and built; after a 0 the
// parts that did load remain usable.
int EffectLibrary::Load(MemoryStream& stream, Renderer* renderer) {
  declaration = Gfx_CreateVertexDeclaration(guest_data::kScreenQuadElements);
  if (declaration == nullptr) {
    RendererLog("effect library: the screen-quad declaration could not be made");
    return 0;
  }
  EffectLibraryFile file;
  const bool read = ReadEffectLibraryFile(stream, &file);
  // The array is never resized afterwards, which keeps the entry pointers held by set items valid.
  // An empty file still gets one element, so null means only a failed allocation.
  entries = new (std::nothrow) EffectEntry[file.entries.size() > 0 ? file.entries.size() : 1];
  if (entries == nullptr) return 0;
  bool built = read;
  // The &= form has no short circuit, so the remaining entries are loaded after one has failed.
  // The count rises for failed entries too, so their names can still be found.
  for (const EffectEntryRecord& record : file.entries) built &= entries[entryCount++].Load(record, renderer);

  setCount = 0;
  for (const std::string& name : file.setFiles) {
    const int id = GetArchiveManager() != nullptr ? GetArchiveManager()->FindFile(name.c_str()) : -1;
    if (id < 0) {
      RendererLog("effect library: effect-set file \"%s\" is not in the game files", name.c_str());
      built = false;
      continue;
    }
    MemoryStream set = MemoryStream::OpenArchiveFile(id);
    if (ReadSet(set) < 0) built = false;
  }
  if (!built) RendererLog("effect library: not every effect could be loaded");
  return built ? 1 : 0;
}

// Returns the new set's index, or -1 when the table is full or the file cannot be read. The index
// is taken only after a good read, so a failed file uses up no slot and the next set gets the
// index it would have had.
int32_t EffectLibrary::ReadSet(MemoryStream& stream) {
  if (setCount >= kEffectSetCapacity) {
    RendererLog("effect library: more than %d effect sets; \"%s\" is left out", kEffectSetCapacity,
                stream.source_name());
    return -1;
  }
  EffectSetRecord record;
  if (!ReadEffectSetFile(stream, &record)) return -1;
  const int32_t index = setCount++;
  EffectSet& set = sets[index];
  set.name = record.name;
  for (const EffectSetItemRecord& r : record.items) {
    EffectEntry* entry = FindEntry(r.entryName.c_str());
    // An item without its entry draws nothing, but keeps its place, so that the later items keep the
    // indices the game sets their values by.
    if (entry == nullptr)
      RendererLog("effect set \"%s\": no effect entry \"%s\"; the item draws nothing", set.name.c_str(),
                  r.entryName.c_str());
    set.items.emplace_back();
    set.items.back().Read(entry, r);
  }
  return index;
}

// If two sets share a name, the one read first is found.
int32_t EffectLibrary::FindIndex(const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < setCount; ++i)
    if (sets[i].name == name) return i;
  return -1;
}

EffectEntry* EffectLibrary::FindEntry(const char* name) {
  if (name == nullptr) return nullptr;
  for (int32_t i = 0; i < entryCount; ++i)
    if (entries[i].name == name) return &entries[i];
  return nullptr;
}

// Stores the value in the item's own parameter list and leaves the entry's starting values alone.
// An index outside its range at any of the three levels is ignored without a log line.
void EffectLibrary::SetItemParam(int32_t set, int32_t item, int32_t param, float value) {
  if (set < 0 || set >= setCount) return;
  std::vector<EffectSetItem>& items = sets[set].items;
  if (item < 0 || static_cast<size_t>(item) >= items.size()) return;
  std::vector<EffectParam>& params = items[static_cast<size_t>(item)].params;
  if (param < 0 || static_cast<size_t>(param) >= params.size()) return;
  params[static_cast<size_t>(param)].value = value;
}

// Finds a target with exactly this format and size, or makes one. Null means that the target could
// not be made or that the cache is full. The pointer refers to a slot of the cache, so the library
// remains its owner and Release ends its use.
RenderTarget* EffectLibrary::AcquireTarget(Renderer* renderer, uint32_t format, int32_t width, int32_t height) {
  for (int32_t i = 0; i < targetCount; ++i) {
    RenderTarget& t = targets[i];
    if (t.width == width && t.height == height && t.format == format) return &t;
  }
  // A target that could not be made is not tried again every frame (its failure was logged once).
  for (const RefusedTarget& r : refusedTargets_)
    if (r.width == width && r.height == height && r.format == format) return nullptr;
  if (targetCount >= kRenderTargetCapacity) {
    if (!cacheFullReported_)
      RendererLog("screen pass: more than %d target sizes; a %dx%d pass is not drawn", kRenderTargetCapacity, width,
                  height);
    cacheFullReported_ = true;
    return nullptr;
  }
  RenderTarget& t = targets[targetCount];
  if (!t.Create(renderer, format, width, height)) {
    // The list is bounded; once it is full, further failing sizes are tried again on each call.
    if (refusedTargets_.size() < kRefusedTargetCapacity) refusedTargets_.push_back({format, width, height});
    return nullptr;
  }
  // Counted only after Create has succeeded, so a slot whose creation failed is offered to the
  // next new size.
  ++targetCount;
  return &t;
}

void EffectLibrary::DrawScreenPass(Renderer* renderer, uint32_t format, int32_t index, GfxTexture* source) {
  if (index < 0 || index >= setCount || source == nullptr || renderer == nullptr) return;
  const EffectSet& set = sets[index];
  GfxSurfaceDesc desc{};
  // The early returns come before any device state is changed and before BeginScene, so they have
  // nothing to undo.
  if (Gfx_GetLevelDesc(source, 0, &desc) < 0) return;
  GfxDevice* d = renderer->mainDevice;

  const uint32_t alpha_test = Gfx_GetAlphaTestEnable(d);
  const uint32_t hiz = Gfx_GetHiZEnable(d);
  const uint32_t hiz_write = Gfx_GetHiZWriteEnable(d);
  const uint32_t z_write = Gfx_GetZWriteEnable(d);
  const uint32_t z_enable = Gfx_GetZEnable(d);
  const uint32_t cull = Gfx_GetCullMode(d);
  // The steps replace what they draw over: blending left on by the last material drawn would mix the
  // frame's copy with what the target held, by whatever alpha the frame was left with.
  const uint32_t blend = Gfx_GetAlphaBlendEnable(d);
  // This hands over a reference, which is given back after the surface has been bound again below.
  GfxSurface* depth = Gfx_GetDepthStencilSurface(d);
  Gfx_SetAlphaBlendEnable(d, 0);
  Gfx_SetAlphaTestEnable(d, 0);
  Gfx_SetHiZEnable(d, 0);
  Gfx_SetHiZWriteEnable(d, 0);
  Gfx_SetZWriteEnable(d, 0);
  Gfx_SetZEnable(d, 0);
  Gfx_SetCullMode(d, 0);
  Gfx_SetDepthStencilSurface(d, nullptr);
  Gfx_SetVertexDeclaration(d, declaration);
  renderer->BeginScene(0);

  // Each item reads from current, while source stays the untouched input and is passed to each
  // item as well.
  GfxTexture* current = source;
  int32_t width = static_cast<int32_t>(desc.width);
  int32_t height = static_cast<int32_t>(desc.height);
  // The last item with an entry draws into the bound target; an item without one only keeps its place.
  size_t last_drawn = set.items.size();
  // Starting from the item count, which no index reaches, leaves no item marked as last when none
  // has an entry.
  for (size_t i = 0; i < set.items.size(); ++i)
    if (set.items[i].entry != nullptr) last_drawn = i;
  for (size_t i = 0; i < set.items.size(); ++i) {
    const EffectSetItem& item = set.items[i];
    if (item.entry == nullptr) continue;
    const float scale = item.entry->scale;
    // Scales multiply along the chain, each applying to the size before it: from 1280x720, scales
    // of 0.5, 0.5 and 4 give 640x360, 320x180 and 1280x720. An item skipped for want of a target
    // has still changed the size, whereas one without an entry has not.
    width = SaturateToInt32(static_cast<float>(width) * scale);
    height = SaturateToInt32(static_cast<float>(height) * scale);
    const uint8_t last = i == last_drawn ? 1 : 0;
    RenderTarget* target = AcquireTarget(renderer, format, width, height);
    // The last item draws into the bound target, so it needs none of its own to be drawn. An earlier
    // item without a target is left out: the next one draws from what came before it, and the chain
    // still reaches the frame.
    RenderTarget bound;
    if (target == nullptr) {
      if (last == 0) continue;
      bound.format = format;
      bound.width = width;
      bound.height = height;
      target = &bound;
    }
    item.DrawScreenQuad(renderer, target, format, last, current, source);
    current = target->texture;
  }

  Gfx_SetAlphaTestEnable(d, alpha_test);
  Gfx_SetAlphaBlendEnable(d, blend);
  Gfx_SetHiZEnable(d, hiz);
  Gfx_SetHiZWriteEnable(d, hiz_write);
  Gfx_SetZWriteEnable(d, z_write);
  Gfx_SetZEnable(d, z_enable);
  Gfx_SetCullMode(d, cull);
  // With no depth surface bound at the start, the null set above is already the right state.
  if (depth != nullptr) {
    Gfx_SetDepthStencilSurface(d, depth);
    Gfx_Resource_Release(depth);
  }
  renderer->EndScene(-1);
}

void EffectLibrary::Release() {
  // The entries release their effects before the shared pool goes.
  for (int32_t i = entryCount - 1; i >= 0; --i) entries[i].Destroy();
  delete[] entries;
  entries = nullptr;
  entryCount = 0;
  if (declaration != nullptr) Gfx_Resource_Release(declaration);
  declaration = nullptr;
  if (pool != nullptr) pool->Release();
  pool = nullptr;
  // Runs over the full capacity rather than targetCount, so slots that were never counted are
  // released too.
  for (int32_t i = kRenderTargetCapacity - 1; i >= 0; --i) targets[i].Release();
  targetCount = 0;
  // Forgetting the refused sizes lets them be tried again, and clearing the flag lets a full cache
  // be logged once more.
  refusedTargets_.clear();
  cacheFullReported_ = false;
  for (int32_t i = kEffectSetCapacity - 1; i >= 0; --i) sets[i].Release();
  setCount = 0;
}
