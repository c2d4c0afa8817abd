/*
 * Turns GLSL text into shader and program objects, handing back 0 and the driver's log on failure.
 * BuildProgram runs both compiles and the link and owns the stages in between; callers of
 * CompileStage or LinkProgram delete their own shaders.
 */
#include "platform/sdk/gfx/gl/gl_program.h"

#include <epoxy/gl.h>

namespace gfx::gl {
namespace {

// A shader's or program's log, as far as the buffer holds it.
template <typename GetLog>
std::string LogOf(GLuint object, GetLog get_log) {
  // Zero-filled with one byte held back, so the text ends in a null even when cut at 2047
  // characters.
  char buffer[2048] = {};
  get_log(object, sizeof buffer - 1, nullptr, buffer);
  return buffer;
}

}  // namespace

uint32_t CompileStage(uint32_t stage, const char* text, std::string* log) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  *log = LogOf(shader, glGetShaderInfoLog);
  glDeleteShader(shader);
  return 0;
}

uint32_t LinkProgram(uint32_t vs, uint32_t ps, std::string* log) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, ps);
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  // Detached whether or not the link worked, so a later glDeleteShader frees the stages at once.
  glDetachShader(program, vs);
  glDetachShader(program, ps);
  if (ok) return program;
  *log = LogOf(program, glGetProgramInfoLog);
  glDeleteProgram(program);
  return 0;
}

uint32_t BuildProgram(const char* vertex_text, const char* pixel_text, std::string* log) {
  // Each step runs only if the one before succeeded, so `log` holds the first failure.
  const uint32_t vs = CompileStage(GL_VERTEX_SHADER, vertex_text, log);
  const uint32_t ps = vs ? CompileStage(GL_FRAGMENT_SHADER, pixel_text, log) : 0;
  const uint32_t program = vs && ps ? LinkProgram(vs, ps, log) : 0;
  if (vs) glDeleteShader(vs);
  if (ps) glDeleteShader(ps);
  return program;
}

void UsePlainPass() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace gfx::gl
