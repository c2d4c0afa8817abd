#pragma once
// Meshes of the graphics utility library: vertex and index data in one vertex layout, a per-face attribute
// (subset) id, the attribute table, and the operations the loaders and the renderer use on them.

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfxutil/gfxutil_alloc.h"
#include "platform/sdk/gfxutil/gfxutil_anim.h"
#include "platform/sdk/gfxutil/gfxutil_mesh_types.h"

inline constexpr uint32_t kGfxMaxDeclLength = 65;  // elements, end marker included
inline constexpr GfxVertexElement kGfxDeclEnd = {kGfxDeclEndStream, 0, 0xFFFFFFFFu, 0, 0, 0, 0};

// Byte size of an element type; 0 for a type this library does not know.
uint32_t GfxUtil_GetDeclTypeSize(uint32_t type);
// Floats in an element type (1 to 4); 0 for a type that is not floats.
uint32_t GfxUtil_GetDeclFloatCount(uint32_t type);
uint32_t GfxUtil_GetDeclLength(const GfxVertexElement* declaration);
// Bytes per vertex of stream 0 (end of the furthest element).
uint32_t GfxUtil_GetDeclVertexSize(const GfxVertexElement* declaration, uint32_t stream);

// Fixed vertex format bits, for meshes made from a vertex format (the loaders' meshes).
inline constexpr uint32_t kGfxFvfXyz = 0x1;
inline constexpr uint32_t kGfxFvfNormal = 0x2;
inline constexpr uint32_t kGfxFvfDiffuse = 0x4;
inline constexpr uint32_t kGfxFvfTex1 = 0x8;
// Declaration of a vertex format; false for bits this library does not build.
bool GfxUtil_DeclaratorFromFVF(uint32_t fvf, GfxVertexElement declaration[kGfxMaxDeclLength]);

// Mesh options.
inline constexpr uint32_t kGfxMesh32Bit = 0x001;
inline constexpr uint32_t kGfxMeshSystemMem = 0x110;

// Lock flags: kGfxLockReadOnly (gfx.h).

// In-place optimisation flags.
inline constexpr uint32_t kGfxOptimizeCompact = 0x1000000;
inline constexpr uint32_t kGfxOptimizeAttrSort = 0x2000000;
inline constexpr uint32_t kGfxOptimizeVertexCache = 0x4000000;

struct GfxAttributeRange {
  uint32_t attrib_id;
  uint32_t face_start;
  uint32_t face_count;
  uint32_t vertex_start;
  uint32_t vertex_count;
};

// A reference-counted block of bytes (material lists, adjacency, bone combinations, error texts).
class GfxBuffer : public gfxutil::SdkObject {
 public:
  explicit GfxBuffer(size_t size) : bytes_(size) {}
  void* GetBufferPointer() { return bytes_.data(); }
  size_t GetBufferSize() const { return bytes_.size(); }
  uint32_t AddRef() { return ++references_; }
  uint32_t Release();

 private:
  ~GfxBuffer() = default;
  std::atomic<uint32_t> references_{1};  // shared between the loading thread and the main thread
  gfxutil::Vector<uint8_t> bytes_;
};
int32_t GfxUtil_CreateBuffer(size_t size, GfxBuffer** buffer);

// The vertex and index data are the graphics runtime's buffers, which draws bind; the rest is the library's.
class GfxMesh : public gfxutil::SdkObject {
 public:
  uint32_t AddRef() { return ++references_; }
  uint32_t Release();

  uint32_t GetNumFaces() const { return faces_; }
  uint32_t GetNumVertices() const { return vertices_; }
  uint32_t GetNumBytesPerVertex() const { return stride_; }
  uint32_t GetFVF() const { return fvf_; }
  uint32_t GetOptions() const { return options_; }
  // The device with one reference added for the caller.
  int32_t GetDevice(GfxDevice** device);
  int32_t GetDeclaration(GfxVertexElement declaration[kGfxMaxDeclLength]) const;
  // Takes a new declaration of the same vertex size (elements may be retyped or moved, not resized).
  int32_t UpdateSemantics(const GfxVertexElement* declaration);

  int32_t LockVertexBuffer(uint32_t flags, void** data);
  int32_t UnlockVertexBuffer();
  int32_t LockIndexBuffer(uint32_t flags, void** data);
  int32_t UnlockIndexBuffer();
  int32_t LockAttributeBuffer(uint32_t flags, uint32_t** data);
  int32_t UnlockAttributeBuffer();
  bool uses_32bit_indices() const { return (options_ & kGfxMesh32Bit) != 0; }

  // The attribute table; with a null table only the count is written. Before any optimisation the
  // table has one range per attribute id, in id order.
  int32_t GetAttributeTable(GfxAttributeRange* table, uint32_t* count) const;
  int32_t SetAttributeTable(const GfxAttributeRange* table, uint32_t count);
  // Binds the mesh's vertex buffer (stream 0) and index buffer, then issues an indexed triangle-list draw on
  // the mesh's device for every range with this attribute id.
  int32_t DrawSubset(uint32_t attrib_id);

  int32_t CloneMesh(uint32_t options, const GfxVertexElement* declaration, GfxDevice* device, GfxMesh** clone);
  int32_t CloneMeshFVF(uint32_t options, uint32_t fvf, GfxDevice* device, GfxMesh** clone);
  int32_t GenerateAdjacency(float epsilon, uint32_t* adjacency);
  int32_t OptimizeInplace(uint32_t flags, const uint32_t* adjacency_in, uint32_t* adjacency_out,
                          uint32_t* face_remap, GfxBuffer** vertex_remap);

  // Construction for the library's loaders and conversions.
  static int32_t Create(uint32_t faces, uint32_t vertices, uint32_t options, const GfxVertexElement* declaration,
                        GfxDevice* device, GfxMesh** mesh);
  // The vertices for writing (the vertex buffer counts as changed), or only to read them.
  uint8_t* vertex_data();
  const uint8_t* vertex_data() const { return vertex_buffer_ ? vertex_buffer_->bytes.data() : nullptr; }
  GfxVertexBuffer* vertex_buffer() const { return vertex_buffer_; }  // null for a mesh without vertices
  GfxIndexBuffer* index_buffer() const { return index_buffer_; }     // null for a mesh without faces
  uint32_t Index(uint32_t face, uint32_t corner) const;
  void SetIndex(uint32_t face, uint32_t corner, uint32_t vertex);
  gfxutil::Vector<uint32_t>& attributes() { return attributes_; }
  const gfxutil::Vector<uint32_t>& attributes() const { return attributes_; }
  const gfxutil::Vector<GfxVertexElement>& declaration() const { return declaration_; }
  void set_fvf(uint32_t fvf) { fvf_ = fvf; }
  bool vertices_locked() const { return vertex_locks_ > 0; }
  GfxDevice* device() const { return device_; }  // no reference added

 private:
  GfxMesh() = default;
  ~GfxMesh();
  // One range per attribute id, in id order, for a mesh that was never optimised.
  gfxutil::Vector<GfxAttributeRange> RangesById() const;
  // A new vertex buffer of `vertices` vertices in place of the old one; false when it cannot be made.
  bool ReplaceVertexBuffer(uint32_t vertices);

  std::atomic<uint32_t> references_{1};  // shared between the loading thread and the main thread
  uint32_t faces_ = 0, vertices_ = 0, stride_ = 0, fvf_ = 0, options_ = 0;
  GfxDevice* device_ = nullptr;
  gfxutil::Vector<GfxVertexElement> declaration_;  // without the end marker
  GfxVertexBuffer* vertex_buffer_ = nullptr;
  GfxIndexBuffer* index_buffer_ = nullptr;
  gfxutil::Vector<uint32_t> attributes_;
  gfxutil::Vector<GfxAttributeRange> table_;
  bool table_from_optimize_ = false;
  int vertex_locks_ = 0, index_locks_ = 0, attribute_locks_ = 0;
  // Of those, the locks for writing, whose unlock marks the buffer changed again.
  int vertex_writing_locks_ = 0, index_writing_locks_ = 0;
};

// Free-function forms of the mesh operations.
uint32_t GfxUtil_MeshAddRef(GfxMesh* mesh);
uint32_t GfxUtil_MeshRelease(GfxMesh* mesh);
uint32_t GfxUtil_MeshGetFaceCount(const GfxMesh* mesh);
uint32_t GfxUtil_MeshGetVertexCount(const GfxMesh* mesh);
uint32_t GfxUtil_MeshGetVertexStride(const GfxMesh* mesh);
uint32_t GfxUtil_MeshGetVertexFormat(const GfxMesh* mesh);
uint32_t GfxUtil_MeshGetOptions(const GfxMesh* mesh);
GfxDevice* GfxUtil_MeshGetDevice(GfxMesh* mesh);  // one reference added
int32_t GfxUtil_MeshGetDeclaration(const GfxMesh* mesh, GfxVertexElement declaration[kGfxMaxDeclLength]);
int32_t GfxUtil_MeshUpdateSemantics(GfxMesh* mesh, const GfxVertexElement* declaration);
int32_t GfxUtil_MeshLockVertices(GfxMesh* mesh, uint32_t flags, void** data);
int32_t GfxUtil_MeshUnlockVertices(GfxMesh* mesh);
int32_t GfxUtil_MeshLockIndices(GfxMesh* mesh, uint32_t flags, void** data);
int32_t GfxUtil_MeshUnlockIndices(GfxMesh* mesh);
int32_t GfxUtil_MeshGetAttributeTable(const GfxMesh* mesh, GfxAttributeRange* table, uint32_t* count);
int32_t GfxUtil_MeshDrawSubset(GfxMesh* mesh, uint32_t attrib_id);
int32_t GfxUtil_MeshClone(GfxMesh* mesh, uint32_t options, const GfxVertexElement* declaration, GfxDevice* device,
                          GfxMesh** clone);
int32_t GfxUtil_MeshGenerateAdjacency(GfxMesh* mesh, float epsilon, uint32_t* adjacency);
int32_t GfxUtil_MeshOptimizeInPlace(GfxMesh* mesh, uint32_t flags, const uint32_t* adjacency_in,
                                    uint32_t* adjacency_out, uint32_t* face_remap, GfxBuffer** vertex_remap);

// Removes degenerate faces (repeated corner indices); `adjacency_out` (3 per face of the clean mesh) may be the
// same array as `adjacency_in`. Errors, when asked for, are a text buffer.
int32_t GfxUtil_CleanMesh(GfxMesh* mesh, const uint32_t* adjacency_in, GfxMesh** clean, uint32_t* adjacency_out,
                          GfxBuffer** errors);
// Smooth vertex normals: the area-weighted sum of the face normals of every face that uses the vertex.
int32_t GfxUtil_ComputeNormals(GfxMesh* mesh, const uint32_t* adjacency);
// Centre = mean of the positions, radius = largest distance from it.
int32_t GfxUtil_ComputeBoundingSphere(const GfxVector3* first_position, uint32_t count, uint32_t stride,
                                      GfxVector3* centre, float* radius);
