#pragma once
// Compiling and linking the GLSL the back end runs, on the current context.

#include <cstdint>
#include <string>

namespace gfx::gl {

// One triangle over the whole viewport, handing on `uv`: 0 to 1 from left to right and from top to bottom,
// as the rows of every texture run top first.
inline constexpr const char* kFullScreenVertexShader = R"(#version 330 core
out vec2 uv;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  uv = vec2((p.x + 1.0) * 0.5, 1.0 - (p.y + 1.0) * 0.5);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// A shader object of `stage` (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER); 0, with the compiler's log, when
// the text does not compile.
uint32_t CompileStage(uint32_t stage, const char* text, std::string* log);
// A program of the two stages; 0, with the linker's log, when they do not link.
uint32_t LinkProgram(uint32_t vs, uint32_t ps, std::string* log);
// Both, the stages deleted once linked; 0 when either step fails (its log in `log`).
uint32_t BuildProgram(const char* vertex_text, const char* pixel_text, std::string* log);
// The state of a pass that copies: depth, stencil, blending, culling and the scissor off, every colour
// channel written.
void UsePlainPass();

}  // namespace gfx::gl
