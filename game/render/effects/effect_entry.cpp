/*
 * Turns an effect entry record into a usable entry: the effect is built from its archive file, its
 * parameter names are resolved to handles, and the starting values are set on it. A failed load
 * still leaves a named entry with its parameter list, so it can be looked up, and IsLoaded tells
 * the two cases apart.
 */
#include "game/render/effects/effect_entry.h"

#include <new>

#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/effects/effect_library_file.h"
#include "game/render/renderer_kernel.h"

// The result has one element per record in the same order, even for names that do not resolve, so
// an index into the records is also an index into the parameters.
std::vector<EffectParam> ResolveParams(Effect* effect, const std::vector<EffectParamRecord>& records) {
  std::vector<EffectParam> params;
  params.reserve(records.size());
  for (const EffectParamRecord& r : records)
    params.push_back({r.name, r.value, effect != nullptr ? effect->GetParameterByName(0, r.name.c_str()) : 0});
  return params;
}

bool EffectEntry::Read(MemoryStream& stream, Renderer* renderer) {
  EffectEntryRecord record;
  if (!ReadEffectEntryRecord(stream, &record)) return false;
  // The result is dropped on purpose of the contract: the record was read whole, so the stream is
  // ready for the next one even if the effect did not build.
  Load(record, renderer);
  return true;
}

bool EffectEntry::Load(const EffectEntryRecord& record, Renderer* renderer) {
  // Lets an entry be loaded again without leaking its former effect.
  Destroy();
  name = record.name;
  scale = record.scale;
  const int id = GetArchiveManager() != nullptr ? GetArchiveManager()->FindFile(record.effectFile.c_str()) : -1;
  // The holder is created even when the file is missing; its lookups then return 0.
  effect = new (std::nothrow) Effect;
  if (id < 0) {
    RendererLog("effect entry \"%s\": effect file \"%s\" is not in the game files", name.c_str(),
                record.effectFile.c_str());
  } else if (effect != nullptr) {
    GfxMacro macros[3];
    for (int i = 0; i < 3; ++i) macros[i] = {guest_data::kScreenPassMacros[i][0], guest_data::kScreenPassMacros[i][1]};
    LoadEffect(effect, renderer, id, macros, 0, nullptr);
  }
  const char* const* names = guest_data::kEffectEntryParameterNames;
  if (effect != nullptr) {
    sourceHandle = effect->GetParameterByName(0, names[0]);
    firstHandle = effect->GetParameterByName(0, names[1]);
    sizeHandle = effect->GetParameterByName(0, names[2]);
  }
  params = ResolveParams(effect, record.params);
  for (const EffectParam& p : params)
    if (effect != nullptr) effect->SetFloat(p.handle, p.value);
  return IsLoaded();
}

bool EffectEntry::IsLoaded() const { return effect != nullptr && effect->Get() != nullptr; }

void EffectEntry::Destroy() {
  if (effect != nullptr) {
    effect->Release();
    delete effect;
    effect = nullptr;
  }
  name.clear();
  while (!params.empty()) params.pop_back();
  sourceHandle = firstHandle = sizeHandle = 0;
}
