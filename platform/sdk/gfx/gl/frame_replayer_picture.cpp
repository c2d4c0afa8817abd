// What a replayed frame shows: its picture kept, read back through the gamma ramp, or drawn into a window's
// framebuffer; and the replayer's GL objects let go.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/quor/log.h"
#include "platform/sdk/gfx/gl/frame_replayer.h"
#include "platform/sdk/gfx/gl/gl_program.h"

namespace gfx::gl {
namespace {

// The picture through the display's ramp (256 x 1, one entry a channel value), shown opaque: a screen shows
// the front buffer's colours whatever alpha the drawing left.
constexpr const char* kShowPixelShader = R"(#version 330 core
uniform sampler2D picture;
uniform sampler2D ramp;
uniform int use_ramp;
in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  vec3 c = texture(picture, uv).rgb;
  if (use_ramp != 0) {
    ivec3 i = clamp(ivec3(c * 255.0 + 0.5), 0, 255);
    c = vec3(texelFetch(ramp, ivec2(i.r, 0), 0).r, texelFetch(ramp, ivec2(i.g, 0), 0).g,
             texelFetch(ramp, ivec2(i.b, 0), 0).b);
  }
  colour = vec4(c, 1.0);
}
)";

// True when the high byte of each entry equals its own index. The low byte is ignored because
// ReadPicture and ShowPicture use only the high one: entry 128 passes as 0x8000 or as 0x80FF, but
// not as 0x8100.
bool IsIdentity(const GfxGammaRamp& ramp) {
  for (int i = 0; i < 256; ++i)
    if (ramp.red[i] >> 8 != i || ramp.green[i] >> 8 != i || ramp.blue[i] >> 8 != i) return false;
  return true;
}

}  // namespace

// Keeps the texture's name and size, not its pixels, so what ReadPicture and ShowPicture give
// later is whatever that texture then holds. The gamma ramp is stored here and applied only there.
// When no texture is found the picture stays empty.
void FrameReplayer::KeepPicture(const RecordedFrame& frame) {
  picture_ = Picture{};
  picture_.gamma = frame.gamma;
  // A front texture wins over the target. If it is named but TextureFor finds nothing, the target
  // is not tried instead.
  if (frame.front.texture) {
    if (const GlTexture* t = TextureFor(frame.front)) {
      picture_.texture = t->name;
      picture_.width = t->width;
      picture_.height = t->height;
    }
  } else if (const GlTexture* t = SurfaceTexture(frame.target)) {
    // Settled before the resolve, the order ReplayStart also keeps before it copies a target: what
    // follows reads the texture as it stands.
    Settle(frame.target.serial);
    ResolveSamples(*t, false, {0, 0, static_cast<int32_t>(t->width), static_cast<int32_t>(t->height)});
    picture_.texture = t->name;
    picture_.width = frame.target.width;  // the surface's own size, should its texture have held a tiled screen
    picture_.height = frame.target.height;
  }
}

// Reads the picture at its own size and applies the ramp on the CPU. Rows come out in the
// texture's order, top first, so nothing is turned over here.
void FrameReplayer::ReadPicture(Image* into) {
  Image& image = *into;
  if (!picture_.texture) {
    image = Image{};
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, read_framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture_.texture, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // Rows must follow one another without padding to fit width * 4 bytes each. An alignment of 8
  // would stretch a 3-pixel row from 12 bytes to 16 and run past the end of the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  image.width = picture_.width;
  image.height = picture_.height;
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);  // the last picture's bytes, read over
  glReadPixels(0, 0, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), GL_RGBA, GL_UNSIGNED_BYTE,
               image.rgba.data());
  // Detached again, since a texture still attached to an unbound framebuffer keeps its storage
  // after its name is deleted.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The display's gamma ramp, as the screen would apply it.
  const GfxGammaRamp& ramp = picture_.gamma;
  if (!IsIdentity(ramp)) {
    // Each colour byte is an index into its channel's ramp: with red[128] at 0x9A00, a red of 128
    // becomes 154. The fourth byte, alpha, keeps the value that was read.
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
      image.rgba[i] = static_cast<uint8_t>(ramp.red[image.rgba[i]] >> 8);
      image.rgba[i + 1] = static_cast<uint8_t>(ramp.green[image.rgba[i + 1]] >> 8);
      image.rgba[i + 2] = static_cast<uint8_t>(ramp.blue[image.rgba[i + 2]] >> 8);
    }
  }
}

// Clears the bars round the picture, then either blits it or draws it through the shader. False
// means nothing was drawn: no picture, an empty window, or a shader that failed. On success
// `framebuffer` is left bound.
bool FrameReplayer::ShowPicture(uint32_t framebuffer, int width, int height) {
  if (!picture_.texture || width <= 0 || height <= 0) return false;
  // Made on first use. A failed build leaves the name 0, so the next call tries again. A nonzero
  // name also means the sampler and the ramp texture exist, which Release counts on.
  if (!show_program_) {
    std::string log;
    show_program_ = BuildProgram(kFullScreenVertexShader, kShowPixelShader, &log);
    if (!show_program_) {
      quor::log::Write("gfx", quor::log::kError, "drawing: the window's picture shader does not build: {}", log);
      return false;
    }
    // glUniform1i writes to the program in use, so this comes first. The picture is read from unit
    // 0 and the ramp from unit 1.
    glUseProgram(show_program_);
    glUniform1i(glGetUniformLocation(show_program_, "picture"), 0);
    glUniform1i(glGetUniformLocation(show_program_, "ramp"), 1);
    show_ramp_uniform_ = glGetUniformLocation(show_program_, "use_ramp");
    // A sampler object overrides the texture's own filter and wrap settings, so the picture can be
    // scaled smoothly without changing how the replay samples that texture.
    glGenSamplers(1, &show_sampler_);
    glSamplerParameteri(show_sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(show_sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(show_sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(show_sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenTextures(1, &ramp_texture_);
  }
  const bool ramped = !IsIdentity(picture_.gamma);
  // Uploaded only when the ramp differs from the last one uploaded. An identity ramp skips this
  // and leaves the old upload in place, ready if the same ramp returns.
  if (ramped && (!ramp_made_ || std::memcmp(&ramp_given_, &picture_.gamma, sizeof ramp_given_) != 0)) {
    uint8_t entries[256 * 4];
    for (int i = 0; i < 256; ++i) {
      entries[i * 4] = static_cast<uint8_t>(picture_.gamma.red[i] >> 8);
      entries[i * 4 + 1] = static_cast<uint8_t>(picture_.gamma.green[i] >> 8);
      entries[i * 4 + 2] = static_cast<uint8_t>(picture_.gamma.blue[i] >> 8);
      entries[i * 4 + 3] = 255;
    }
    glBindTexture(GL_TEXTURE_2D, ramp_texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, entries);
    // With only level 0 present, GL's default mipmapped minifying filter would make the texture
    // incomplete; limiting the levels to 0 makes it complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    ramp_given_ = picture_.gamma;
    ramp_made_ = true;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // Fitted with its shape kept, in the middle of the window.
  const double scale = std::min(static_cast<double>(width) / picture_.width, static_cast<double>(height) / picture_.height);
  // A 1280 x 720 picture in a 1000 x 1000 window has a scale of 0.78125 and is shown at 1000 x
  // 563, with left 0 and bottom 218. The floor of 1 keeps a very thin picture from vanishing.
  const int shown_width = std::max(1, static_cast<int>(picture_.width * scale + 0.5));
  const int shown_height = std::max(1, static_cast<int>(picture_.height * scale + 0.5));
  const int left = (width - shown_width) / 2, bottom = (height - shown_height) / 2;
  PlainPass();
  // Black beside the picture, or above and below it.
  const int right = left + shown_width, top = bottom + shown_height;
  // Each bar is left, bottom, right, top, turned into a size for glScissor. In the example above
  // the side bars are empty and skipped, leaving 218 rows below and 219 above.
  const int bars[4][4] = {{0, 0, left, height}, {right, 0, width, height}, {0, 0, width, bottom}, {0, top, width, height}};
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_SCISSOR_TEST);
  for (const auto& bar : bars) {
    if (bar[2] <= bar[0] || bar[3] <= bar[1]) continue;
    glScissor(bar[0], bar[1], bar[2] - bar[0], bar[3] - bar[1]);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Both the blit and the draw below obey the scissor, so the last bar's rectangle must not stay
  // in force.
  glDisable(GL_SCISSOR_TEST);
  // Into a framebuffer without alpha, as it stands: a copy, turned over, which GL can make without drawing
  // (a window's framebuffer runs the other way up).
  GLint alpha_bits = 0;
  // The default framebuffer names its colour buffer GL_BACK_LEFT, a framebuffer object by
  // attachment. With alpha bits present a blit would carry the picture's own alpha across, where
  // the shader writes 1.
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, framebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK_LEFT,
                                        GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha_bits);
  if (!ramped && alpha_bits == 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture_.texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The destination's y runs from high to low, which turns the picture over: row 0, its top,
    // lands at the upper edge. An unchanged width counts as unscaled and is copied without
    // filtering.
    glBlitFramebuffer(0, 0, static_cast<GLint>(picture_.width), static_cast<GLint>(picture_.height), left,
                      bottom + shown_height, left + shown_width, bottom, GL_COLOR_BUFFER_BIT,
                      shown_width == static_cast<int>(picture_.width) ? GL_NEAREST : GL_LINEAR);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    Tidy();
    // Tidy binds framebuffer 0, so the caller's is bound again after it.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return true;
  }
  // The viewport confines the full-screen triangle to the picture's rectangle, so the bars stay
  // black.
  glViewport(left, bottom, shown_width, shown_height);
  glUseProgram(show_program_);
  glUniform1i(show_ramp_uniform_, ramped ? 1 : 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, ramp_texture_);
  // No sampler object here, so the ramp texture's own settings apply.
  glBindSampler(1, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, picture_.texture);
  glBindSampler(0, show_sampler_);
  glBindVertexArray(vertex_array_);
  // The vertex shader works out its corners from gl_VertexID and reads no attributes, but a core
  // profile still needs a vertex array bound to draw.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  Tidy();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  return true;
}

// Puts back plain GL state after a pass. `bound_framebuffer_` is zeroed along with the real
// binding, so the record does not name a framebuffer that is no longer bound.
void FrameReplayer::Tidy() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  bound_framebuffer_ = 0;
  PlainPass();
  glDepthMask(GL_TRUE);
  for (uint32_t unit = 0; unit < kGfxSamplerCount; ++unit) glBindSampler(unit, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
  glUseProgram(0);
}

// Deletes the GL objects, then resets the members that named them. The context that owns them must
// be current. A second call finds empty maps and zero names and deletes nothing more.
void FrameReplayer::Release() {
  for (auto& [serial, t] : textures_) {
    glDeleteTextures(1, &t->name);
    if (t->renderbuffer) glDeleteRenderbuffers(1, &t->renderbuffer);
  }
  for (auto& [serial, b] : buffers_) glDeleteBuffers(1, &b->name);
  for (auto& [key, p] : programs_)
    if (p->name) glDeleteProgram(p->name);
  for (auto& [code, shader] : shaders_)
    if (shader.second) glDeleteShader(shader.second);
  for (auto& [key, framebuffer] : framebuffers_) glDeleteFramebuffers(1, &framebuffer.first);
  for (auto& [key, p] : capture_programs_)
    if (p->name) glDeleteProgram(p->name);
  if (capture_buffer_) {
    glDeleteBuffers(1, &capture_buffer_);
    glDeleteQueries(1, &capture_query_);
  }
  // These names count as made together once `started_` is set; the null pixel shader and the copy
  // program may still be missing and are checked one by one.
  if (started_) {
    glDeleteVertexArrays(1, &vertex_array_);
    const GLuint buffers[] = {user_buffer_, quad_indices_, uniform_buffers_[0], uniform_buffers_[1]};
    glDeleteBuffers(4, buffers);
    glDeleteSamplers(kGfxSamplerCount, samplers_);
    const GLuint framebuffers[] = {read_framebuffer_, copy_framebuffer_};
    glDeleteFramebuffers(2, framebuffers);
    glDeleteTextures(1, &white_texture_);
    if (null_pixel_shader_) glDeleteShader(null_pixel_shader_);
    if (copy_program_) glDeleteProgram(copy_program_);
  }
  if (kept_.texture) glDeleteTextures(1, &kept_.texture);
  kept_ = KeptStart{};
  // The program's name answers for the sampler and the ramp texture too, as ShowPicture makes all
  // three together.
  if (show_program_) {
    glDeleteProgram(show_program_);
    glDeleteSamplers(1, &show_sampler_);
    glDeleteTextures(1, &ramp_texture_);
  }
  textures_.clear();
  buffers_.clear();
  programs_.clear();
  shaders_.clear();
  framebuffers_.clear();
  capture_programs_.clear();
  copies_.clear();
  capture_buffer_ = capture_query_ = 0;
  stencil_.clear();
  pending_.clear();
  bound_key_ = {};
  bound_framebuffer_ = vertex_array_ = user_buffer_ = quad_indices_ = quad_index_count_ = clip_distances_ = 0;
  uniform_buffers_[0] = uniform_buffers_[1] = 0;
  std::fill(std::begin(samplers_), std::end(samplers_), 0u);
  white_texture_ = read_framebuffer_ = copy_framebuffer_ = null_pixel_shader_ = copy_program_ = 0;
  // GL ignores a uniform set at location -1, whereas 0 could be a real location.
  copy_offset_uniform_ = copy_depth_uniform_ = show_ramp_uniform_ = -1;
  show_program_ = show_sampler_ = ramp_texture_ = 0;
  ramp_made_ = false;
  // The picture may name a texture deleted above; emptied, it makes ReadPicture give an empty
  // image and ShowPicture return false.
  picture_ = Picture{};
  last_.reset();
  last_alike_ = false;
  started_ = false;
}

}  // namespace gfx::gl
