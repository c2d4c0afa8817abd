/*
 * Answers shader requests from a process-wide cache and translates on a miss. Translate gets
 * SPIR-V from the front end, loads it into SPIRV-Cross, renames and reflects its variables, has
 * the GLSL printed and lets WrapEntry extend that text. The order is fixed: names and decorations
 * have to be set before the GLSL is printed from them, and the added main refers to the names that
 * MapStageVariables gave. A step that fails leaves a message and yields a null shader, and the
 * cache keeps both.
 */
#include "platform/sdk/gfx/gl/shader_compiler.h"

#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gl/shader_front_end.h"

namespace gfx::gl {
namespace {

std::mutex g_mutex;  // the cache's
// A failed translation is an entry too: `compiled` is null and `error` holds the message.
struct CacheEntry {
  std::shared_ptr<const CompiledShader> compiled;
  std::string error;
};
// The whole shader text is part of the key, so any change to it is a new entry. Nothing here
// erases entries, and both text and result stay for the life of the process.
std::map<std::tuple<std::string, std::string, ShaderStage>, CacheEntry> g_cache;
// Atomic so that ShaderCompilations can read it without taking g_mutex, which is held for as long
// as a translation runs.
std::atomic<uint64_t> g_compilations{0};

struct Semantic {
  std::string name;  // upper case, without its index
  uint32_t index = 0;
};

// Splits the trailing digits off and brings spellings together: "texcoord3" gives TEXCOORD and 3,
// "SV_Target1" gives COLOR and 1, and a null text gives an empty name with index 0. Callers
// compare the name exactly, so they rely on the upper case and the removed prefix.
Semantic ParseSemantic(const char* text) {
  Semantic s;
  std::string t = text ? text : "";
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  size_t digits = t.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(t[digits - 1]))) --digits;
  s.name = t.substr(0, digits);
  // Capped at 255 because MapStageVariables stores the index of a vertex input in a uint8_t.
  if (digits < t.size()) s.index = static_cast<uint32_t>(std::min<unsigned long>(std::stoul(t.substr(digits)), 255));
  if (s.name.rfind("SV_", 0) == 0) s.name = s.name.substr(3);
  // Has to follow the removal of the prefix, so that SV_TARGET also ends as COLOR and takes the
  // colour output path.
  if (s.name == "TARGET") s.name = "COLOR";
  return s;
}

// The declaration usage a vertex input semantic reads; -1 for one no declaration element can feed.
int UsageOf(const std::string& name) {
  // The numbers are what ends up in VertexInput::usage, so they have to agree with the usages of
  // the vertex declaration's elements.
  static const std::pair<const char*, int> kUsages[] = {
      {"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3}, {"PSIZE", 4},
      {"TEXCOORD", 5}, {"TANGENT", 6},     {"BINORMAL", 7},     {"COLOR", 10}};
  for (const auto& [n, usage] : kUsages)
    if (name == n) return usage;
  return -1;
}

// Used for vertex outputs and pixel inputs alike, which is what makes them link. The index is
// written even when the semantic had none, so COLOR and COLOR0 both become gfx_v_COLOR0.
std::string VaryingName(const Semantic& s) { return "gfx_v_" + s.name + std::to_string(s.index); }

std::vector<spvc_reflected_resource> Resources(spvc_resources resources, spvc_resource_type type) {
  const spvc_reflected_resource* list = nullptr;
  size_t count = 0;
  spvc_resources_get_resource_list_for_type(resources, type, &list, &count);
  return std::vector<spvc_reflected_resource>(list, list + count);
}

// Renames the stage variables after their semantics and records what the back end feeds.
bool MapStageVariables(spvc_compiler compiler, spvc_resources resources, CompiledShader* out, std::string* error) {
  // Attribute locations are handed out in the order of reflection, not by semantic. The same
  // number goes into the decoration and into `inputs`, so the back end has to bind by the recorded
  // location.
  uint32_t next_input = 0;
  for (const spvc_reflected_resource& r : Resources(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT)) {
    const Semantic s = ParseSemantic(spvc_compiler_get_decoration_string(compiler, r.id, SpvDecorationUserSemantic));
    if (out->stage == ShaderStage::kVertex) {
      const int usage = UsageOf(s.name);
      if (usage < 0) {
        *error = "vertex input semantic \"" + s.name + "\" is not one a declaration feeds";
        return false;
      }
      spvc_compiler_set_name(compiler, r.id, ("gfx_a_" + s.name + std::to_string(s.index)).c_str());
      spvc_compiler_set_decoration(compiler, r.id, SpvDecorationLocation, next_input);
      out->inputs.push_back({static_cast<uint8_t>(usage), static_cast<uint8_t>(s.index), next_input++});
    } else {
      // Pixel inputs get no location here; they meet the vertex outputs by name alone.
      spvc_compiler_set_name(compiler, r.id, VaryingName(s).c_str());
    }
  }
  for (const spvc_reflected_resource& r : Resources(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT)) {
    const Semantic s = ParseSemantic(spvc_compiler_get_decoration_string(compiler, r.id, SpvDecorationUserSemantic));
    if (out->stage == ShaderStage::kVertex) {
      // The position and point size leave through the stage's built-ins, set by the wrapper around the entry.
      if (s.name == "POSITION" && s.index == 0) spvc_compiler_set_name(compiler, r.id, "gfx_position");
      else if (s.name == "PSIZE") spvc_compiler_set_name(compiler, r.id, "gfx_point_size");
      else spvc_compiler_set_name(compiler, r.id, VaryingName(s).c_str());
    } else if (s.name == "COLOR") {
      // The location is the semantic's index, so COLOR1 leaves through fragment output 1 even if
      // the shader has no other colour.
      spvc_compiler_set_name(compiler, r.id, ("gfx_colour" + std::to_string(s.index)).c_str());
      spvc_compiler_set_decoration(compiler, r.id, SpvDecorationLocation, s.index);
    } else if (s.name == "DEPTH") {
      // Translate looks for this name to decide whether the added main copies it to gl_FragDepth.
      spvc_compiler_set_name(compiler, r.id, "gfx_depth");
    } else {
      *error = "pixel output semantic \"" + s.name + "\" is not a colour or depth";
      return false;
    }
  }
  return true;
}

// Fills in the layout of the globals from the first uniform buffer. Without one it returns early,
// and the block name stays empty with a size of 0.
void ReflectBlock(spvc_compiler compiler, spvc_resources resources, CompiledShader* out) {
  const std::vector<spvc_reflected_resource> blocks = Resources(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER);
  if (blocks.empty()) return;
  // Globals gather in one block; each stage names its own so the two never need the same layout.
  const spvc_reflected_resource& block = blocks.front();
  out->block_name = out->stage == ShaderStage::kVertex ? "GfxVertexGlobals" : "GfxPixelGlobals";
  spvc_compiler_set_name(compiler, block.base_type_id, out->block_name.c_str());
  // Vertex globals sit at binding 0 and pixel globals at 1, so that both stages' blocks can be
  // bound at once.
  spvc_compiler_set_decoration(compiler, block.id, SpvDecorationBinding, out->stage == ShaderStage::kVertex ? 0 : 1);
  spvc_type type = spvc_compiler_get_type_handle(compiler, block.base_type_id);
  size_t size = 0;
  spvc_compiler_get_declared_struct_size(compiler, type, &size);
  out->block_size = static_cast<uint32_t>(size);
  const unsigned count = spvc_type_get_num_member_types(type);
  for (unsigned i = 0; i < count; ++i) {
    UniformMember m;
    const char* name = spvc_compiler_get_member_name(compiler, block.base_type_id, i);
    m.name = name ? name : "";
    spvc_type member = spvc_compiler_get_type_handle(compiler, spvc_type_get_member_type(type, i));
    switch (spvc_type_get_basetype(member)) {
      case SPVC_BASETYPE_INT32: m.type = UniformType::kInt; break;
      case SPVC_BASETYPE_UINT32:
      case SPVC_BASETYPE_BOOLEAN: m.type = UniformType::kUint; break;
      default: m.type = UniformType::kFloat; break;
    }
    spvc_compiler_type_struct_member_offset(compiler, type, i, &m.offset);
    m.columns = spvc_type_get_columns(member);
    m.vector_size = spvc_type_get_vector_size(member);
    // Nested arrays are flattened into one count: a [2][3] member has 6 elements. A dimension that
    // is not a literal leaves the count as it is.
    if (spvc_type_get_num_array_dimensions(member) > 0) {
      m.elements = 1;
      for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(member); ++d)
        if (spvc_type_array_dimension_is_literal(member, d)) m.elements *= spvc_type_get_array_dimension(member, d);
      spvc_compiler_type_struct_member_array_stride(compiler, type, i, &m.array_stride);
    }
    // Only matrices have a matrix stride and a row order; scalars and vectors keep 0 and false.
    if (m.columns > 1) {
      spvc_compiler_type_struct_member_matrix_stride(compiler, type, i, &m.matrix_stride);
      m.row_major = spvc_compiler_has_member_decoration(compiler, block.base_type_id, i, SpvDecorationRowMajor);
    }
    out->members.push_back(std::move(m));
  }
  // The block holds every global of the effect; the entry reads only some.
  const spvc_buffer_range* ranges = nullptr;
  // If the query fails, every member keeps its default of being read, so a global the shader may
  // need is not taken for unused. When it succeeds, all are cleared first and only those in an
  // active range are marked again.
  size_t ranges_count = 0;
  if (spvc_compiler_get_active_buffer_ranges(compiler, block.id, &ranges, &ranges_count) == SPVC_SUCCESS) {
    for (UniformMember& m : out->members) m.read = false;
    for (size_t r = 0; r < ranges_count; ++r)
      if (ranges[r].index < out->members.size()) out->members[ranges[r].index].read = true;
  }
}

void ReflectSamplers(spvc_compiler compiler, spvc_resources resources, CompiledShader* out) {
  for (const spvc_reflected_resource& r : Resources(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE)) {
    SamplerBinding b;
    // The binding is the sampler's register. In a vertex shader register 2 becomes unit 18, while
    // a number already at 16 or above is kept. The name counts samplers in list order instead, so
    // a lone pixel sampler in register 5 is gfx_sampler0 with unit 5.
    b.unit = spvc_compiler_get_decoration(compiler, r.id, SpvDecorationBinding);
    // A vertex shader's samplers are the device's vertex samplers whatever register they name.
    if (out->stage == ShaderStage::kVertex && b.unit < 16) b.unit += 16;
    // Each stage names its own: a program's two stages share one namespace of uniforms, and the same name
    // bound to two units does not link.
    b.name = std::string(out->stage == ShaderStage::kVertex ? "gfx_vs_sampler" : "gfx_sampler") +
             std::to_string(out->samplers.size());
    spvc_compiler_set_name(compiler, r.id, b.name.c_str());
    spvc_compiler_set_decoration(compiler, r.id, SpvDecorationBinding, b.unit);
    out->samplers.push_back(std::move(b));
  }
}

// The entry becomes a function the added main calls; main then applies the device's conventions: clip
// space (or screen space when the viewport transform is off) to GL's, and the alpha test.
bool WrapEntry(CompiledShader* out, bool writes_depth, bool writes_point_size, std::string* error) {
  // Relies on the exact way SPIRV-Cross prints the entry. The name main has to be freed, because
  // the main appended below takes its place.
  const std::string from = "void main()";
  const size_t at = out->glsl.find(from);
  if (at == std::string::npos) {
    *error = "translated shader has no entry";
    return false;
  }
  out->glsl.replace(at, from.size(), "void gfx_entry()");
  // Built by appending: g++ 12 sees a false overflow in a long chain of string additions here.
  std::string& glsl = out->glsl;
  if (out->stage == ShaderStage::kVertex) {
    // The device's planes are given in the space of the position the entry writes, before it is turned
    // into GL's; a shader with clip distances of its own keeps them.
    out->takes_clip_planes = glsl.find("gl_ClipDistance") == std::string::npos;
    glsl.append("uniform vec4 ").append(kPositionTransformUniform).append(";\n");
    const std::string planes = std::to_string(kGfxClipPlaneCount);
    if (out->takes_clip_planes) {
      glsl.append("uniform vec4 ").append(kClipPlanesUniform).append("[").append(planes).append("];\n");
      glsl.append("out float gl_ClipDistance[").append(planes).append("];\n");
    }
    // The transform's x and y scale the position, and its z and w shift it in proportion to p.w.
    // Depth goes from the device's 0 to w range to GL's -w to w: with w = 1, a z of 0 becomes -1,
    // 0.5 becomes 0 and 1 stays 1.
    glsl.append("void main()\n{\n    gfx_entry();\n    vec4 p = gfx_position;\n    vec4 t = ");
    glsl.append(kPositionTransformUniform).append(";\n");
    glsl.append("    gl_Position = vec4(p.x * t.x + p.w * t.z, p.y * t.y + p.w * t.w, 2.0 * p.z - p.w, p.w);\n");
    // Written only when the shader has such an output, since gfx_point_size would otherwise be an
    // undeclared name. The same holds for gfx_depth in the pixel branch.
    if (writes_point_size) glsl.append("    gl_PointSize = gfx_point_size;\n");
    if (out->takes_clip_planes) {
      glsl.append("    for (int i = 0; i < ").append(planes).append("; ++i) gl_ClipDistance[i] = dot(");
      glsl.append(kClipPlanesUniform);
      glsl.append("[i], p);\n");
    }
    glsl.append("}\n");
  } else {
    // x: on, y: the compare function, z: the reference (0 to 1).
    glsl.append("uniform vec4 ").append(kAlphaTestUniform).append(";\n");
    // The function numbers are those CompareFunction takes. With function 4 and a reference of
    // 0.5, an alpha of exactly 0.5 fails and the fragment is discarded.
    glsl.append("bool gfx_alpha_passes(float a, vec4 t)\n{\n"
                "    int f = int(t.y);\n"
                "    if (f == 0) return false;\n"
                "    if (f == 1) return a < t.z;\n"
                "    if (f == 2) return a == t.z;\n"
                "    if (f == 3) return a <= t.z;\n"
                "    if (f == 4) return a > t.z;\n"
                "    if (f == 5) return a != t.z;\n"
                "    if (f == 6) return a >= t.z;\n"
                "    return true;\n}\n"
                "void main()\n{\n    gfx_entry();\n");
    if (writes_depth) glsl.append("    gl_FragDepth = gfx_depth;\n");
    glsl.append("#ifndef ").append(kNoAlphaTestDefine).append("\n");
    // The test runs after the entry because it needs the finished colour. gfx_colour0 is sure to
    // exist here, as Translate has already refused pixel shaders without COLOR0.
    glsl.append("    if (").append(kAlphaTestUniform).append(".x > 0.5 && !gfx_alpha_passes(gfx_colour0.a, ");
    glsl.append(kAlphaTestUniform).append(")) discard;\n#endif\n}\n");
  }
  return true;
}

std::shared_ptr<const CompiledShader> Translate(const std::string& text, const std::string& entry, ShaderStage stage,
                                                std::string* error) {
  std::vector<uint32_t> spirv;
  if (!ShaderTextToSpirv(text, entry, stage, &spirv, error)) return nullptr;
  auto out = std::make_shared<CompiledShader>();
  // Set before the mapping and reflection calls, which all branch on the stage stored in `out`.
  out->stage = stage;
  out->entry = entry;
  spvc_context context = nullptr;
  if (spvc_context_create(&context) != SPVC_SUCCESS) {
    *error = "no translation context";
    return nullptr;
  }
  // The context owns the parsed IR, the compiler, the resources and the strings they return. This
  // frees them on every way out, so whatever must outlive the function is copied into std::string
  // first.
  struct Destroy {
    spvc_context c;
    ~Destroy() { spvc_context_destroy(c); }
  } destroy{context};
  spvc_parsed_ir ir = nullptr;
  spvc_compiler compiler = nullptr;
  spvc_resources resources = nullptr;
  // Each call needs the result of the one before, and the || chain stops at the first failure. The
  // compiler takes ownership of `ir`, which is not used again.
  if (spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
          SPVC_SUCCESS ||
      spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) {
    *error = spvc_context_get_last_error_string(context);
    return nullptr;
  }
  if (!MapStageVariables(compiler, resources, out.get(), error)) return nullptr;
  ReflectBlock(compiler, resources, out.get());
  ReflectSamplers(compiler, resources, out.get());
  // These names were set by MapStageVariables, so they are asked for by id; the name stored in the
  // resource list dates from before the renaming.
  bool writes_depth = false, writes_point_size = false, has_position = false;
  for (const spvc_reflected_resource& r : Resources(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT)) {
    const std::string name = spvc_compiler_get_name(compiler, r.id);
    writes_depth |= name == "gfx_depth";
    writes_point_size |= name == "gfx_point_size";
    has_position |= name == "gfx_position";
  }
  // The added main reads gfx_position, which only POSITION with index 0 becomes. A shader with
  // just POSITION1 ends here too.
  if (stage == ShaderStage::kVertex && !has_position) {
    *error = "vertex shader writes no POSITION";
    return nullptr;
  }
  // Starts true for vertex shaders, so that only pixel shaders can fail the check for COLOR0.
  bool has_colour = stage == ShaderStage::kVertex;
  for (const spvc_reflected_resource& r : Resources(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT))
    has_colour |= std::string(spvc_compiler_get_name(compiler, r.id)) == "gfx_colour0";
  if (!has_colour) {
    *error = "pixel shader writes no COLOR0";
    return nullptr;
  }
  spvc_compiler_options options = nullptr;
  spvc_compiler_create_compiler_options(compiler, &options);
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  // The options count only once installed, which has to happen before the compile call below.
  spvc_compiler_install_compiler_options(compiler, options);
  const char* glsl = nullptr;
  if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS) {
    *error = spvc_context_get_last_error_string(context);
    return nullptr;
  }
  // Copies the text, since `glsl` points into memory that goes away with the context.
  out->glsl = glsl;
  if (!WrapEntry(out.get(), writes_depth, writes_point_size, error)) return nullptr;
  return out;
}

}  // namespace

std::shared_ptr<const CompiledShader> CompileShader(const std::string& text, const std::string& entry,
                                                    ShaderStage stage, std::string* error) {
  // Held through the translation as well, so requests run one at a time and two threads asking for
  // the same shader do not both translate it.
  std::lock_guard lock(g_mutex);
  auto key = std::make_tuple(text, entry, stage);
  auto found = g_cache.find(key);
  if (found == g_cache.end()) {
    // Counted before the outcome is known, so failed translations are included.
    ++g_compilations;
    CacheEntry entry_result;
    // A null result is stored with its message, and a later request with the same key gets both
    // back without another try.
    entry_result.compiled = Translate(text, entry, stage, &entry_result.error);
    found = g_cache.emplace(std::move(key), std::move(entry_result)).first;
  }
  // Overwritten on every call, so a success leaves it empty; a caller that does not want the
  // message may pass null. The returned shader is shared with all who ask for the same key, hence
  // const.
  if (error) *error = found->second.error;
  return found->second.compiled;
}

uint64_t ShaderCompilations() { return g_compilations.load(); }

}  // namespace gfx::gl
