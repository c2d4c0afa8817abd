/*
 * Cleans a mesh, clones it into a requested vertex layout and fills in the normals and tangent
 * frames its source lacked. ConvertMesh runs that sequence, and ComputeTangentFrames also serves
 * callers whose mesh already has normals. The latter adds each face's texture directions to its
 * three vertices under a read-only lock, then takes a writable lock and turns the sums into a
 * tangent and a binormal per vertex. It returns 0 whether or not it wrote anything.
 */
#include "game/render/mesh_conversion.h"

#include <cmath>
#include <cstring>
#include <new>

#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"

namespace {

// An element's byte offset, or -1 when the declaration has none that fits the vertex.
struct ElementFind {
  int32_t offset = -1;
};

// An absent element reads as a zero vector, so callers need no separate branch. The copy avoids
// assuming that the offset is aligned for floats.
GfxVector3 Load3(const uint8_t* vertex, int32_t offset) {
  GfxVector3 v{0.0f, 0.0f, 0.0f};
  if (offset >= 0) std::memcpy(&v, vertex + offset, sizeof v);
  return v;
}

GfxVector3 Sub(const GfxVector3& a, const GfxVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

int32_t ComputeTangentFrames(Renderer*, GfxMesh* mesh, uint32_t tex_index, uint32_t tangent_index,
                             uint32_t binormal_index) {
  if (mesh == nullptr) return 0;
  GfxVertexElement declaration[kGfxMaxDeclLength];
  if (GfxUtil_MeshGetDeclaration(mesh, declaration) < 0) return 0;
  const uint32_t stride = GfxUtil_MeshGetVertexStride(mesh);
  const uint32_t n = GfxUtil_MeshGetVertexCount(mesh);
  const uint32_t faces = GfxUtil_MeshGetFaceCount(mesh);

  // The last matching element wins; one that would reach past the vertex is treated as absent.
  ElementFind normal, tangent, binormal, tex;
  const uint32_t length = GfxUtil_GetDeclLength(declaration);
  for (uint32_t i = 0; i < length; ++i) {
    const GfxVertexElement& e = declaration[i];
    // Two floats for a texture coordinate, three for the others. At a stride of 32, a tangent at
    // offset 24 would end at 36 and counts as absent.
    const uint32_t size = e.usage == kGfxUsageTexCoord ? 8 : 12;
    const int32_t offset = e.offset + size <= stride ? static_cast<int32_t>(e.offset) : -1;
    if (e.usage == kGfxUsageNormal && e.usage_index == 0) normal.offset = offset;
    if (e.usage == kGfxUsageTangent && e.usage_index == tangent_index) tangent.offset = offset;
    if (e.usage == kGfxUsageBinormal && e.usage_index == binormal_index) binormal.offset = offset;
    if (e.usage == kGfxUsageTexCoord && e.usage_index == tex_index) tex.offset = offset;
  }
  // Positions are read as three floats at offset 0, so a vertex needs at least 12 bytes.
  if (n == 0 || stride < 12) return 0;

  // S and U side by side in one block.
  auto* work = static_cast<GfxVector3*>(GameOperatorNew(sizeof(GfxVector3) * 2 * static_cast<size_t>(n)));
  if (work == nullptr) return 0;
  std::memset(work, 0, sizeof(GfxVector3) * 2 * static_cast<size_t>(n));
  GfxVector3* s_sum = work;
  GfxVector3* u_sum = work + n;

  void* vertex_data = nullptr;
  void* index_data = nullptr;
  GfxUtil_MeshLockVertices(mesh, kGfxLockReadOnly, &vertex_data);
  GfxUtil_MeshLockIndices(mesh, kGfxLockReadOnly, &index_data);
  // Indices are 16 bits wide unless the mesh has the 32-bit option; the wrong width would join
  // unrelated vertices into faces.
  const bool wide = (GfxUtil_MeshGetOptions(mesh) & kGfxMesh32Bit) != 0;
  if (vertex_data != nullptr && index_data != nullptr) {
    const auto* vertices = static_cast<const uint8_t*>(vertex_data);
    for (uint32_t f = 0; f < faces; ++f) {
      uint32_t idx[3];
      for (int k = 0; k < 3; ++k)
        idx[k] = wide ? static_cast<const uint32_t*>(index_data)[f * 3 + k]
                      : static_cast<const uint16_t*>(index_data)[f * 3 + k];
      // The indices also address the sums, which hold n entries each, so a face that points past
      // the vertices is left out.
      if (idx[0] >= n || idx[1] >= n || idx[2] >= n) continue;
      const uint8_t* v0 = vertices + static_cast<size_t>(idx[0]) * stride;
      const uint8_t* v1 = vertices + static_cast<size_t>(idx[1]) * stride;
      const uint8_t* v2 = vertices + static_cast<size_t>(idx[2]) * stride;
      const GfxVector3 p0 = Load3(v0, 0), p1 = Load3(v1, 0), p2 = Load3(v2, 0);
      float w0[2] = {0.0f, 0.0f}, w1[2] = {0.0f, 0.0f}, w2[2] = {0.0f, 0.0f};
      if (tex.offset >= 0) {
        std::memcpy(w0, v0 + tex.offset, 8);
        std::memcpy(w1, v1 + tex.offset, 8);
        std::memcpy(w2, v2 + tex.offset, 8);
      }
      const GfxVector3 e1 = Sub(p1, p0), e2 = Sub(p2, p0);
      const float s1 = w1[0] - w0[0], t1 = w1[1] - w0[1];
      const float s2 = w2[0] - w0[0], t2 = w2[1] - w0[1];
      // The texture-coordinate determinant, as one fused multiply-add: a face whose mapping has no area
      // gives no direction and adds nothing.
      const float product = s2 * t1;
      const float d = std::fma(s1, t2, -product);
      if (d == guest_data::kZero) continue;
      const float r = guest_data::kOne / d;
      // Solves e1 = s1*S + t1*T and e2 = s2*S + t2*T for the directions S and T. With e1 (1,0,0),
      // e2 (0,1,0), s1 2, t1 0, s2 0 and t2 1, d is 2 and r 0.5, giving S (0.5,0,0) and T (0,1,0).
      const GfxVector3 sdir{(t2 * e1.x - t1 * e2.x) * r, (t2 * e1.y - t1 * e2.y) * r, (t2 * e1.z - t1 * e2.z) * r};
      const GfxVector3 tdir{(s1 * e2.x - s2 * e1.x) * r, (s1 * e2.y - s2 * e1.y) * r, (s1 * e2.z - s2 * e1.z) * r};
      // Added without normalising, so a face over which the texture is stretched further weighs
      // more in the shared vertex's sum.
      for (uint32_t i : idx) {
        s_sum[i] = {s_sum[i].x + sdir.x, s_sum[i].y + sdir.y, s_sum[i].z + sdir.z};
        u_sum[i] = {u_sum[i].x + tdir.x, u_sum[i].y + tdir.y, u_sum[i].z + tdir.z};
      }
    }
  }
  GfxUtil_MeshUnlockIndices(mesh);
  GfxUtil_MeshUnlockVertices(mesh);

  vertex_data = nullptr;
  // Writing waits until all faces are summed, because a later face may still add to an earlier
  // vertex.
  GfxUtil_MeshLockVertices(mesh, 0, &vertex_data);
  if (vertex_data != nullptr) {
    auto* vertices = static_cast<uint8_t*>(vertex_data);
    for (uint32_t v = 0; v < n; ++v) {
      uint8_t* vertex = vertices + static_cast<size_t>(v) * stride;
      const GfxVector3 normal_v = Load3(vertex, normal.offset);
      const GfxVector3& s = s_sum[v];
      // Removes the part of S that lies along the normal, which must have unit length for this.
      // Normal (0,0,1) and S (3,0,4) give c 4, leave (3,0,0) and so the tangent (1,0,0).
      const float c = GfxUtil_Vec3Dot(&normal_v, &s);
      const GfxVector3 t{s.x - normal_v.x * c, s.y - normal_v.y * c, s.z - normal_v.z * c};
      GfxVector3 tangent_v;
      GfxUtil_Vec3Normalize(&tangent_v, &t);
      if (tangent.offset >= 0) std::memcpy(vertex + tangent.offset, &tangent_v, sizeof tangent_v);
      // cross(T, N), then flipped for a mirrored mapping judged on the raw sums.
      GfxVector3 cross_tn, binormal_v;
      GfxUtil_Vec3Cross(&cross_tn, &tangent_v, &normal_v);
      GfxUtil_Vec3Normalize(&binormal_v, &cross_tn);
      GfxVector3 cross_ns;
      GfxUtil_Vec3Cross(&cross_ns, &normal_v, &s);
      // For normal (0,0,1) and S (1,0,0), cross_ns is (0,1,0) and the binormal starts as (0,-1,0).
      // A U sum of (0,1,0) keeps it; a U sum of (0,-1,0) gives a dot product of -1 and turns it to
      // (0,1,0).
      if (GfxUtil_Vec3Dot(&cross_ns, &u_sum[v]) < guest_data::kZero)
        binormal_v = {-binormal_v.x, -binormal_v.y, -binormal_v.z};
      if (binormal.offset >= 0) std::memcpy(vertex + binormal.offset, &binormal_v, sizeof binormal_v);
    }
  }
  GfxUtil_MeshUnlockVertices(mesh);
  GameOperatorDelete(work);
  return 0;
}

// Returns a new mesh that the caller has to release, or null when the clone fails; the caller's
// reference to the source is left alone.
GfxMesh* Renderer::ConvertMesh(GfxMesh* source, uint32_t* adjacency, const GfxVertexElement* declaration,
                               uint8_t compute_normals, uint8_t compute_tangents, uint8_t, GfxDevice* device) {
  if (source == nullptr) return nullptr;
  if (device == nullptr) device = mainDevice;
  // A mesh that cannot be cleaned is cloned as it is.
  GfxMesh* cleaned = nullptr;
  // Adjacency is both input and output, so after a successful cleaning it describes the cleaned
  // mesh.
  if (GfxUtil_CleanMesh(source, adjacency, &cleaned, adjacency, nullptr) < 0 || cleaned == nullptr) {
    cleaned = source;
    // The extra reference makes the fallback balance like a cleaned mesh: the single release after
    // cloning suits both cases.
    GfxUtil_MeshAddRef(cleaned);
  }
  GfxMesh* clone = nullptr;
  const int32_t result = GfxUtil_MeshClone(cleaned, GfxUtil_MeshGetOptions(cleaned), declaration, device, &clone);
  GfxUtil_MeshRelease(cleaned);
  if (result < 0) return nullptr;

  uint8_t source_normal = 0, source_tangent = 0, clone_normal = 0, clone_tangent = 0;
  QueryMeshNormalTangent(source, &source_normal, &source_tangent);
  QueryMeshNormalTangent(clone, &clone_normal, &clone_tangent);
  // Normals the source already had came over with the clone and are kept; they are computed only
  // when the source had none and the new layout has room.
  if (source_normal == 0 && clone_normal != 0 && compute_normals != 0) GfxUtil_ComputeNormals(clone, nullptr);
  // Comes after the normals, which it reads, and is left out when the clone has no normal to work
  // from.
  if (clone_normal != 0 && source_tangent == 0 && clone_tangent != 0 && compute_tangents != 0)
    ComputeTangentFrames(this, clone, 0, 0, 0);
  return clone;
}
