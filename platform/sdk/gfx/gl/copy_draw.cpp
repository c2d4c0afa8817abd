#include "platform/sdk/gfx/gl/copy_draw.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "platform/sdk/gfx/gl/shader_compiler.h"

namespace gfx::gl {
namespace {

// Vertex places are snapped to a fraction of a pixel by every rasteriser; closer to a whole number than
// this, a place is that number whichever order the viewport transform's sums are done in.
constexpr double kSnap = 1.0 / 1024;

std::optional<int32_t> Whole(double value) {
  const double nearest = std::round(value);
  if (std::abs(value - nearest) > kSnap || std::abs(nearest) > 1 << 24) return std::nullopt;
  return static_cast<int32_t>(nearest);
}

// The texel axis along one window axis: texel place = sign * window place + offset at every vertex.
struct Axis {
  int32_t sign = 1;
  int32_t offset = 0;
};

std::optional<Axis> AxisOf(const std::vector<double>& window, const std::vector<double>& texel) {
  for (const int32_t sign : {1, -1}) {
    const std::optional<int32_t> offset = Whole(texel[0] - sign * window[0]);
    if (!offset) continue;
    bool holds = true;
    for (size_t i = 1; i < window.size() && holds; ++i) holds = Whole(texel[i] - sign * window[i]) == offset;
    if (holds) return Axis{sign, *offset};
  }
  return std::nullopt;
}

// The triangles of the vertices, in the order GL assembles them (a strip's odd ones turned back).
std::vector<std::array<size_t, 3>> Triangles(uint32_t mode, size_t count) {
  std::vector<std::array<size_t, 3>> out;
  switch (mode) {
    case GL_TRIANGLES:
      for (size_t i = 0; i + 2 < count; i += 3) out.push_back({i, i + 1, i + 2});
      break;
    case GL_TRIANGLE_STRIP:
      for (size_t i = 0; i + 2 < count; ++i) out.push_back(i % 2 ? std::array{i + 1, i, i + 2} : std::array{i, i + 1, i + 2});
      break;
    case GL_TRIANGLE_FAN:
      for (size_t i = 1; i + 1 < count; ++i) out.push_back({0, i, i + 1});
      break;
    case CopyGeometry::kQuads:
      for (size_t i = 0; i + 3 < count; i += 4) {
        out.push_back({i, i + 1, i + 2});
        out.push_back({i, i + 2, i + 3});
      }
      break;
    default: break;
  }
  return out;
}

}  // namespace

std::optional<TexelCopy> TexelCopyOf(const CompiledShader& pixel) {
  if (pixel.stage != ShaderStage::kPixel || pixel.glsl.find("gl_FragDepth") != std::string::npos) return std::nullopt;
  // The entry's whole body, as the translation writes it: one texel of a two-dimensional sampler at a
  // two-value coordinate, as the colour, or times one float of the stage's globals.
  static const std::regex entry(
      R"(\nvoid gfx_entry\(\)\n\{\n    gfx_colour0 = texture\((gfx_sampler[0-9]+), (gfx_v_[A-Z]+[0-9]*)\)(?: \* _[0-9]+\.([A-Za-z_][A-Za-z0-9_]*))?;\n\}\n)");
  std::smatch found;
  if (!std::regex_search(pixel.glsl, found, entry)) return std::nullopt;
  const std::string sampler = found[1], coordinate = found[2], scale = found[3];
  if (!scale.empty()) {
    const auto member = std::find_if(pixel.members.begin(), pixel.members.end(),
                                     [&](const UniformMember& m) { return m.name == scale; });
    if (member == pixel.members.end() || member->type != UniformType::kFloat || member->columns != 1 ||
        member->vector_size != 1 || member->elements != 1)
      return std::nullopt;
  }
  if (pixel.glsl.find("\nin vec2 " + coordinate + ";\n") == std::string::npos ||
      pixel.glsl.find(" uniform sampler2D " + sampler + ";\n") == std::string::npos)
    return std::nullopt;
  for (const SamplerBinding& b : pixel.samplers)
    if (b.name == sampler) return TexelCopy{b.unit, coordinate, scale};
  return std::nullopt;
}

std::optional<BlitRects> CopyRegion(const std::vector<CopyVertex>& vertices, const CopyGeometry& g) {
  if (vertices.empty() || g.texture_width == 0 || g.texture_height == 0) return std::nullopt;
  // Where each vertex lands, unclipped, and which texel place it carries; affine in between only when every
  // vertex has the same w.
  std::vector<double> xs, ys, us, vs;
  for (const CopyVertex& p : vertices) {
    if (!(p.w > 0) || p.w != vertices[0].w || std::abs(p.x) > p.w || std::abs(p.y) > p.w || std::abs(p.z) > p.w)
      return std::nullopt;
    xs.push_back((static_cast<double>(p.x) / p.w + 1) * g.viewport[2] / 2 + g.viewport[0]);
    ys.push_back((static_cast<double>(p.y) / p.w + 1) * g.viewport[3] / 2 + g.viewport[1]);
    us.push_back(static_cast<double>(p.u) * g.texture_width);
    vs.push_back(static_cast<double>(p.v) * g.texture_height);
  }
  // Every vertex on a corner of one rectangle of whole pixels inside the target.
  std::vector<std::array<int32_t, 2>> at;
  for (size_t i = 0; i < xs.size(); ++i) {
    const std::optional<int32_t> x = Whole(xs[i]), y = Whole(ys[i]);
    if (!x || !y) return std::nullopt;
    at.push_back({*x, *y});
  }
  int32_t x0 = at[0][0], x1 = x0, y0 = at[0][1], y1 = y0;
  for (const auto& [x, y] : at) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  if (x0 >= x1 || y0 >= y1 || x0 < 0 || y0 < 0 || x1 > static_cast<int64_t>(g.target_width) ||
      y1 > static_cast<int64_t>(g.target_height))
    return std::nullopt;
  // Corners 0 to 3 counter-clockwise from the lower left; opposite ones differ by two.
  std::vector<int> corner;
  for (const auto& [x, y] : at) {
    if ((x != x0 && x != x1) || (y != y0 && y != y1)) return std::nullopt;
    corner.push_back(y == y0 ? (x == x0 ? 0 : 1) : (x == x1 ? 2 : 3));
  }
  // A triangle on three corners covers half of the rectangle, cut by the diagonal beside the corner it
  // leaves out; two that leave out opposite corners cover all of it.
  uint32_t left_out = 0;
  for (const auto& [a, b, c] : Triangles(g.mode, vertices.size())) {
    const int64_t area = static_cast<int64_t>(at[b][0] - at[a][0]) * (at[c][1] - at[a][1]) -
                         static_cast<int64_t>(at[c][0] - at[a][0]) * (at[b][1] - at[a][1]);
    if (area == 0 || (g.cull == GL_BACK && area < 0) || (g.cull == GL_FRONT && area > 0)) continue;
    left_out |= 1u << (6 - corner[a] - corner[b] - corner[c]);
  }
  if ((left_out & 0b0101) != 0b0101 && (left_out & 0b1010) != 0b1010) return std::nullopt;
  const std::optional<Axis> across = AxisOf(xs, us), down = AxisOf(ys, vs);
  if (!across || !down) return std::nullopt;
  // The texel under pixel p is sign * p + offset (minus one when turned over, the centre being p + 0.5).
  BlitRects r;
  r.destination = {x0, y0, x1, y1};
  r.source = {across->sign * x0 + across->offset, down->sign * y0 + down->offset, across->sign * x1 + across->offset,
              down->sign * y1 + down->offset};
  const auto inside = [](int32_t a, int32_t b, uint32_t size) {
    return std::min(a, b) >= 0 && std::max(a, b) <= static_cast<int64_t>(size);
  };
  if (!inside(r.source[0], r.source[2], g.texture_width) || !inside(r.source[1], r.source[3], g.texture_height))
    return std::nullopt;
  return r;
}

}  // namespace gfx::gl
