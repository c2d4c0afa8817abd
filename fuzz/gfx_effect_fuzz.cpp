// Effect creation from arbitrary bytes, read as source text (with an include handler that serves a small
// header and the input itself) and, with the blob magic in front, as a compiled effect.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/quor/log.h"
#include "platform/sdk/gfxutil/gfxutil_effect.h"

namespace {

// Each input goes through effect creation twice, as source text with macros and includes and then
// as a compiled blob, and Exercise drives whatever effect results. Both effects are created in one
// pool, which is released after them. The include handler lends pointers to the input and to a
// static string, so Close has nothing to free and the input must outlive the handler.
class FuzzInclude : public GfxInclude {
 public:
  FuzzInclude(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int32_t Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
    // The input can include itself, and that copy can do so again, so nesting has no natural end
    // unless the text's own conditionals stop it.
    if (std::strcmp(name, "self.fxh") == 0) {
      *data = data_;
      *bytes = static_cast<uint32_t>(size_);
      return 0;
    }
    if (std::strcmp(name, "common.fxh") == 0) {
      static const char kCommon[] = "shared float Time;\n#define ON 1\n";
      *data = kCommon;
      *bytes = sizeof kCommon - 1;
      return 0;
    }
    return kGfxFail;
  }
  int32_t Close(const void*) override { return 0; }

 private:
  const uint8_t* data_;
  size_t size_;
};

void Exercise(GfxEffect* effect) {
  const uint32_t n = effect->GetParameterCount();
  // Sized for the largest access below: 32 floats, or two 4x4 matrices at 2 * 16 = 32.
  float values[32] = {};
  for (uint32_t i = 0; i < n && i < 63; ++i) {
    const GfxHandle h = effect->GetParameter(0, i);
    effect->SetFloatArray(h, values, 32);
    effect->SetMatrixArray(h, values, 2);
    effect->GetFloatArray(h, values, 32);
  }
  uint32_t passes = 0;
  if (effect->Begin(&passes, 7) == kGfxOk) {
    for (uint32_t p = 0; p < passes; ++p)
      if (effect->BeginPass(p) == kGfxOk) effect->EndPass();
    // End is paired only with a Begin that succeeded, just as EndPass follows only a successful
    // BeginPass.
    effect->End();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    quor::log::Category("gfx").SetMaxLevel(-1);
    return true;
  }();
  (void)quiet;
  FuzzInclude include(data, size);
  const GfxMacro macros[] = {{"QUALITY", "2"}, {"NAME", "Fuzzed"}, {nullptr, nullptr}};
  GfxEffectPool* pool = nullptr;
  GfxUtil_CreateEffectPool(&pool);
  GfxEffect* effect = nullptr;
  if (GfxUtil_CreateEffect(nullptr, data, static_cast<uint32_t>(size), macros, &include, 0, pool, &effect,
                           nullptr) == kGfxOk) {
    Exercise(effect);
    effect->Release();
  }
  std::vector<uint8_t> blob = {'G', 'E', 'F', 'X'};
  blob.insert(blob.end(), data, data + size);
  // The first effect has been released, so the stale pointer is cleared before it is used as an
  // output again.
  effect = nullptr;
  if (GfxUtil_CreateEffect(nullptr, blob.data(), static_cast<uint32_t>(blob.size()), nullptr, nullptr, 0, pool,
                           &effect, nullptr) == kGfxOk) {
    Exercise(effect);
    effect->Release();
  }
  pool->Release();
  return 0;
}
