/*
 * Turns flat level meshes into a mirror surface. Each source mesh is cloned into a fixed layout,
 * and the first one's first face gives the plane; coplanar objects can be merged, after which
 * PrepareGeometry measures the whole and writes texture coordinates, and CreateRenderResources
 * makes the targets and the effect. Per view, FitPlaneView places a camera behind the plane,
 * BeginReflection and EndReflection bracket the scene drawn from there, and Draw shows the result
 * on the meshes.
 */
#include "game/render/level/level_mesh.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"
#include "game/render/device_helpers.h"
#include "game/render/effect.h"
#include "game/render/effects/effect_library.h"
#include "game/render/frame_tree.h"
#include "game/render/mesh_container.h"
#include "game/render/renderer.h"
#include "game/render/texture_record.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"

using guest_data::kLevelMeshHalf;
using guest_data::kUnitValue;

namespace {

// Bounds of points in plane space. There is no maximum z, because the plane point is taken at the
// smallest z. Without any points the starting constants remain.
struct Extent {
  float minX = guest_data::kLevelMeshExtentMinStart;
  float minY = guest_data::kLevelMeshExtentMinStart;
  float minZ = guest_data::kLevelMeshExtentMinStart;
  float maxX = guest_data::kLevelMeshExtentMaxStart;
  float maxY = guest_data::kLevelMeshExtentMaxStart;

  void Add(const GfxVector3& p) {
    if (p.x <= minX) minX = p.x;
    if (p.y <= minY) minY = p.y;
    if (p.z <= minZ) minZ = p.z;
    if (p.x >= maxX) maxX = p.x;
    if (p.y >= maxY) maxY = p.y;
  }
};

// K / extent; a flat extent gives 0, so every vertex sits at the centre coordinate H instead of at infinity.
float ReciprocalScale(float extent) { return extent > 0.0f ? kUnitValue / extent : 0.0f; }

GfxVector3 Scaled(const GfxVector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// Puts back a surface saved by BeginReflection and drops the reference held on it. A missing depth
// surface leaves the current one bound, while a missing colour surface is passed on as null.
void RebindSaved(GfxDevice* device, GfxSurface*& saved, bool depth) {
  if (depth) {
    if (saved == nullptr) return;
    Gfx_SetDepthStencilSurface(device, saved);
  } else {
    Gfx_SetRenderTarget(device, 0, saved);
  }
  ReleaseResource(saved);
}

}  // namespace

// On-chip size of a four-byte-per-pixel surface, rounded up to whole blocks of 80 by 16 pixels. A
// 256x256 surface becomes 320x256, or 4 by 16 blocks. CreateRenderResources uses the result as the
// offset of the depth surface.
uint32_t ColourSurfaceTiles(uint32_t width, uint32_t height) {
  const uint32_t w = (width + 79) / 80 * 80;
  const uint32_t h = (height + 15) / 16 * 16;
  return w * h * 4 / kGfxEdramTileBytes;
}

LevelMesh::LevelMesh() : meshOpacity(kUnitValue) {
  GfxUtil_MatrixIdentity(&planeMatrix);
  GfxUtil_MatrixIdentity(&planeProjection);
  GfxUtil_MatrixIdentity(&planeView);
}

// The clones belong to this object. Meshes handed over by MergeInstances are freed by the object
// that took them, since the source's slots and count were cleared.
LevelMesh::~LevelMesh() {
  for (int32_t i = 0; i < meshCount; ++i) {
    if (meshes[i] == nullptr) continue;
    GfxUtil_MeshRelease(meshes[i]);
    meshes[i] = nullptr;
  }
  ReleaseResource(depthSurface);
  ReleaseResource(colourSurface);
  ReleaseResource(targetTexture);
  ReleaseResource(surfacePassTexture);
  ReleaseResource(vertexDeclaration);
  ReleaseResource(savedRenderTarget);
  ReleaseResource(savedDepthSurface);
  if (effect != nullptr) {
    effect->Release();
    delete effect;
    effect = nullptr;
  }
}

// Takes the first container's mesh and the frame's draw matrix. A missing frame, container or mesh
// ends up as a null source, which InitFromMesh refuses.
bool LevelMesh::InitFromFrame(Renderer* renderer, Frame* frame, int32_t texture_file_id, uint32_t,
                              int32_t reflection_size, float opacity) {
  MeshContainer* container = frame != nullptr ? frame->FirstContainer() : nullptr;
  GfxMesh* source = container != nullptr ? container->Mesh() : nullptr;
  static const GfxMatrix kNone{};
  if (InitFromMesh(renderer, source, frame != nullptr ? frame->drawMatrix : kNone, texture_file_id, reflection_size,
                   opacity))
    return true;
  // A full object has already logged its own message, so this one is left to the other failures.
  if (meshCount < kLevelMeshCapacity)
    DbgPrint("LevelMesh: the frame \"%s\" has no mesh that can be cloned",
             frame != nullptr && frame->name != nullptr ? frame->name : "");
  return false;
}

// Adds one clone with its matrix. The texture id, target size and opacity are kept once for the
// whole object, so a later call replaces what an earlier one gave.
bool LevelMesh::InitFromMesh(Renderer* renderer, GfxMesh* source, const GfxMatrix& matrix, int32_t texture_file_id,
                             int32_t reflection_size, float opacity) {
  postPassEffectIndex = renderer->FindEffectIndex(guest_data::kLevelMeshPostPassName);
  if (vertexDeclaration == nullptr) vertexDeclaration = Gfx_CreateVertexDeclaration(guest_data::kLevelMeshElements);
  targetSize = reflection_size;
  ownTextureFileId = texture_file_id;
  meshOpacity = opacity;
  if (meshCount >= kLevelMeshCapacity) {
    DbgPrint("LevelMesh: an instance beyond the %d it has room for is refused", kLevelMeshCapacity);
    return false;
  }
  GfxMesh* clone = nullptr;
  // Cloning into kLevelMeshElements gives the meshes the layout that vertexDeclaration describes
  // and Draw binds. It also leaves the source untouched when PrepareGeometry rewrites texture
  // coordinates.
  if (source == nullptr ||
      source->CloneMesh(source->GetOptions(), guest_data::kLevelMeshElements, renderer->mainDevice, &clone) < 0 ||
      clone == nullptr)
    return false;
  meshes[meshCount] = clone;
  meshMatrices[meshCount] = matrix;
  ++meshCount;
  BuildPlaneFrame(renderer);
  return true;
}

// Derives the plane from mesh 0 alone: normal from the first face, two in-plane axes, then the
// extent and centre of the mesh along them. Later instances do not change the result;
// PrepareGeometry widens the extent to cover them.
void LevelMesh::BuildPlaneFrame(Renderer*) {
  GfxMesh* mesh = meshes[0];
  if (meshCount == 0 || mesh == nullptr) return;
  const uint32_t n = mesh->GetNumVertices();
  const uint32_t s = mesh->GetNumBytesPerVertex();
  // Three corners of the first face name the plane; a mesh without one keeps the frame it has.
  if (mesh->GetNumFaces() == 0) return;
  uint32_t corners[3];
  for (uint32_t c = 0; c < 3; ++c) corners[c] = mesh->Index(0, c);
  // An index past the vertex buffer would read outside the locked memory, so the frame is left as
  // it was.
  if (corners[0] >= n || corners[1] >= n || corners[2] >= n) return;
  void* data = nullptr;
  mesh->LockVertexBuffer(0, &data);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const GfxMatrix& w = meshMatrices[0];
  GfxVector3 p[3];
  for (int c = 0; c < 3; ++c) {
    GfxVector3 local;
    // The position is read from the first bytes of the vertex, copied out so that the stride need
    // not suit the vector type.
    std::memcpy(&local, bytes + size_t{corners[c]} * s, sizeof local);
    GfxUtil_Vec3TransformCoord(&p[c], &local, &w);
  }
  const GfxVector3 e1{p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
  const GfxVector3 e2{p[0].x - p[2].x, p[0].y - p[2].y, p[0].z - p[2].z};
  GfxVector3 cross;
  // The winding of the face picks the side: corners (0,0,0), (0,0,1), (1,0,0) give edges (0,0,-1)
  // and (-1,0,0), whose cross product (0,1,0) points up.
  GfxUtil_Vec3Cross(&cross, &e1, &e2);
  const float null = guest_data::kLightNull;
  const float k = guest_data::kLightUnit;
  if (GfxUtil_Vec3Length(&cross) > 0.0f) {
    GfxUtil_Vec3Normalize(&planeNormal, &cross);
  } else {
    // A first face without area names no plane: the mesh is taken as lying flat instead of getting a
    // normal of not-a-number values.
    DbgPrint("LevelMesh: the first face of the mesh has no area; it is taken as facing up");
    planeNormal = {null, k, null};
  }
  const GfxVector3& nn = planeNormal;
  // The helper axis must not be parallel to the normal or the cross product vanishes. For a normal
  // of (0,1,0) the z axis is used, giving a tangent along x and a bitangent along z.
  const bool y_major = std::fabs(nn.y) >= std::fabs(nn.x) && std::fabs(nn.y) >= std::fabs(nn.z);
  const GfxVector3 axis = y_major ? GfxVector3{null, null, k} : GfxVector3{null, k, null};
  GfxUtil_Vec3Cross(&tangent, &nn, &axis);
  GfxUtil_Vec3Cross(&bitangent, &tangent, &nn);
  GfxUtil_MatrixIdentity(&planeMatrix);
  // With the axes as rows and no translation, planeMatrix takes plane space to world space about
  // the world origin; its inverse goes the other way.
  const GfxVector3 rows[3] = {tangent, bitangent, nn};
  for (int r = 0; r < 3; ++r) {
    planeMatrix.m[r][0] = rows[r].x;
    planeMatrix.m[r][1] = rows[r].y;
    planeMatrix.m[r][2] = rows[r].z;
  }
  // Unlocked here because ToPlaneSpace locks the same buffer again.
  mesh->UnlockVertexBuffer();
  std::vector<GfxVector3> points(n);
  ToPlaneSpace(0, 1, points.data());
  Extent e;
  for (const GfxVector3& q : points) e.Add(q);
  const float width = e.maxX - e.minX;
  const float height = e.maxY - e.minY;
  // The extent is measured in multiples of the axis, so scaling the axis by it gives the full side
  // as a world-space vector.
  edgeU = Scaled(tangent, width);
  edgeV = Scaled(bitangent, height);
  const float sx = e.minX + e.maxX;
  const float sy = e.minY + e.maxY;
  // The middle of the bounds at the lowest z, carried back to world space by planeMatrix.
  const GfxVector3 centre{kLevelMeshHalf * sx, kLevelMeshHalf * sy, e.minZ};
  GfxUtil_Vec3TransformCoord(&planePoint, &centre, &planeMatrix);
}

// Writes the positions of meshes first to end - 1 one after another into out, which needs room for
// the vertices of the non-null ones. Null meshes take up no space, and PrepareGeometry steps
// through the result by the same rule.
void LevelMesh::ToPlaneSpace(int32_t first, int32_t end, GfxVector3* out) const {
  GfxMatrix inverse;
  GfxUtil_MatrixInverse(&inverse, nullptr, &planeMatrix);
  for (int32_t i = first; i < end; ++i) {
    GfxMesh* mesh = meshes[i];
    if (mesh == nullptr) continue;
    GfxMatrix m;
    // Vectors are rows, so the mesh's own matrix applies first and the inverse plane matrix
    // second.
    GfxUtil_MatrixMultiply(&m, &meshMatrices[i], &inverse);
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    GfxUtil_Vec3TransformCoordArray(out, sizeof(GfxVector3), static_cast<const GfxVector3*>(data),
                                    mesh->GetNumBytesPerVertex(), &m, mesh->GetNumVertices());
    mesh->UnlockVertexBuffer();
    out += mesh->GetNumVertices();
  }
}

// Run after the instances are gathered and before CreateRenderResources, which builds its quad
// from the edges set here. The axes stay those of mesh 0; extent, centre and texture coordinates
// cover the meshes together, so one reflection spans them without a seam.
void LevelMesh::PrepareGeometry(Renderer*) {
  if (meshCount == 0 || meshes[0] == nullptr) return;
  // Mesh 0 speaks for the others because the clones share one layout; the stride test below guards
  // against a vertex too short for it.
  const int32_t offset = FindTexCoordOffset(meshes[0]);
  size_t total = 0;
  for (int32_t i = 0; i < meshCount; ++i)
    if (meshes[i] != nullptr) total += meshes[i]->GetNumVertices();
  std::vector<GfxVector3> points(total);
  ToPlaneSpace(0, meshCount, points.data());
  Extent e;
  for (const GfxVector3& q : points) e.Add(q);
  const float cx = kLevelMeshHalf * (e.minX + e.maxX);
  const float cy = kLevelMeshHalf * (e.minY + e.maxY);
  const float width = e.maxX - e.minX;
  const float height = e.maxY - e.minY;
  edgeU = Scaled(tangent, width);
  edgeV = Scaled(bitangent, height);
  const float su = ReciprocalScale(width);
  const float sv = ReciprocalScale(height);
  if (offset < 0) {
    // Without a texture coordinate there is nowhere to write one.
    DbgPrint("LevelMesh: the mesh layout has no texture coordinate; texture coordinates are left alone");
  } else {
    const GfxVector3* point = points.data();
    for (int32_t i = 0; i < meshCount; ++i) {
      GfxMesh* mesh = meshes[i];
      if (mesh == nullptr) continue;
      const uint32_t stride = mesh->GetNumBytesPerVertex();
      if (static_cast<uint32_t>(offset) + 2 * sizeof(float) > stride) {
        // Steps over this mesh's points so that the next mesh still meets its own.
        point += mesh->GetNumVertices();
        continue;
      }
      void* data = nullptr;
      mesh->LockVertexBuffer(0, &data);
      uint8_t* bytes = static_cast<uint8_t*>(data);
      for (uint32_t k = 0; k < mesh->GetNumVertices(); ++k, ++point) {
        // Measured from the point to the centre, so the coordinates run against the axes. With a
        // half of 0.5 and a unit of 1, bounds of 2 to 6 give centre 4 and scale 0.25: x = 2 maps
        // to 1 and x = 6 to 0.
        const float du = cx - point->x;
        const float dv = cy - point->y;
        const float uv[2] = {std::fma(du, su, kLevelMeshHalf), std::fma(dv, sv, kLevelMeshHalf)};
        std::memcpy(bytes + size_t{k} * stride + static_cast<size_t>(offset), uv, sizeof uv);
      }
      mesh->UnlockVertexBuffer();
    }
  }
  const GfxVector3 centre{cx, cy, e.minZ};
  GfxUtil_Vec3TransformCoord(&planePoint, &centre, &planeMatrix);
}

// Byte offset of the first texture coordinate set, or -1 when the mesh is null, its declaration
// cannot be read or it has none. The scan stops at the end marker or at the longest declaration.
int32_t LevelMesh::FindTexCoordOffset(GfxMesh* mesh) {
  GfxVertexElement elements[kGfxMaxDeclLength];
  if (mesh == nullptr || mesh->GetDeclaration(elements) < 0) return -1;
  for (uint32_t i = 0; i < kGfxMaxDeclLength && elements[i].stream != kGfxDeclEndStream; ++i)
    if (elements[i].usage == kGfxUsageTexCoord && elements[i].usage_index == 0) return elements[i].offset;
  return -1;
}

// Texture, targets, effect and quad, in that order where it matters: LoadEffect picks its
// technique from hasOwnTexture, and the texture can be bound only once LoadEffect has fetched the
// handles.
void LevelMesh::CreateRenderResources(Renderer* renderer) {
  constantCopy = guest_data::kLevelMeshConstant;
  hasOwnTexture = 0;
  surfacePass = 0;
  surfacePassIntensity = guest_data::kLevelMeshSurfaceIntensity;
  if (ownTextureFileId != -1) {
    ownTexture = AcquireTexture(GetArchiveManager(), ownTextureFileId, guest_data::kLevelMeshSourceFile,
                                guest_data::kLevelMeshSourceLine, renderer);
    hasOwnTexture = 1;
  }
  const uint32_t size = targetSize > 0 ? static_cast<uint32_t>(targetSize) : 0;
  if (size == 0) {
    DbgPrint("LevelMesh: a reflection size of %d makes no render target", targetSize);
  } else if (colourSurface == nullptr) {
    // Colour starts at on-chip offset 0 and depth right behind it, since both are bound together
    // and must not overlap. They are made once: a later call with another size keeps the first
    // ones.
    const GfxSurfaceParameters colour_at{0, 0, 0};
    colourSurface = Gfx_CreateEdramSurface(size, size, kReflectionFormat, 0, &colour_at);
    targetTexture = Gfx_CreateTexture(size, size, 1, 1, 0, kReflectionFormat, 0, 0);
    const GfxSurfaceParameters depth_at{ColourSurfaceTiles(size, size), 0, 0};
    depthSurface = Gfx_CreateEdramSurface(size, size, kReflectionDepthFormat, 0, &depth_at);
    surfacePassTexture = Gfx_CreateTexture(size, size, 1, 1, 0, kReflectionFormat, 0, 0);
  }
  surfacePassEffectIndex = renderer->FindEffectIndex(guest_data::kLevelMeshSurfacePassName);
  secondEffectIndex = renderer->FindEffectIndex(guest_data::kLevelMeshSecondPassName);
  LoadEffect(renderer);
  if (hasOwnTexture != 0 && effect != nullptr && ownTexture != nullptr)
    effect->SetTexture(furtherHandles[0], ownTexture->texture);

  edgeULength = std::sqrt(GfxUtil_Vec3Dot(&edgeU, &edgeU));
  edgeVLength = std::sqrt(GfxUtil_Vec3Dot(&edgeV, &edgeV));
  scaledExtent = std::fmax(edgeULength, edgeVLength) * guest_data::kLevelMeshExtentScale;
  // A zero edge has no direction, so unitEdgeV keeps its earlier value.
  if (edgeVLength > 0.0f) GfxUtil_Vec3Normalize(&unitEdgeV, &edgeV);
  const float r = kUnitValue / guest_data::kLevelMeshDivisor;
  const float c1 = guest_data::kLevelMeshQuadC1;
  const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  const float tails[4][3] = {{kUnitValue, kUnitValue, kUnitValue}, {kUnitValue, kUnitValue, c1},
                             {kUnitValue, c1, kUnitValue}, {kUnitValue, c1, c1}};
  // Four vertices of six floats, three for position and three from tails. With a divisor of 2 and
  // a unit of 1, edges 4 and 2 long put the corners 2 and 1 from the middle. Positions are
  // relative to that middle; planePoint is not added.
  for (int v = 0; v < 4; ++v) {
    float* q = &quadVertices[v * 6];
    q[0] = (signs[v][0] * edgeU.x + signs[v][1] * edgeV.x) * r;
    q[1] = (signs[v][0] * edgeU.y + signs[v][1] * edgeV.y) * r;
    q[2] = (signs[v][0] * edgeU.z + signs[v][1] * edgeV.z) * r;
    for (int t = 0; t < 3; ++t) q[3 + t] = tails[v][t];
  }
}

// Loads the effect once, but fetches handles and picks the technique on every call, so a change of
// the two flags takes hold by calling it again. The result is 1 even when memory runs out, so
// callers test effect instead.
int LevelMesh::LoadEffect(Renderer* renderer) {
  if (effect == nullptr) {
    effect = new (std::nothrow) Effect;
    if (effect == nullptr) {
      DbgPrint("LevelMesh: no memory for the effect; the mesh draws nothing");
      return 1;
    }
    const GfxMacro macros[2] = {{guest_data::kLevelMeshMacros[0][0], guest_data::kLevelMeshMacros[0][1]},
                                {nullptr, nullptr}};
    ArchiveManager* archives = GetArchiveManager();
    const int id = archives != nullptr ? archives->FindFile(guest_data::kLevelMeshEffectFileName) : -1;
    if (id < 0)
      DbgPrint("LevelMesh: the effect \"%s\" is not in the game files; the mesh draws nothing",
               guest_data::kLevelMeshEffectFileName);
    ::LoadEffect(effect, renderer, id, macros, 0, nullptr);
  }
  for (int i = 0; i < 3; ++i)
    parameterHandles[i] = effect->GetParameterByName(0, guest_data::kLevelMeshParameterNames[i]);
  for (int i = 0; i < 4; ++i) techniqueHandles[i] = effect->GetTechniqueByName(guest_data::kLevelMeshTechniqueNames[i]);
  for (int i = 0; i < 3; ++i)
    furtherHandles[i] = effect->GetParameterByName(0, guest_data::kLevelMeshFurtherParameterNames[i]);
  // Own texture counts 1 and surface pass counts 2: a texture alone picks technique 1, both
  // together 3.
  const int technique = (hasOwnTexture != 0 ? 1 : 0) + 2 * (surfacePass != 0 ? 1 : 0);
  effect->SetTechnique(techniqueHandles[technique]);
  return 1;
}

// The normals must point the same way, so two faces back to back do not match. Then the planes'
// distances from the origin are compared: upward planes at heights 2 and 2.5 differ by 0.5.
bool LevelMesh::IsCoplanar(const LevelMesh& other) const {
  const float d = GfxUtil_Vec3Dot(&planeNormal, &other.planeNormal);
  if (!(d > guest_data::kLevelMeshCoplanarDot)) return false;
  const float e = GfxUtil_Vec3Dot(&other.planePoint, &other.planeNormal) - GfxUtil_Vec3Dot(&planePoint, &planeNormal);
  return std::fabs(e) < guest_data::kLevelMeshCoplanarOffset;
}

bool LevelMesh::MergeInstances(LevelMesh* source) {
  // Merging into itself would lengthen the very list the loop below walks.
  if (source == this) return true;
  // Checked before anything moves, so a refusal leaves both objects as they were.
  if (meshCount + source->meshCount > kLevelMeshCapacity) {
    DbgPrint("LevelMesh: merging %d instances into %d would pass the %d it has room for; kept apart",
             source->meshCount, meshCount, kLevelMeshCapacity);
    return false;
  }
  for (int32_t i = 0; i < source->meshCount; ++i) {
    meshes[meshCount] = source->meshes[i];
    // The clone now belongs to this object; clearing the slot keeps the source's destructor from
    // releasing it as well. Extent and texture coordinates are not updated here, which
    // PrepareGeometry does.
    source->meshes[i] = nullptr;
    meshMatrices[meshCount] = source->meshMatrices[i];
    ++meshCount;
  }
  source->meshCount = 0;
  return true;
}

// Sets up the camera that looks through the plane from behind. It needs the edge lengths and
// unitEdgeV from CreateRenderResources and must run before BeginReflection, which hands its
// matrices to the renderer.
void LevelMesh::FitPlaneView(const GfxVector3& eye) {
  const GfxVector3& p = planePoint;
  const GfxVector3& n = planeNormal;
  const float d = guest_data::kLevelMeshDivisor;
  const GfxVector3 to_plane{p.x - eye.x, p.y - eye.y, p.z - eye.z};
  eyeDistance = std::sqrt(GfxUtil_Vec3Dot(&to_plane, &to_plane));
  const GfxVector3 from_plane{eye.x - p.x, eye.y - p.y, eye.z - p.z};
  const float h = GfxUtil_Vec3Dot(&from_plane, &n);
  // With a divisor of 2, an eye at height 5 over a plane at height 2 has h = 3 and moves 6 along
  // the normal, to the mirrored height -1.
  const float mirror = d * h;
  mirrorEye = {eye.x - mirror * n.x, eye.y - mirror * n.y, eye.z - mirror * n.z};
  float step = (d - 1.0f) * h;
  nearDistance = std::fabs(step);
  if (!(nearDistance >= guest_data::kLevelMeshMinNear)) {
    // A camera in the plane would give a zero near plane and a view with no direction: keep the pass a
    // small distance behind the plane instead.
    nearDistance = guest_data::kLevelMeshMinNear;
    step = step < 0.0f ? -nearDistance : nearDistance;
  }
  // Straight behind the plane's centre, not under the eye. The near distance equals the distance
  // to the plane, so the near plane lies on the surface and cuts off what is behind it.
  viewEye = {p.x - step * n.x, p.y - step * n.y, p.z - step * n.z};
  GfxUtil_MatrixLookAtLH(&planeView, &viewEye, &p, &unitEdgeV);
  const float aspect = edgeVLength > 0.0f ? edgeULength / edgeVLength : kUnitValue;
  // The angle that the surface's V side fills at the near distance; the aspect then covers the U
  // side, so the view frames the surface.
  const float fov = d * std::atan(edgeVLength * guest_data::kLevelMeshExtentScale / nearDistance);
  GfxUtil_MatrixPerspectiveFovLH(&planeProjection, fov, aspect, nearDistance, guest_data::kLevelMeshFarPlane);
}

// Redirects the scene into the reflection surfaces. EndReflection rebinds the saved surfaces but
// leaves the view and projection set here, so the caller must set the main camera's again before
// drawing the main scene.
void LevelMesh::BeginReflection(Renderer* renderer) {
  GfxDevice* device = renderer->mainDevice;
  if (renderer->mainEffect != nullptr) renderer->mainEffect->SetFloatArray(renderer->GetHandle(3), &mirrorEye.x, 3);
  GfxMatrix view = planeView;
  GfxMatrix projection = planeProjection;
  renderer->SetViewMatrix(&view);
  renderer->SetProjectionMatrix(&projection);
  // Drops references left by an earlier begin that had no matching end, before the fields are
  // overwritten.
  ReleaseResource(savedRenderTarget);
  ReleaseResource(savedDepthSurface);
  savedRenderTarget = Gfx_GetRenderTarget(device, 0);
  savedDepthSurface = Gfx_GetDepthStencilSurface(device);
  Gfx_SetRenderTarget(device, 0, colourSurface);
  Gfx_SetDepthStencilSurface(device, depthSurface);
  Gfx_Clear(device, 0, nullptr, 0x1F, 0, renderer->clearDepth, guest_data::kSceneStencilClear);
}

void LevelMesh::EndReflection(Renderer* renderer) {
  GfxDevice* device = renderer->mainDevice;
  auto resolve = [&] {
    Gfx_Resolve(device, 0x300, nullptr, targetTexture, nullptr, 0, 0, nullptr, renderer->clearDepth, 0, nullptr);
  };
  // The post pass samples targetTexture, so the scene must be resolved into it first. The chain's
  // last item draws into colourSurface, still bound, and a second resolve stores that result.
  resolve();
  if (postPassEffectIndex != -1) {
    Renderer::DrawScreenPass(renderer->effectLibrary, renderer, kReflectionFormat, postPassEffectIndex, targetTexture);
    resolve();
  }
  // Rebound only after the last resolve, which reads the surface that is bound at the time.
  RebindSaved(device, savedRenderTarget, false);
  RebindSaved(device, savedDepthSurface, true);
}

// Does nothing unless surfacePass is set. The intensity goes into parameter 0 of the set's first
// item and stays there for later passes of that set.
void LevelMesh::DrawSurfacePass(Renderer* renderer, float) {
  if (surfacePass == 0) return;
  if (renderer->effectLibrary != nullptr)
    renderer->effectLibrary->SetStepOverride(surfacePassEffectIndex, 0, 0, surfacePassIntensity);
  Renderer::DrawScreenPass(renderer->effectLibrary, renderer, kSurfacePassFormat, surfacePassEffectIndex,
                           surfacePassTexture);
}

bool LevelMesh::IsTranslucent() const { return meshOpacity < kUnitValue; }

void LevelMesh::Draw(Renderer* renderer) {
  const bool blended = meshOpacity < kUnitValue || hasOwnTexture != 0;
  const uint32_t flags = materialFlagWord | (blended ? kLevelMeshBlendedFlag : 0);
  // The blended flag is part of the test, so the renderer's current pass can take or refuse the
  // mesh according to whether it blends.
  if (renderer->GetPassVariant(flags) == 0 || effect == nullptr) return;
  GfxDevice* device = renderer->mainDevice;
  Gfx_SetVertexDeclaration(device, vertexDeclaration);
  effect->SetTexture(parameterHandles[0], targetTexture);
  effect->SetFloat(parameterHandles[2], meshOpacity);
  uint32_t saved_blend = 0;
  uint32_t saved_src = 0;
  uint32_t saved_dest = 0;
  if (blended) {
    // The device state is shared with other drawing, so the three blend values are saved here and
    // put back after the meshes.
    saved_blend = Gfx_GetAlphaBlendEnable(device);
    saved_src = Gfx_GetSrcBlend(device);
    saved_dest = Gfx_GetDestBlend(device);
    Gfx_SetAlphaBlendEnable(device, 1);
    Gfx_SetSrcBlend(device, 6);
    Gfx_SetDestBlend(device, 7);
  }
  uint32_t lod_bias;
  // The sampler state takes the raw 32 bits of the bias, not its value converted to an integer.
  std::memcpy(&lod_bias, &guest_data::kLevelMeshLodBias, sizeof lod_bias);
  for (int32_t i = 0; i < meshCount; ++i) {
    GfxMesh* mesh = meshes[i];
    if (mesh == nullptr) continue;
    GfxMatrix m;
    // Row-vector order: mesh to world, then view, then projection. The renderer's current matrices
    // are used, so the main camera must be set by now.
    GfxUtil_MatrixMultiply(&m, &meshMatrices[i], &renderer->viewMatrix);
    GfxUtil_MatrixMultiply(&m, &m, &renderer->projectionMatrix);
    effect->SetMatrix(parameterHandles[1], &m);
    uint32_t subsets = 0;
    // A null table asks for the number of subsets alone.
    mesh->GetAttributeTable(nullptr, &subsets);
    for (uint32_t j = 0; j < subsets; ++j) {
      uint32_t passes = 0;
      // A subset whose effect does not begin is passed over without End, which pairs only with a
      // successful Begin.
      if (effect->Begin(&passes, 7) < 0) continue;
      for (uint32_t pass = 0; pass < passes; ++pass) {
        effect->BeginPass(pass);
        // Set after BeginPass so that sampler states applied by the pass do not replace them.
        for (uint32_t sampler = 0; sampler < 3; ++sampler) SetSamplerStates(device, sampler, 1, 1, 2, lod_bias);
        mesh->DrawSubset(j);
        effect->EndPass();
      }
      effect->End();
    }
  }
  if (blended) {
    Gfx_SetAlphaBlendEnable(device, saved_blend);
    Gfx_SetSrcBlend(device, saved_src);
    Gfx_SetDestBlend(device, saved_dest);
  }
}
