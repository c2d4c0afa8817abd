// The device's state of a draw turned into GL's: depth, stencil, culling, blending and colour writes and
// the user clip planes; and the state of the back end's own passes.

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/sdk/gfx/gl/frame_replayer.h"
#include "platform/sdk/gfx/gl/gl_program.h"
#include "platform/sdk/gfx/gl/gl_states.h"
#include "platform/sdk/gfx/gl/shader_compiler.h"

namespace gfx::gl {

void FrameReplayer::ApplyStates(const Command& c, bool has_depth) {
  const auto& s = c.states;
  if (has_depth && s[kGfxRsZEnable]) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(s[kGfxRsZFunc]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(has_depth && s[kGfxRsZWriteEnable] ? GL_TRUE : GL_FALSE);
  if (has_depth && s[kGfxRsStencilEnable]) {
    glEnable(GL_STENCIL_TEST);
    const bool two_sided = s[kGfxRsTwoSidedStencil] != 0;
    const GfxRenderState front[] = {kGfxRsStencilFail, kGfxRsStencilZFail, kGfxRsStencilPass, kGfxRsStencilFunc,
                                    kGfxRsStencilRef, kGfxRsStencilMask, kGfxRsStencilWriteMask};
    const GfxRenderState back[] = {kGfxRsCcwStencilFail, kGfxRsCcwStencilZFail, kGfxRsCcwStencilPass,
                                   kGfxRsCcwStencilFunc, kGfxRsCcwStencilRef, kGfxRsCcwStencilMask,
                                   kGfxRsCcwStencilWriteMask};
    auto side = [&](GLenum face, const GfxRenderState* st) {
      glStencilOpSeparate(face, StencilOperation(s[st[0]]), StencilOperation(s[st[1]]), StencilOperation(s[st[2]]));
      glStencilFuncSeparate(face, CompareFunction(s[st[3]]), static_cast<GLint>(s[st[4]] & 0xFF), s[st[5]] & 0xFF);
      glStencilMaskSeparate(face, s[st[6]] & 0xFF);
    };
    side(GL_FRONT, front);
    side(GL_BACK, two_sided ? back : front);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  const GLenum cull = CullFace(s[kGfxRsCullMode]);
  if (cull == GL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(cull);
  }
  if (s[kGfxRsAlphaBlendEnable]) {
    glEnable(GL_BLEND);
    glBlendFunc(BlendFactor(s[kGfxRsSrcBlend]), BlendFactor(s[kGfxRsDestBlend]));
    glBlendEquation(BlendEquation(s[kGfxRsBlendOp]));
  } else {
    glDisable(GL_BLEND);
  }
  const uint32_t mask = s[kGfxRsColorWriteEnable];
  glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
              mask & 8 ? GL_TRUE : GL_FALSE);
}

void FrameReplayer::ApplyClipPlanes(const Command& c, GlProgram* program) {
  uint32_t mask = c.states[kGfxRsClipPlaneEnable] & ((1u << kGfxClipPlaneCount) - 1);
  if (program->clip_planes < 0) mask = 0;  // a shader with clip distances of its own has no planes to take
  // Some drivers (Mesa's llvmpipe among them) clip by every distance the shader writes, whether GL's clip
  // distance is on or not: a plane that is not enabled is handed over as zero, which keeps every vertex.
  if (program->clip_planes >= 0 && program->planes_given != c.clip_planes) {
    glUniform4fv(program->clip_planes, kGfxClipPlaneCount, c.clip_planes[0].data());
    program->planes_given = c.clip_planes;
  }
  SetClipDistances(mask);
}

void FrameReplayer::SetClipDistances(uint32_t mask) {
  for (uint32_t i = 0; i < kGfxClipPlaneCount; ++i) {
    const uint32_t bit = 1u << i;
    if (!((mask ^ clip_distances_) & bit)) continue;
    if (mask & bit) glEnable(GL_CLIP_DISTANCE0 + i);
    else glDisable(GL_CLIP_DISTANCE0 + i);
  }
  clip_distances_ = mask;
}

void FrameReplayer::PlainPass() {
  UsePlainPass();
  SetClipDistances(0);
}

}  // namespace gfx::gl
