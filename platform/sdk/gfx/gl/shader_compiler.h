#pragma once
// Translation of effect shader functions (the effect text's shading language, older sampler style
// included) into GLSL 3.30 for the drawing back end: the text goes through glslang's front end to
// SPIR-V and through SPIRV-Cross to GLSL, with the stage inputs and outputs renamed after their
// semantics so that the two stages of a pass meet by name. What the back end needs to feed the shader
// (vertex inputs, the uniform block's members, the samplers' device units) comes from the reflection.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx::gl {

enum class ShaderStage : uint8_t { kVertex, kPixel };

enum class UniformType : uint8_t { kFloat, kInt, kUint };

// A member of the shader's uniform block, laid out as std140.
struct UniformMember {
  std::string name;
  UniformType type = UniformType::kFloat;
  uint32_t offset = 0;
  uint32_t columns = 1;      // of the block's matrix type; 1 for scalars and vectors
  uint32_t vector_size = 1;  // components per column
  uint32_t elements = 1;     // 1 for a non-array
  uint32_t array_stride = 0;
  uint32_t matrix_stride = 0;
  bool row_major = false;
  bool read = true;  // by the entry: the block holds every global of the effect, for its layout
};

// A vertex input: the declaration element (usage, index) it reads, at an attribute location.
struct VertexInput {
  uint8_t usage = 0;
  uint8_t usage_index = 0;
  uint32_t location = 0;
};

struct SamplerBinding {
  std::string name;  // in the GLSL
  uint32_t unit = 0; // device sampler (its register; 16 to 19 in vertex shaders)
};

struct CompiledShader {
  ShaderStage stage = ShaderStage::kVertex;
  std::string entry;
  std::string glsl;
  // The block of the shader's globals, empty when it has none.
  std::string block_name;
  uint32_t block_size = 0;
  std::vector<UniformMember> members;
  std::vector<VertexInput> inputs;
  std::vector<SamplerBinding> samplers;
  // A vertex shader clips by the device's planes (kClipPlanesUniform), unless it writes clip distances of
  // its own.
  bool takes_clip_planes = false;
};

// Names the back end gives what it adds to every translated shader.
inline constexpr const char* kPositionTransformUniform = "gfx_position_transform";
inline constexpr const char* kAlphaTestUniform = "gfx_alpha_test";
// Defined (after the version line) in a pixel shader built for draws with the alpha test off: it then has no
// discard, which lets the rasteriser test depth before it shades.
inline constexpr const char* kNoAlphaTestDefine = "GFX_NO_ALPHA_TEST";
// The device's user clip planes (one vec4 each): clip distance i is plane i dotted with the shader's position.
inline constexpr const char* kClipPlanesUniform = "gfx_clip_planes";

// Compiles the function `entry` of `text` for `stage`. Null, with the compiler's message in `error`, when it
// does not compile. Results are kept by text, entry and stage, so a second request compiles nothing.
std::shared_ptr<const CompiledShader> CompileShader(const std::string& text, const std::string& entry,
                                                    ShaderStage stage, std::string* error);

// How many translations ran (requests the cache did not answer) in this process.
uint64_t ShaderCompilations();

}  // namespace gfx::gl
