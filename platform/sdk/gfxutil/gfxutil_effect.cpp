// Effect objects: parameters and techniques found by name, the values set on them, and the begin/pass
// sequence that binds each pass's shader objects and pushes the values to the device.

#include "platform/sdk/gfxutil/gfxutil_effect.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <utility>

#include "platform/quor/log.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "platform/sdk/gfx/gl/shader_compiler.h"
#include "platform/sdk/gfxutil/gfxutil_effect_reader.h"

using gfxutil::EffectValue;

namespace {

// A handle is the effect's tag over the effect-local number (parameters from 1, techniques from
// kTechniqueBase + 1), so that a handle given to another effect is told apart and refused.
constexpr uint32_t kLocalBits = 17;
// Selects the low 17 bits of a handle. The highest technique number, 0x10000 + 0xFFFF = 0x1FFFF,
// just fills them, so a local number never runs into the tag.
constexpr GfxHandle kLocalMask = (1u << kLocalBits) - 1;
// Bit 16 tells the two kinds apart: parameters stay below this value and techniques lie above it,
// so neither kind of handle can be taken for the other.
constexpr GfxHandle kTechniqueBase = 0x10000;
constexpr uint32_t kMaxLocal = kTechniqueBase - 1;  // parameters, and techniques, an effect may declare
// The 15 bits above the local number give 32768 values. Zero is never handed out, which leaves
// 32767 usable tags and keeps a live effect's handles from being 0, the "not found" answer.
constexpr uint32_t kTagCount = 1u << (32 - kLocalBits);

// Tags of the live effects; a tag is reused only once its effect is gone.
class EffectTags {
 public:
  // Returns an unused tag, or 0 when all are taken. The step maps next_ onto 1 to 32767 and wraps
  // from 32767 back to 1, so the loop tries each tag once, starting after the one given last. A
  // returned tag therefore comes round again late, and old handles of a dead effect stay refused
  // for as long as possible.
  uint32_t Take() {
    std::lock_guard lock(mutex_);
    for (uint32_t tried = 1; tried < kTagCount; ++tried) {
      next_ = next_ % (kTagCount - 1) + 1;
      if (live_.insert(next_).second) return next_;
    }
    return 0;
  }
  void Give(uint32_t tag) {
    std::lock_guard lock(mutex_);
    live_.erase(tag);
  }

 private:
  std::mutex mutex_;
  std::set<uint32_t> live_;
  uint32_t next_ = 0;
};

// One table for all effects in the process, built on first use. Tags are only told apart if every
// effect draws from the same table.
EffectTags& Tags() {
  static EffectTags tags;
  return tags;
}

bool Numeric(GfxParameterClass c) {
  return c == GfxParameterClass::kFloat || c == GfxParameterClass::kInt || c == GfxParameterClass::kBool;
}

// Number of scalars the parameter stores: a 4x4 matrix array of 2 elements needs 4 * 4 * 2 = 32.
// Textures and other non-numeric classes store none, so their arrays stay empty.
uint32_t ValueCount(const GfxParameterDesc& d) {
  return Numeric(d.parameter_class) ? d.rows * d.columns * d.elements : 0;
}

std::shared_ptr<EffectValue> NewValue(const GfxParameterDesc& d) {
  auto v = std::make_shared<EffectValue>();
  const uint32_t n = ValueCount(d);
  // Both arrays must keep the same length, because Store checks its index against floats alone
  // before it writes to both.
  v->floats.assign(n, 0.0f);
  v->ints.assign(n, 0);
  return v;
}

// Translates a pass's shader function for the drawing back end; a failure is logged and leaves the pass
// without code, so it draws nothing.
std::shared_ptr<const gfx::gl::CompiledShader> CompilePassShader(const std::string& text, const std::string& entry,
                                                                 gfx::gl::ShaderStage stage, const std::string& effect,
                                                                 const std::string& technique,
                                                                 const std::string& pass) {
  std::string error;
  auto compiled = gfx::gl::CompileShader(text, entry, stage, &error);
  if (!compiled)
    quor::log::Write("gfx", quor::log::kError, "effect {}: technique \"{}\", pass \"{}\": {} shader {} does not compile: {}",
                     effect, technique, pass, stage == gfx::gl::ShaderStage::kVertex ? "vertex" : "pixel", entry,
                     error);
  else if (stage == gfx::gl::ShaderStage::kVertex && !compiled->takes_clip_planes)
    quor::log::Write("gfx", quor::log::kWarning,
                     "effect {}: technique \"{}\", pass \"{}\": vertex shader {} writes clip distances of its own: "
                     "the device's clip planes do not clip its draws",
                     effect, technique, pass, entry);
  return compiled;
}

// Compares only what decides the size and meaning of the stored values. Two declarations that
// agree here can use one EffectValue.
bool SameShape(const GfxParameterDesc& a, const GfxParameterDesc& b) {
  return a.parameter_class == b.parameter_class && a.rows == b.rows && a.columns == b.columns &&
         a.elements == b.elements;
}

// Writes floats into a numeric value; ints and bools keep their integer form alongside.
void Store(EffectValue* v, const GfxParameterDesc& d, uint32_t index, float f) {
  if (index >= v->floats.size()) return;
  // Any non-zero input counts as true, so 0.25 becomes 1 in a bool. This has to come before the
  // integer conversion below, which would cut 0.25 down to 0.
  if (d.parameter_class == GfxParameterClass::kBool) f = f != 0.0f ? 1.0f : 0.0f;
  v->floats[index] = f;
  // The conversion drops the fraction: 2.7 is kept as 2.7 in floats and as 2 in ints.
  v->ints[index] = static_cast<int32_t>(f);
}

}  // namespace

// ---- Pool ---------------------------------------------------------------------------------------------

uint32_t GfxEffectPool::Release() {
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

// Returns the one value that all effects of the pool use under this name, creating it on first
// request. The first declaration fixes the shape; a later one of another shape gets null.
// `created` tells the caller whether it has to fill in the initial values.
std::shared_ptr<EffectValue> GfxEffectPool::Share(const GfxParameterDesc& desc, bool* created) {
  auto it = shared_.find(desc.name);
  *created = it == shared_.end();
  if (*created) {
    auto value = NewValue(desc);
    shared_.emplace(desc.name, std::make_pair(desc, value));
    return value;
  }
  return SameShape(it->second.first, desc) ? it->second.second : nullptr;
}

int32_t GfxUtil_CreateEffectPool(GfxEffectPool** pool) {
  if (!pool) return kGfxFail;
  *pool = new (std::nothrow) GfxEffectPool;
  return *pool ? kGfxOk : kGfxOutOfMemory;
}

// ---- Creation -----------------------------------------------------------------------------------------

int32_t GfxUtil_CreateEffect(GfxDevice* device, const void* data, uint32_t bytes, const GfxMacro* macros,
                             GfxInclude* include, uint32_t, GfxEffectPool* pool, GfxEffect** effect,
                             GfxBuffer** errors, const char* name) {
  // Outputs are cleared before anything can fail, so a refused call leaves null in them. The
  // reason for a refusal goes to the log.
  if (errors) *errors = nullptr;
  if (!effect) return kGfxFail;
  *effect = nullptr;
  if (!data || bytes == 0) return kGfxFail;
  gfxutil::EffectDeclarations decl;
  std::string error;
  // Data is either a compiled blob or source text. Both readers fill the same declarations, so the
  // rest of the function treats them alike until shaders are translated; macros and the include
  // handler matter for source only.
  const bool ok = gfxutil::IsEffectBlob(data, bytes)
                      ? gfxutil::ReadEffectBlob(data, bytes, &decl, &error)
                      : gfxutil::ReadEffectSource(std::string_view(static_cast<const char*>(data), bytes), macros,
                                                  include, &decl, &error);
  if (!ok) {
    quor::log::Write("gfx", quor::log::kError, "effect refused: {}", error);
    return kGfxFail;
  }
  // More parameters than this would reach the technique numbers, and more techniques would
  // overflow the 17 local bits. Checking here lets Handle combine its parts without a range test.
  if (decl.parameters.size() > kMaxLocal || decl.techniques.size() > kMaxLocal) {
    quor::log::Write("gfx", quor::log::kError, "effect refused: more than {} parameters or techniques", kMaxLocal);
    return kGfxFail;
  }
  auto* e = new (std::nothrow) GfxEffect;
  if (!e) return kGfxOutOfMemory;
  // The tag must be in place before the sampler lookup and the choice of the first technique
  // below, since both go through handles built from it.
  e->tag_ = Tags().Take();
  if (e->tag_ == 0) {
    quor::log::Write("gfx", quor::log::kError, "effect refused: too many effects alive");
    e->Release();
    return kGfxOutOfMemory;
  }
  e->device_ = device;
  // The pool reference is taken before any parameter is shared, so that every later failure can
  // simply release the effect and let its destructor give the pool and the tag back.
  if (pool) {
    e->pool_ = pool;
    pool->AddRef();
  }
  for (gfxutil::ParameterDecl& p : decl.parameters) {
    GfxEffect::Parameter param;
    param.desc = p.desc;
    // Stays true for a private value, which always gets its own initialiser. Share sets it to
    // false when the pool already holds the value, so that creating a second effect does not reset
    // what has been set through the first.
    bool fresh = true;
    // A parameter marked shared gets a private value when the effect is created without a pool.
    if (p.desc.shared && pool) {
      param.value = pool->Share(p.desc, &fresh);
      if (!param.value) {
        quor::log::Write("gfx", quor::log::kError, "effect refused: shared parameter '{}' has another shape in the pool",
                         p.desc.name);
        e->Release();
        return kGfxFail;
      }
    } else {
      param.value = NewValue(p.desc);
    }
    // A shared value takes the initialiser of the first effect that declares it.
    if (fresh)
      for (uint32_t i = 0; i < p.initial.size(); ++i) Store(param.value.get(), p.desc, i, p.initial[i]);
    e->parameters_.push_back(std::move(param));
  }
  // A second loop, because a sampler may name a texture declared after it; the lookup needs the
  // complete parameter list. Entries without a register or a texture name bind nothing.
  for (const gfxutil::ParameterDecl& p : decl.parameters) {
    if (p.sampler_register < 0 || p.sampler_texture.empty()) continue;
    // Handles carry the effect's tag: the parameter's place is its local number.
    const uint32_t texture = e->Local(e->GetParameterByName(0, p.sampler_texture.c_str()));
    // A sampler of a texture the effect does not declare samples nothing.
    if (texture >= 1 && texture <= e->parameters_.size() &&
        e->parameters_[texture - 1].desc.parameter_class == GfxParameterClass::kTexture)
      e->samplers_.push_back({static_cast<uint32_t>(p.sampler_register), texture - 1});
  }
  // Shaders are translated for drawing devices only; a compiled effect holds console code, which cannot be.
  const bool drawing = gfx::output::Drawing();
  // Source text is what the translator needs, and its absence is taken as the sign of a compiled
  // effect.
  const bool from_blob = decl.shader_text.empty();
  const std::string effect_name = name && *name ? std::string("\"") + name + "\"" : std::string("(unnamed)");
  if (drawing && from_blob)
    quor::log::Write("gfx", quor::log::kWarning,
                     "effect {} holds compiled shader code, which cannot be translated here: it draws nothing",
                     effect_name);
  // From here on nothing returns early. The passes own the shader objects made below but are not
  // released by themselves; only the effect's destructor does that, once they are in its list.
  for (gfxutil::TechniqueDecl& t : decl.techniques) {
    GfxEffect::Technique tech;
    tech.name = t.name;
    for (gfxutil::PassDecl& p : t.passes) {
      GfxEffect::Pass pass;
      pass.name = p.name;
      // Shader objects are created even when nothing is drawn, so passes bind the same way on
      // every kind of device. Only the translated code is left out.
      if (!p.vertex_shader.empty()) pass.vertex_shader = Gfx_CreateVertexShader(p.vertex_shader);
      if (!p.pixel_shader.empty()) pass.pixel_shader = Gfx_CreatePixelShader(p.pixel_shader);
      if (drawing && !from_blob) {
        if (pass.vertex_shader)
          pass.vertex_shader->code = CompilePassShader(decl.shader_text, p.vertex_shader, gfx::gl::ShaderStage::kVertex,
                                                       effect_name, t.name, p.name);
        if (pass.pixel_shader)
          pass.pixel_shader->code = CompilePassShader(decl.shader_text, p.pixel_shader, gfx::gl::ShaderStage::kPixel,
                                                      effect_name, t.name, p.name);
      }
      tech.passes.push_back(std::move(pass));
    }
    e->techniques_.push_back(std::move(tech));
  }
  // Like the real library, the first technique is current until one is chosen.
  if (!e->techniques_.empty()) e->technique_ = e->Handle(kTechniqueBase + 1);
  *effect = e;
  return kGfxOk;
}

// Turns effect source into the blob form that GfxUtil_CreateEffect also accepts. It needs no
// device and translates no shaders; `blob` is written only when the source was read without error.
bool GfxUtil_CompileEffect(const void* data, uint32_t bytes, const GfxMacro* macros, GfxInclude* include,
                           std::vector<uint8_t>* blob) {
  if (!data || !blob) return false;
  gfxutil::EffectDeclarations decl;
  std::string error;
  if (!gfxutil::ReadEffectSource(std::string_view(static_cast<const char*>(data), bytes), macros, include, &decl,
                                 &error)) {
    quor::log::Write("gfx", quor::log::kError, "effect not compiled: {}", error);
    return false;
  }
  *blob = gfxutil::WriteEffectBlob(decl);
  return true;
}

// ---- The effect ---------------------------------------------------------------------------------------

GfxEffect::~GfxEffect() {
  // Releases the shader objects created for each pass. Values shared through a pool live on for as
  // long as the pool or another effect holds them.
  for (Technique& t : techniques_)
    for (Pass& p : t.passes) {
      if (p.vertex_shader) Gfx_Resource_Release(p.vertex_shader);
      if (p.pixel_shader) Gfx_Resource_Release(p.pixel_shader);
    }
  parameters_.clear();
  if (pool_) pool_->Release();
  // Zero means that creation failed before a tag was obtained, so there is nothing to return.
  if (tag_ != 0) Tags().Give(tag_);
}

uint32_t GfxEffect::Release() {
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

// Builds the public handle: for tag 3 and the second parameter, 3 << 17 | 2 = 393218. Shifting
// right by 17 gives back 3, and the mask gives back 2.
GfxHandle GfxEffect::Handle(uint32_t local) const { return tag_ << kLocalBits | local; }

// The reverse of Handle. Zero serves as the refusal because no parameter or technique has local
// number 0, so the finders below reject it without a test of their own.
uint32_t GfxEffect::Local(GfxHandle handle) const {
  if (handle == 0) return 0;  // "not found" from a lookup: refused without a word
  if (handle >> kLocalBits != tag_) {
    quor::log::Write("gfx", quor::log::kError, "effect handle {} belongs to another effect; refused", handle);
    return 0;
  }
  return handle & kLocalMask;
}

// Shares the lookup with the const overload. Casting const away is sound because this overload
// runs only on a non-const effect.
GfxEffect::Parameter* GfxEffect::Find(GfxHandle handle) {
  return const_cast<Parameter*>(std::as_const(*this).Find(handle));
}
const GfxEffect::Parameter* GfxEffect::Find(GfxHandle handle) const {
  const uint32_t local = Local(handle);
  // Local numbers start at 1 and places in the list at 0. A technique handle fails here too, since
  // its number is above the largest possible parameter count.
  return local >= 1 && local <= parameters_.size() ? &parameters_[local - 1] : nullptr;
}
const GfxEffect::Technique* GfxEffect::FindTechnique(GfxHandle handle) const {
  const uint32_t local = Local(handle);
  // Local number 0x10002 is the second technique, at place 1. The base itself, 0x10000, names
  // none, hence the strict comparison.
  return local > kTechniqueBase && local - kTechniqueBase <= techniques_.size()
             ? &techniques_[local - kTechniqueBase - 1]
             : nullptr;
}

// Searches in order of declaration, so the first of several equal names wins. Each call compares
// strings; callers that set a value often can keep the handle, which stays valid for the life of
// the effect.
GfxHandle GfxEffect::GetParameterByName(GfxHandle parent, const char* name) const {
  if (parent != 0 || !name) return 0;  // members of structures are not looked into
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].desc.name == name) return Handle(static_cast<uint32_t>(i + 1));
  return 0;
}

GfxHandle GfxEffect::GetParameter(GfxHandle parent, uint32_t index) const {
  return parent == 0 && index < parameters_.size() ? Handle(index + 1) : 0;
}

GfxHandle GfxEffect::GetTechniqueByName(const char* name) const {
  if (!name) return 0;
  for (size_t i = 0; i < techniques_.size(); ++i)
    if (techniques_[i].name == name) return Handle(kTechniqueBase + static_cast<uint32_t>(i + 1));
  return 0;
}

int32_t GfxEffect::SetBool(GfxHandle handle, uint32_t value) {
  return SetFloat(handle, value ? 1.0f : 0.0f);
}

int32_t GfxEffect::SetInt(GfxHandle handle, int32_t value) {
  Parameter* p = Find(handle);
  if (!p || !Numeric(p->desc.parameter_class)) return kGfxFail;
  // An integer parameter is written directly instead of through Store, because a float holds whole
  // numbers exactly only up to 2^24: 16777217 would come back as 16777216. The float copy is
  // rounded in that way, while ints keeps the exact value.
  if (p->desc.parameter_class == GfxParameterClass::kInt) {
    p->value->ints[0] = value;
    p->value->floats[0] = static_cast<float>(value);
    return kGfxOk;
  }
  return SetFloat(handle, static_cast<float>(value));
}

int32_t GfxEffect::SetFloat(GfxHandle handle, float value) { return SetFloatArray(handle, &value, 1); }

// The common path of the scalar, vector and bool setters. Surplus input is ignored, and a short
// input leaves the remaining values as they were. Only the stored value changes here; the device
// sees it at the next BeginPass or CommitChanges. A value shared through a pool changes for every
// effect that uses it.
int32_t GfxEffect::SetFloatArray(GfxHandle handle, const float* values, uint32_t count) {
  Parameter* p = Find(handle);
  if (!p || !Numeric(p->desc.parameter_class) || (count && !values)) return kGfxFail;
  const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(p->value->floats.size()));
  for (uint32_t i = 0; i < n; ++i) Store(p->value.get(), p->desc, i, values[i]);
  return kGfxOk;
}

int32_t GfxEffect::SetVector(GfxHandle handle, const float* vector4) {
  if (!vector4) return kGfxFail;
  // A parameter with three components takes the first three floats; SetFloatArray drops the
  // fourth. The caller must still supply four readable floats for larger parameters.
  return SetFloatArray(handle, vector4, 4);
}

int32_t GfxEffect::SetMatrix(GfxHandle handle, const float* matrix4x4) { return SetMatrixArray(handle, matrix4x4, 1); }

int32_t GfxEffect::SetMatrixArray(GfxHandle handle, const float* matrices, uint32_t count) {
  Parameter* p = Find(handle);
  if (!p || !Numeric(p->desc.parameter_class) || !matrices) return kGfxFail;
  const GfxParameterDesc& d = p->desc;
  if (d.rows == 1) {  // a vector or scalar array takes the matrices' floats as they come
    // Widened to 64 bits because the product can wrap: 0x10000000 matrices make 2^32 floats, which
    // would be 0 in 32 bits. SetFloatArray then cuts the count to the parameter's size.
    uint64_t total = static_cast<uint64_t>(count) * 16;
    return SetFloatArray(handle, matrices, static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu)));
  }
  // A smaller matrix takes the top-left of each 4x4.
  const uint32_t n = std::min(count, d.elements);
  // The target is packed while the source keeps a stride of 16 floats per matrix and 4 per row.
  // For a 3x4 array, element 1, row 2, column 3 goes from source index 16 + 8 + 3 = 27 to target
  // index (1 * 3 + 2) * 4 + 3 = 23.
  for (uint32_t e = 0; e < n; ++e)
    for (uint32_t r = 0; r < d.rows; ++r)
      for (uint32_t c = 0; c < d.columns; ++c)
        Store(p->value.get(), d, (e * d.rows + r) * d.columns + c, matrices[e * 16 + r * 4 + c]);
  return kGfxOk;
}

int32_t GfxEffect::SetTexture(GfxHandle handle, GfxTexture* texture) {
  Parameter* p = Find(handle);
  if (!p || p->desc.parameter_class != GfxParameterClass::kTexture) return kGfxFail;
  p->value->SetTexture(texture);
  return kGfxOk;
}

int32_t GfxEffect::SetTechnique(GfxHandle technique) {
  // The technique cannot change between Begin and End, because the pass count given out by Begin
  // and the open pass index both refer to it.
  if (!FindTechnique(technique) || begun_) return kGfxFail;
  technique_ = technique;
  return kGfxOk;
}

// Opens the effect and saves the device state that End will put back. Flag bits 1, 2 and 4 skip
// saving the render states, the shaders and the sampler states in turn. The calls must run Begin,
// then BeginPass and EndPass for each pass, then End; a call out of order fails and changes
// nothing.
int32_t GfxEffect::Begin(uint32_t* passes, uint32_t flags) {
  const Technique* t = FindTechnique(technique_);
  if (!t || begun_) return kGfxFail;
  begun_ = true;
  // End has to test the same flags, otherwise it would restore state that was never saved.
  begin_flags_ = flags;
  // Minus one means that no pass is open; pass 0 is a real pass.
  pass_ = -1;
  if (device_) {
    if (!(flags & 1)) {
      saved_states_.resize(kGfxRsCount);
      for (uint32_t s = 0; s < kGfxRsCount; ++s)
        saved_states_[s] = Gfx_GetRenderState(device_, static_cast<GfxRenderState>(s));
    }
    if (!(flags & 2)) {
      saved_vertex_shader_ = Gfx_GetVertexShader(device_);
      saved_pixel_shader_ = Gfx_GetPixelShader(device_);
      // BeginPass replaces these shaders on the device. The extra references keep them alive until
      // End has set them again.
      if (saved_vertex_shader_) Gfx_Resource_AddRef(saved_vertex_shader_);
      if (saved_pixel_shader_) Gfx_Resource_AddRef(saved_pixel_shader_);
    }
    if (!(flags & 4)) {
      saved_samplers_.resize(kGfxSamplerCount);
      for (uint32_t s = 0; s < kGfxSamplerCount; ++s)
        for (uint32_t k = 0; k < kGfxSsCount; ++k)
          saved_samplers_[s][k] = Gfx_GetSamplerState(device_, s, static_cast<GfxSamplerState>(k));
    }
  }
  if (passes) *passes = static_cast<uint32_t>(t->passes.size());
  return kGfxOk;
}

// Reads each texture at the time of the call, so one set since the last push is picked up. The
// device must not be null; PushConstants checks that first.
void GfxEffect::BindSamplers() {
  for (const SamplerBinding& b : samplers_)
    Gfx_SetTexture(device_, b.sampler, parameters_[b.texture_parameter].value->texture);
}

void GfxEffect::PushConstants() {
  if (!device_) return;
  BindSamplers();
  // Each push builds a new snapshot with its own copies of the numbers, so later setter calls do
  // not alter what was handed to the device for earlier draws.
  auto snapshot = std::make_shared<GfxShaderConstants>();
  const Technique* t = FindTechnique(technique_);
  snapshot->technique = t ? t->name : std::string();
  snapshot->pass = static_cast<uint32_t>(std::max(pass_, 0));
  for (const Parameter& p : parameters_) {
    // Parameters that are neither numeric nor textures have nothing to send.
    if (!Numeric(p.desc.parameter_class) && p.desc.parameter_class != GfxParameterClass::kTexture) continue;
    GfxConstantValue v;
    v.name = p.desc.name;
    v.floats = p.value->floats;
    v.ints = p.value->ints;
    v.texture = p.value->texture;
    snapshot->values.push_back(std::move(v));
  }
  Gfx_SetShaderConstants(device_, std::move(snapshot));
}

int32_t GfxEffect::BeginPass(uint32_t pass) {
  const Technique* t = FindTechnique(technique_);
  // Passes do not nest: the open one must be ended before the next begins.
  if (!begun_ || pass_ >= 0 || !t || pass >= t->passes.size()) return kGfxFail;
  // Set before PushConstants, which records the pass number in the snapshot.
  pass_ = static_cast<int32_t>(pass);
  if (device_) {
    Gfx_SetVertexShader(device_, t->passes[pass].vertex_shader);
    Gfx_SetPixelShader(device_, t->passes[pass].pixel_shader);
  }
  PushConstants();
  return kGfxOk;
}

// Needed when values are set while a pass is open, since the setters do not reach the device. It
// pushes all the parameters again, not just the changed ones.
int32_t GfxEffect::CommitChanges() {
  if (pass_ < 0) return kGfxFail;
  PushConstants();
  return kGfxOk;
}

// Leaves the device as it is. The pass's shaders stay bound until the next BeginPass replaces them
// or End restores the saved ones.
int32_t GfxEffect::EndPass() {
  if (pass_ < 0) return kGfxFail;
  pass_ = -1;
  return kGfxOk;
}

int32_t GfxEffect::End() {
  if (!begun_ || pass_ >= 0) return kGfxFail;
  begun_ = false;
  if (device_) {
    if (!(begin_flags_ & 1))
      for (uint32_t s = 0; s < saved_states_.size(); ++s)
        Gfx_SetRenderState(device_, static_cast<GfxRenderState>(s), saved_states_[s]);
    if (!(begin_flags_ & 2)) {
      Gfx_SetVertexShader(device_, saved_vertex_shader_);
      Gfx_SetPixelShader(device_, saved_pixel_shader_);
      // The references from Begin are dropped only after the shaders are back on the device, and
      // the pointers are cleared so that they cannot be released twice.
      if (saved_vertex_shader_) Gfx_Resource_Release(saved_vertex_shader_);
      if (saved_pixel_shader_) Gfx_Resource_Release(saved_pixel_shader_);
      saved_vertex_shader_ = nullptr;
      saved_pixel_shader_ = nullptr;
    }
    if (!(begin_flags_ & 4))
      for (uint32_t s = 0; s < saved_samplers_.size(); ++s)
        for (uint32_t k = 0; k < kGfxSsCount; ++k)
          Gfx_SetSamplerState(device_, s, static_cast<GfxSamplerState>(k), saved_samplers_[s][k]);
  }
  saved_states_.clear();
  saved_samplers_.clear();
  return kGfxOk;
}

bool GfxEffect::GetParameterDesc(GfxHandle handle, GfxParameterDesc* desc) const {
  const Parameter* p = Find(handle);
  if (!p || !desc) return false;
  *desc = p->desc;
  return true;
}

int32_t GfxEffect::GetFloatArray(GfxHandle handle, float* values, uint32_t count) const {
  const Parameter* p = Find(handle);
  if (!p || !Numeric(p->desc.parameter_class) || (count && !values)) return kGfxFail;
  // Copies no more than the parameter holds and leaves the rest of the caller's array untouched.
  // The number copied is not reported; rows, columns and elements from GetParameterDesc give it.
  const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(p->value->floats.size()));
  std::copy_n(p->value->floats.begin(), n, values);
  return kGfxOk;
}

int32_t GfxEffect::GetInt(GfxHandle handle, int32_t* value) const {
  const Parameter* p = Find(handle);
  // Reads the first integer only. For a float parameter this is the value without its fraction, so
  // 2.7 reads as 2.
  if (!p || !Numeric(p->desc.parameter_class) || !value || p->value->ints.empty()) return kGfxFail;
  *value = p->value->ints[0];
  return kGfxOk;
}

// Null stands both for a texture parameter with nothing set and for a handle that is not a texture
// parameter. No reference is added for the caller.
GfxTexture* GfxEffect::GetTexture(GfxHandle handle) const {
  const Parameter* p = Find(handle);
  return p && p->desc.parameter_class == GfxParameterClass::kTexture ? p->value->texture : nullptr;
}

// Works for any technique of this effect, not just the current one, and needs no Begin. An unknown
// or foreign handle gives 0.
uint32_t GfxEffect::GetPassCount(GfxHandle technique) const {
  const Technique* t = FindTechnique(technique);
  return t ? static_cast<uint32_t>(t->passes.size()) : 0;
}
