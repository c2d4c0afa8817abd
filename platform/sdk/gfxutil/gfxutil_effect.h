#pragma once
// Effects of the graphics utility library. An effect is made from effect source text (with macros and an
// include handler) or from a compiled effect blob; the library reads the declarations (parameters with their
// types, techniques and their passes) and keeps every value set. Each pass binds named shader objects
// (carrying translated code while drawing is on), and BeginPass / CommitChanges push the parameter values to
// the device, where every later draw logs them (gfx_control.h). A sampler declared with register(sN) whose sampler_state names
// a texture parameter binds that texture to device sampler N at the same time (s16 to s19 are the vertex
// samplers), so a draw's record shows it among the bound textures.
//
// A compiled blob (what GfxUtil_CompileEffect writes) carries the same declarations without the text: the
// parameters (class, rows, columns, elements, shared flag, name), the techniques and, for each pass, its name
// and the names of its vertex and pixel shader. Initial values in the source are not carried.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/gfx/gfx.h"

struct GfxDevice;
class GfxBuffer;

using GfxHandle = uint32_t;

// A macro table ends with a pair whose name is null.
struct GfxMacro {
  const char* name;
  const char* definition;
};

// Serves #include directives; `type` is 0 for "name" and 1 for <name>. The data stays valid until Close.
class GfxInclude {
 public:
  virtual int32_t Open(uint32_t type, const char* name, const void* parent_data, const void** data,
                       uint32_t* bytes) = 0;
  virtual int32_t Close(const void* data) = 0;

 protected:
  ~GfxInclude() = default;
};

enum class GfxParameterClass : uint8_t { kFloat, kInt, kBool, kTexture, kSampler, kString, kStruct };

struct GfxParameterDesc {
  std::string name;
  std::string semantic;
  GfxParameterClass parameter_class = GfxParameterClass::kFloat;
  uint32_t rows = 1, columns = 1, elements = 1;  // elements is 1 for a non-array
  bool shared = false;
};

namespace gfxutil {
struct EffectValue;
struct EffectDeclarations;
}  // namespace gfxutil

// Parameters shared, by name, among the effects made with the same pool (those declared `shared`).
class GfxEffectPool {
 public:
  uint32_t AddRef() { return ++references_; }
  uint32_t Release();
  // The value shared under `desc.name`, made on first use (`*created` says so); null when an effect declared
  // it with another shape.
  std::shared_ptr<gfxutil::EffectValue> Share(const GfxParameterDesc& desc, bool* created);

 private:
  friend int32_t GfxUtil_CreateEffectPool(GfxEffectPool** pool);
  GfxEffectPool() = default;
  ~GfxEffectPool() = default;
  uint32_t references_ = 1;
  std::map<std::string, std::pair<GfxParameterDesc, std::shared_ptr<gfxutil::EffectValue>>> shared_;
};

// Handles carry their effect: a handle of one effect given to another is refused (kGfxFail, or 0 / null
// from the readers) and logged.
class GfxEffect {
 public:
  uint32_t AddRef() { return ++references_; }
  uint32_t Release();

  GfxHandle GetParameterByName(GfxHandle parent, const char* name) const;
  // The handle of the index-th top-level parameter (parent 0); 0 beyond the last.
  GfxHandle GetParameter(GfxHandle parent, uint32_t index) const;
  GfxHandle GetTechniqueByName(const char* name) const;
  int32_t SetBool(GfxHandle handle, uint32_t value);
  int32_t SetInt(GfxHandle handle, int32_t value);
  int32_t SetFloat(GfxHandle handle, float value);
  int32_t SetFloatArray(GfxHandle handle, const float* values, uint32_t count);
  int32_t SetVector(GfxHandle handle, const float* vector4);
  int32_t SetMatrix(GfxHandle handle, const float* matrix4x4);
  int32_t SetMatrixArray(GfxHandle handle, const float* matrices, uint32_t count);
  int32_t SetTexture(GfxHandle handle, GfxTexture* texture);
  int32_t SetTechnique(GfxHandle technique);
  // Flags: bit 0 set = do not save render states, bit 1 = shaders, bit 2 = sampler states; what is saved is
  // restored by End.
  int32_t Begin(uint32_t* passes, uint32_t flags);
  int32_t BeginPass(uint32_t pass);
  int32_t CommitChanges();
  int32_t EndPass();
  int32_t End();

  // Reading back, for tests and tools.
  bool GetParameterDesc(GfxHandle handle, GfxParameterDesc* desc) const;
  int32_t GetFloatArray(GfxHandle handle, float* values, uint32_t count) const;
  int32_t GetInt(GfxHandle handle, int32_t* value) const;
  GfxTexture* GetTexture(GfxHandle handle) const;
  GfxHandle GetCurrentTechnique() const { return technique_; }
  uint32_t GetParameterCount() const { return static_cast<uint32_t>(parameters_.size()); }
  uint32_t GetTechniqueCount() const { return static_cast<uint32_t>(techniques_.size()); }
  // Pass count of a technique; 0 for a handle that is not one.
  uint32_t GetPassCount(GfxHandle technique) const;
  GfxDevice* GetDevice() const { return device_; }

 private:
  friend int32_t GfxUtil_CreateEffect(GfxDevice*, const void*, uint32_t, const GfxMacro*, GfxInclude*, uint32_t,
                                      GfxEffectPool*, GfxEffect**, GfxBuffer**, const char*);
  struct Parameter {
    GfxParameterDesc desc;
    std::shared_ptr<gfxutil::EffectValue> value;
  };
  struct Pass {
    std::string name;
    GfxVertexShader* vertex_shader = nullptr;
    GfxPixelShader* pixel_shader = nullptr;
  };
  struct Technique {
    std::string name;
    std::vector<Pass> passes;
  };

  GfxEffect() = default;
  ~GfxEffect();
  GfxHandle Handle(uint32_t local) const;
  // The effect-local number of one of this effect's handles; 0 (logged) for another effect's handle.
  uint32_t Local(GfxHandle handle) const;
  Parameter* Find(GfxHandle handle);
  const Parameter* Find(GfxHandle handle) const;
  const Technique* FindTechnique(GfxHandle handle) const;
  void PushConstants();

  uint32_t references_ = 1;
  uint32_t tag_ = 0;  // carried by every handle of this effect
  GfxDevice* device_ = nullptr;
  GfxEffectPool* pool_ = nullptr;
  // A sampler parameter's texture, bound to its device sampler with every push.
  struct SamplerBinding {
    uint32_t sampler;
    size_t texture_parameter;
  };
  void BindSamplers();

  std::vector<Parameter> parameters_;
  std::vector<Technique> techniques_;
  std::vector<SamplerBinding> samplers_;
  GfxHandle technique_ = 0;
  bool begun_ = false;
  int32_t pass_ = -1;
  uint32_t begin_flags_ = 0;
  std::vector<uint32_t> saved_states_;
  std::vector<std::array<uint32_t, kGfxSsCount>> saved_samplers_;
  GfxVertexShader* saved_vertex_shader_ = nullptr;
  GfxPixelShader* saved_pixel_shader_ = nullptr;
};

int32_t GfxUtil_CreateEffectPool(GfxEffectPool** pool);
// `data` is effect source text or a compiled blob. On failure *effect is null, the reason is logged, and an
// error buffer, when asked for, is set to null (this library gives its errors to the log). While drawing is
// on (gfx_output.h) each pass's shaders are translated here; one that does not translate is logged with the
// effect's `name`, its technique and pass, and that pass draws nothing. A compiled blob carries no shader
// text: its passes draw nothing, which is logged once.
int32_t GfxUtil_CreateEffect(GfxDevice* device, const void* data, uint32_t bytes, const GfxMacro* macros,
                             GfxInclude* include, uint32_t flags, GfxEffectPool* pool, GfxEffect** effect,
                             GfxBuffer** errors, const char* name = nullptr);
// Compiles effect source into the blob form; false (and the reason logged) for source that does not read.
bool GfxUtil_CompileEffect(const void* data, uint32_t bytes, const GfxMacro* macros, GfxInclude* include,
                           std::vector<uint8_t>* blob);
