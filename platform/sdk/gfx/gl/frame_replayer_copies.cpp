// Copies a frame need not make as it asks: draws that only copy texels, texel for pixel, carried out as
// framebuffer blits (the rasteriser then moves rows of texels instead of shading every pixel: a full-screen
// copy of the scene costs a software rasteriser as much as a layer of the scene itself), and resolves whose
// surface is cleared after them, which hand the surface's storage to the texture.

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/quor/log.h"
#include "platform/sdk/gfx/gl/frame_replayer.h"
#include "platform/sdk/gfx/gl/gl_program.h"
#include "platform/sdk/gfx/gl/gl_states.h"
#include "platform/sdk/gfx/gl/rectangle_list.h"
#include "platform/sdk/gfx/gl/shader_compiler.h"
#include "platform/sdk/gfx/gl/texture_formats.h"

namespace gfx::gl {
namespace {

// Copies are found again among this many of the last draws looked at.
constexpr size_t kCopiesKept = 8;
// A rectangle takes a few vertices; a draw of more is drawn.
constexpr uint32_t kMostCopyVertices = 64;

// The draw's state leaves the texels it writes as the pixel stage gives them: one target of a sample a pixel
// (a multisampled one is drawn into its samples, which a blit from a texture cannot reach), every colour
// channel written, no blending, alpha, depth or stencil test, nothing clipped by the game's planes, and
// triangles the vertex stage can be run over alone (a draw of indices is drawn).
bool LeavesTexelsAsGiven(const Command& c) {
  const auto& s = c.states;
  if (c.kind != Command::Kind::kDraw || !c.targets[0] || c.targets[0].samples != 1 || c.call.indexed) return false;
  if (std::any_of(c.targets.begin() + 1, c.targets.end(), [](const SurfaceShape& t) { return bool(t); })) return false;
  const bool depth = c.depth_stencil && KindOf(c.depth_stencil.format) == TexelKind::kDepthStencil;
  if (depth && (s[kGfxRsZEnable] || s[kGfxRsStencilEnable])) return false;
  if (s[kGfxRsAlphaBlendEnable] || s[kGfxRsAlphaTestEnable] || (s[kGfxRsColorWriteEnable] & 0xF) != 0xF ||
      s[kGfxRsClipPlaneEnable])
    return false;
  switch (c.call.primitive) {
    case kGfxTriangleList:
    case kGfxTriangleStrip:
    case kGfxTriangleFan:
    case kGfxQuadList: return true;
    case kGfxRectList: return !c.user_vertices.empty();
    default: return false;
  }
}

// Sampled at its texel centres the texture gives each texel unchanged: a single level (or the base level
// only), the same filter whichever of the two GL takes at one texel a pixel, and a blend of neighbours by a
// weight of nothing only for texels of eight bits (float texels would take the rounding of the weights).
bool ExactAtCentres(const TextureShape& t, const std::array<uint32_t, kGfxSsCount>& sampler) {
  const SamplerSetup setup = SamplerSetupOf(sampler);
  const bool mipmapped = setup.min_filter != GL_NEAREST && setup.min_filter != GL_LINEAR;
  if (mipmapped && t.levels > 1) return false;
  const bool min_linear = setup.min_filter == GL_LINEAR || setup.min_filter == GL_LINEAR_MIPMAP_NEAREST ||
                          setup.min_filter == GL_LINEAR_MIPMAP_LINEAR;
  const bool mag_linear = setup.mag_filter == GL_LINEAR;
  if (min_linear != mag_linear) return false;
  const TexelKind kind = KindOf(t.format);
  return !mag_linear || kind == TexelKind::kBgra8 || kind == TexelKind::kLuminance8;
}

// The texel is multiplied by nothing, or by a value of exactly one.
bool ScaleIsOne(const Command& c, const std::string& scale) {
  if (scale.empty()) return true;
  const GfxConstantValue* v = c.constants.values ? c.constants.values->Find(scale) : nullptr;
  return v && !v->floats.empty() && v->floats[0] == 1.0f;
}

}  // namespace

bool FrameReplayer::ReplayAsBlit(const Command& c) {
  if (!LeavesTexelsAsGiven(c) || !c.pixel_shader.code || !ProgramFor(c.vertex_shader, c.pixel_shader, false)) return false;
  // What the draw copies depends on its shapes, not on the bytes its textures hold.
  Command key = c;
  LetBytesGo(&key);
  for (TextureUse& t : key.textures) t.version = 0;
  auto found = std::find_if(copies_.begin(), copies_.end(), [&](const CopyFound& f) { return f.draw == key; });
  if (found == copies_.end()) {
    CopyFound made{std::move(key), std::nullopt};
    const std::optional<TexelCopy> copy = TexelCopyOf(*c.pixel_shader.code);
    uint32_t width = 0, height = 0;
    if (copy && copy->unit < kGfxFirstVertexSampler && ScaleIsOne(c, copy->scale)) {
      const TextureUse& t = c.textures[copy->unit];
      const TexelKind kind = KindOf(t.texture.format);
      if (t.texture && t.texture.levels > 0 && kind == KindOf(c.targets[0].format) && !IsBlockCompressed(kind) &&
          kind != TexelKind::kDepthStencil && ExactAtCentres(t.texture, c.samplers[copy->unit]) &&
          BindTargets(c, &width, &height)) {
        if (std::optional<BlitRects> rects = CopyRegionOf(c, *copy, width, height)) made.blit.emplace(copy->unit, *rects);
      }
    }
    if (copies_.size() == kCopiesKept) copies_.pop_back();
    found = copies_.insert(copies_.begin(), std::move(made));
  }
  if (!found->blit) return false;
  const auto [unit, rects] = *found->blit;
  const GlTexture* from = TextureFor(c.textures[unit]);
  const GlTexture* to = SurfaceTexture(c.targets[0], c.tiled_width, c.tiled_height);
  if (!from || !to || from == to) return false;
  // A copy over all of the target leaves nothing of a clear waiting on it to be seen.
  const std::array<int32_t, 4> all{0, 0, static_cast<int32_t>(to->width), static_cast<int32_t>(to->height)};
  if (rects.destination == all) {
    ForgetColourClear(c.targets[0].serial);
  } else {
    Settle(c.targets[0].serial);
  }
  Blit(from->name, to->name, rects);
  counts_->copies_blitted.fetch_add(1, std::memory_order_relaxed);
  return true;
}

std::optional<BlitRects> FrameReplayer::CopyRegionOf(const Command& c, const TexelCopy& copy, uint32_t width,
                                                     uint32_t height) {
  const GlProgram* program = CaptureProgramFor(c.vertex_shader, copy.coordinate);
  if (!program) return std::nullopt;
  StreamSources sources;
  uint32_t first = 0, count = 0;
  SourcesFor(c, &sources, &first, &count);
  if (count == 0 || count > kMostCopyVertices) return std::nullopt;
  glUseProgram(program->name);
  const bool viewport = c.states[kGfxRsViewportEnable] != 0;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (viewport) {
    glUniform4f(program->position_transform, 1.0f, -1.0f, 0.0f, 0.0f);
  } else {
    glUniform4f(program->position_transform, 2.0f / w, 2.0f / h, -1.0f + 1.0f / w, -1.0f + 1.0f / h);
  }
  BindVertices(c, *program, sources);
  FillUniforms(c, *program);
  BindTextures(c, *program);
  // The vertex stage's outputs, each vertex once, nothing rasterised.
  std::vector<CopyVertex> vertices(count);
  const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(CopyVertex));
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, capture_buffer_);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
  glEnable(GL_RASTERIZER_DISCARD);
  glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, capture_query_);
  glBeginTransformFeedback(GL_POINTS);
  glDrawArrays(GL_POINTS, static_cast<GLint>(first), static_cast<GLsizei>(count));
  glEndTransformFeedback();
  glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
  glDisable(GL_RASTERIZER_DISCARD);
  GLuint written = 0;
  glGetQueryObjectuiv(capture_query_, GL_QUERY_RESULT, &written);
  glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, bytes, vertices.data());
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  if (written != count) return std::nullopt;
  CopyGeometry g;
  g.mode = c.call.primitive == kGfxRectList   ? GL_TRIANGLES
           : c.call.primitive == kGfxQuadList ? CopyGeometry::kQuads
                                              : PrimitiveMode(c.call.primitive);
  g.cull = CullFace(c.states[kGfxRsCullMode]);
  g.viewport = viewport ? std::array{static_cast<int32_t>(c.viewport.x), static_cast<int32_t>(c.viewport.y),
                                     static_cast<int32_t>(c.viewport.width), static_cast<int32_t>(c.viewport.height)}
                        : std::array{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  g.target_width = width;
  g.target_height = height;
  g.texture_width = c.textures[copy.unit].texture.width;
  g.texture_height = c.textures[copy.unit].texture.height;
  return CopyRegion(vertices, g);
}

const FrameReplayer::GlProgram* FrameReplayer::CaptureProgramFor(const ShaderUse& vs, const std::string& coordinate) {
  if (!vs.serial || !vs.code) return nullptr;
  std::unique_ptr<GlProgram>& slot = capture_programs_[{vs.serial, coordinate}];
  if (slot) return slot->name ? slot.get() : nullptr;
  slot = std::make_unique<GlProgram>();
  slot->vertex = vs.code;
  const uint32_t stage = ShaderObject(vs.code);
  if (!stage) return nullptr;
  if (!capture_buffer_) {
    glGenBuffers(1, &capture_buffer_);
    glGenQueries(1, &capture_query_);
  }
  const GLuint name = glCreateProgram();
  glAttachShader(name, stage);
  const char* outputs[2] = {"gl_Position", coordinate.c_str()};
  glTransformFeedbackVaryings(name, 2, outputs, GL_INTERLEAVED_ATTRIBS);
  glLinkProgram(name);
  glDetachShader(name, stage);
  GLint linked = 0, size = 0;
  GLenum type = 0;
  glGetProgramiv(name, GL_LINK_STATUS, &linked);
  if (linked) glGetTransformFeedbackVarying(name, 1, 0, nullptr, &size, &type, nullptr);
  // A vertex stage that hands on no such two values leaves the pixel stage nothing to copy by.
  if (!linked || size != 1 || type != GL_FLOAT_VEC2) {
    glDeleteProgram(name);
    return nullptr;
  }
  slot->name = name;
  glUseProgram(name);
  slot->position_transform = glGetUniformLocation(name, kPositionTransformUniform);
  BindStageInputs(slot.get(), 0, *vs.code);
  return slot.get();
}

bool FrameReplayer::ResolveBySwap(const Command& c) {
  // The surface's texels are cleared after the resolve: what its storage holds then matters to nobody.
  if (!(c.flags & kGfxResolveClearColour) || c.source_index >= kGfxRenderTargetCount ||
      c.targets[c.source_index].serial != c.source.serial)
    return false;
  const TexelKind kind = KindOf(c.source.format);
  if (!c.whole_source || c.point.x != 0 || c.point.y != 0 || c.level != 0 || !c.destination ||
      c.destination.levels != 1 || KindOf(c.destination.format) != kind || kind == TexelKind::kDepthStencil ||
      IsBlockCompressed(kind))
    return false;
  GlTexture* source = SurfaceTexture(c.source, c.tiled_width, c.tiled_height);
  GlTexture* dest = TextureFor(TextureUse{c.destination, 0, nullptr});
  // All of the surface's storage is the resolved screen, and it is all of the texture.
  const uint32_t width = std::max(c.source.width, c.tiled_width), height = std::max(c.source.height, c.tiled_height);
  if (!source || !dest || source == dest || source->width != width || source->height != height ||
      dest->width != width || dest->height != height)
    return false;
  // A multisampled surface's samples are averaged into its texture first; that texture is what moves.
  if (source->renderbuffer != 0)
    ResolveSamples(*source, false, {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});
  std::swap(source->name, dest->name);
  DropFramebuffersOf(c.source.serial);
  DropFramebuffersOf(c.destination.serial);
  bound_framebuffer_ = 0;
  dest->version = 0;
  return true;
}

}  // namespace gfx::gl
