/*
 * Implements an indexed triangle mesh that lives in device buffers, with helpers that measure and
 * build vertex declarations and compute normals and bounding spheres. Creation validates the
 * declaration and sizes, then allocates; from there a mesh is locked, drawn, cloned, cleaned or
 * reordered through the same index accessors, which hide the 16 or 32-bit index width. Vertex and
 * index bytes sit in reference-counted resources that must be marked changed around writes, while
 * face attributes are plain memory. Drawing by attribute id uses a stored range table if there is
 * one and otherwise scans the attributes. The free functions forward to the methods after a null
 * check, and each draw is also recorded in a list shared by the process.
 */
#include "platform/sdk/gfxutil/gfxutil_mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <numeric>
#include <unordered_map>

#include "platform/sdk/gfxutil/gfxutil_mesh_control.h"

namespace {

// Doubles as "not assigned" for vertices and dropped faces. Being the largest uint32_t, it fails
// every "n < faces" test, so remapping code needs no separate check for it.
constexpr uint32_t kNoFace = 0xFFFFFFFFu;
constexpr size_t kMaxVertexBytes = size_t{64} << 20;  // the runtime's largest buffer; refuses absurd counts from files

// Held while a draw record is appended and while the list is cleared.
std::mutex g_draw_mutex;
std::vector<gfxutil::mesh_control::SubsetDraw> g_draws;
// Raised once in GfxMesh::Create and lowered in the destructor, so a creation that fails halfway
// still balances.
std::atomic<int> g_live_meshes{0};

// First match wins. The stream is not compared, so callers that touch vertex memory must check for
// stream 0 themselves. The result points into decl and dies when the declaration is reassigned.
const GfxVertexElement* FindElement(const gfxutil::Vector<GfxVertexElement>& decl, uint8_t usage, uint8_t index) {
  for (const GfxVertexElement& e : decl)
    if (e.usage == usage && e.usage_index == index) return &e;
  return nullptr;
}


// Copies one element value between layouts; float vectors convert by component, other types copy bytes.
void ConvertElement(const uint8_t* from, uint32_t from_type, uint8_t* to, uint32_t to_type) {
  const uint32_t nf = GfxUtil_GetDeclFloatCount(from_type), nt = GfxUtil_GetDeclFloatCount(to_type);
  if (nf && nt) {
    // Components the source lacks become 0, w included: Float2 (3, 4) widens to Float4 (3, 4, 0,
    // 0), and narrowing Float4 to Float2 just drops z and w.
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(v, from, nf * sizeof(float));
    std::memcpy(to, v, nt * sizeof(float));
  } else if (from_type == to_type || (GfxUtil_GetDeclTypeSize(from_type) == 4 && GfxUtil_GetDeclTypeSize(to_type) == 4)) {
    // Different types are copied as raw bits only if both take 4 bytes, such as Color to UByte4.
    // Any other pair, such as Short4 to Float16x4, leaves the destination as it was.
    std::memcpy(to, from, GfxUtil_GetDeclTypeSize(to_type));
  }
}

// Takes the first bytes of the vertex as the position without consulting the declaration. The
// index is widened before the multiply so that the byte offset is computed in size_t.
const float* Position(const GfxMesh& mesh, uint32_t vertex) {
  return reinterpret_cast<const float*>(mesh.vertex_data() + size_t{vertex} * mesh.GetNumBytesPerVertex());
}

}  // namespace

// A result of 0 means "not a float vector", which callers use as a type test.
uint32_t GfxUtil_GetDeclFloatCount(uint32_t type) {
  switch (type) {
    case kGfxDeclTypeFloat1: return 1;
    case kGfxDeclTypeFloat2: return 2;
    case kGfxDeclTypeFloat3: return 3;
    case kGfxDeclTypeFloat4: return 4;
    default: return 0;
  }
}

uint32_t GfxUtil_GetDeclTypeSize(uint32_t type) {
  if (uint32_t n = GfxUtil_GetDeclFloatCount(type)) return n * 4;
  switch (type) {
    case kGfxDeclTypeColor:
    case kGfxDeclTypeUByte4:
    case kGfxDeclTypeUByte4N:
    case kGfxDeclTypeShort2:
    case kGfxDeclTypeFloat16x2: return 4;
    case kGfxDeclTypeShort4:
    case kGfxDeclTypeFloat16x4: return 8;
    default: break;
  }
  // Size 0 marks an unknown type; GfxMesh::Create and UpdateSemantics refuse a declaration that
  // contains one.
  return 0;
}

// Counts the elements before the end marker, whose stream is 0xFF. The scan stops at
// kGfxMaxDeclLength, so a result equal to that limit means no marker was found, and callers treat
// it as invalid.
uint32_t GfxUtil_GetDeclLength(const GfxVertexElement* declaration) {
  if (!declaration) return 0;
  uint32_t n = 0;
  while (n < kGfxMaxDeclLength && declaration[n].stream != 0xFF) ++n;
  return n;
}

// The size is the furthest end of any element in the stream, not the sum of sizes, so gaps count:
// a Float3 at offset 0 and a Float2 at offset 24 give 32.
uint32_t GfxUtil_GetDeclVertexSize(const GfxVertexElement* declaration, uint32_t stream) {
  uint32_t size = 0;
  const uint32_t n = GfxUtil_GetDeclLength(declaration);
  for (uint32_t i = 0; i < n; ++i)
    if (declaration[i].stream == stream)
      size = std::max(size, uint32_t{declaration[i].offset} + GfxUtil_GetDeclTypeSize(declaration[i].type));
  return size;
}

bool GfxUtil_DeclaratorFromFVF(uint32_t fvf, GfxVertexElement declaration[kGfxMaxDeclLength]) {
  // Any flag outside these four fails the call, as does a format without a position, before
  // anything is written.
  if ((fvf & ~(kGfxFvfXyz | kGfxFvfNormal | kGfxFvfDiffuse | kGfxFvfTex1)) != 0 || !(fvf & kGfxFvfXyz)) return false;
  uint32_t n = 0;
  uint16_t offset = 0;
  // Appends an element at the running offset, so the order of the calls below fixes the layout.
  // With all four flags the offsets are 0, 12, 24 and 28, for a 36-byte vertex.
  auto add = [&](uint32_t type, uint8_t usage) {
    declaration[n++] = GfxVertexElement{0, offset, type, 0, usage, 0, 0};
    offset = static_cast<uint16_t>(offset + GfxUtil_GetDeclTypeSize(type));
  };
  add(kGfxDeclTypeFloat3, kGfxUsagePosition);
  if (fvf & kGfxFvfNormal) add(kGfxDeclTypeFloat3, kGfxUsageNormal);
  if (fvf & kGfxFvfDiffuse) add(kGfxDeclTypeColor, kGfxUsageColor);
  if (fvf & kGfxFvfTex1) add(kGfxDeclTypeFloat2, kGfxUsageTexCoord);
  declaration[n] = kGfxDeclEnd;
  return true;
}

// The object deletes itself when the last reference goes, so the caller must not touch it after a
// return of 0.
uint32_t GfxBuffer::Release() {
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

int32_t GfxUtil_CreateBuffer(size_t size, GfxBuffer** buffer) {
  if (!buffer) return kGfxUtilInvalidCall;
  *buffer = new (std::nothrow) GfxBuffer(size);
  return *buffer ? kGfxOk : kGfxOutOfMemory;
}

// All arguments are checked before anything is allocated, and *mesh stays null on every failure
// after the first check. On success the caller owns the new mesh and gives it back with Release.
int32_t GfxMesh::Create(uint32_t faces, uint32_t vertices, uint32_t options, const GfxVertexElement* declaration,
                        GfxDevice* device, GfxMesh** mesh) {
  if (!mesh) return kGfxUtilInvalidCall;
  *mesh = nullptr;
  const uint32_t length = GfxUtil_GetDeclLength(declaration);
  // A length equal to the maximum is refused too, because GetDeclaration must fit the end marker
  // into an array of kGfxMaxDeclLength.
  if (length == 0 || length >= kGfxMaxDeclLength) return kGfxUtilInvalidCall;
  for (uint32_t i = 0; i < length; ++i)
    if (GfxUtil_GetDeclTypeSize(declaration[i].type) == 0) return kGfxUtilInvalidCall;
  // Only stream 0 has storage in a mesh, so elements of other streams do not add to the stride and
  // a declaration without stream 0 is refused.
  const uint32_t stride = GfxUtil_GetDeclVertexSize(declaration, 0);
  if (stride == 0) return kGfxUtilInvalidCall;
  // 16-bit indices cannot name more than 65536 vertices.
  if (!(options & kGfxMesh32Bit) && vertices > 0x10000u) return kGfxUtilInvalidCall;
  const size_t index_width = (options & kGfxMesh32Bit) ? 4 : 2;
  // The products are formed in size_t so that they do not wrap at 32 bits. The limit also keeps
  // the later casts of these byte counts to uint32_t lossless.
  if (size_t{vertices} * stride > kMaxVertexBytes || size_t{faces} * 3 * index_width > kMaxVertexBytes)
    return kGfxOutOfMemory;
  auto* m = new (std::nothrow) GfxMesh();
  if (!m) return kGfxOutOfMemory;
  m->faces_ = faces;
  m->stride_ = stride;
  m->options_ = options;
  m->device_ = device;
  Gfx_Device_AddRef(device);  // a mesh keeps its device alive
  // The device reference and the count are both taken before the first step that can fail, because
  // the failure path runs the destructor, which undoes both.
  ++g_live_meshes;
  bool made = m->ReplaceVertexBuffer(vertices);
  // A mesh without faces gets no index buffer at all, so index_buffer_ may be null in a valid
  // mesh.
  if (made && faces) {
    m->index_buffer_ = Gfx_CreateIndexBuffer(static_cast<uint32_t>(size_t{faces} * 3 * index_width), 0,
                                             index_width == 4 ? kGfxFormatIndex32 : kGfxFormatIndex16, 0);
    made = m->index_buffer_ != nullptr;
  }
  // The vectors report exhaustion by throwing; it is turned into a result code here so that the
  // half-built mesh is still released below.
  try {
    m->declaration_.assign(declaration, declaration + length);
    m->attributes_.assign(faces, 0);
  } catch (const std::bad_alloc&) {
    made = false;
  }
  if (!made) {
    m->Release();
    return kGfxOutOfMemory;
  }
  *mesh = m;
  return kGfxOk;
}

// Either buffer may be null, for an empty mesh or one whose creation failed partway. The device
// reference is dropped after the resources.
GfxMesh::~GfxMesh() {
  if (vertex_buffer_) Gfx_Resource_Release(vertex_buffer_);
  if (index_buffer_) Gfx_Resource_Release(index_buffer_);
  Gfx_Device_Release(device_);
  --g_live_meshes;
}

// Swaps in a buffer of the new size without copying the old contents; callers fill it. The new
// buffer is made before the old one is released, so a failure leaves the mesh unchanged. Zero
// vertices means a null buffer.
bool GfxMesh::ReplaceVertexBuffer(uint32_t vertices) {
  GfxVertexBuffer* buffer = nullptr;
  if (vertices) {
    buffer = Gfx_CreateVertexBuffer(static_cast<uint32_t>(size_t{vertices} * stride_), 0, 0);
    if (!buffer) return false;
  }
  if (vertex_buffer_) Gfx_Resource_Release(vertex_buffer_);
  vertex_buffer_ = buffer;
  vertices_ = vertices;
  return true;
}

uint32_t GfxMesh::Release() {
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

// The caller receives its own reference to the device and must release it.
int32_t GfxMesh::GetDevice(GfxDevice** device) {
  if (!device) return kGfxUtilInvalidCall;
  *device = device_;
  Gfx_Device_AddRef(device_);
  return kGfxOk;
}

// The array must hold kGfxMaxDeclLength elements. The marker fits because Create and
// UpdateSemantics only store declarations shorter than that.
int32_t GfxMesh::GetDeclaration(GfxVertexElement declaration[kGfxMaxDeclLength]) const {
  if (!declaration) return kGfxUtilInvalidCall;
  std::copy(declaration_.begin(), declaration_.end(), declaration);
  declaration[declaration_.size()] = kGfxDeclEnd;
  return kGfxOk;
}

// Relabels the existing bytes without moving or converting them, so the stride stays and each
// stream 0 element must end within it. A refused declaration leaves the old one in place.
int32_t GfxMesh::UpdateSemantics(const GfxVertexElement* declaration) {
  const uint32_t length = GfxUtil_GetDeclLength(declaration);
  if (length == 0 || length >= kGfxMaxDeclLength) return kGfxUtilInvalidCall;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t size = GfxUtil_GetDeclTypeSize(declaration[i].type);
    if (size == 0 || (declaration[i].stream == 0 && declaration[i].offset + size > stride_)) return kGfxUtilInvalidCall;
  }
  declaration_.assign(declaration, declaration + length);
  return kGfxOk;
}

// Marks the buffer changed on each call, even if the caller only reads. The pointer is null for a
// mesh without vertices and goes stale once ReplaceVertexBuffer runs.
uint8_t* GfxMesh::vertex_data() {
  if (!vertex_buffer_) return nullptr;
  Gfx_Resource_Changed(vertex_buffer_);
  return vertex_buffer_->bytes.data();
}

// A lock for writing marks the buffer changed when it is taken and again when it is given back, so that
// writes on either side of a draw reach it.
int32_t GfxMesh::LockVertexBuffer(uint32_t flags, void** data) {
  if (!data) return kGfxUtilInvalidCall;
  // Locks nest: each one is counted and needs its own unlock, and all of them hand out the same
  // memory.
  ++vertex_locks_;
  if (!(flags & kGfxLockReadOnly)) {
    ++vertex_writing_locks_;
    Gfx_Resource_Changed(vertex_buffer_);
  }
  *data = vertex_buffer_ ? vertex_buffer_->bytes.data() : nullptr;
  return kGfxOk;
}

int32_t GfxMesh::UnlockVertexBuffer() {
  if (vertex_locks_ == 0) return kGfxUtilInvalidCall;
  --vertex_locks_;
  // An unlock does not say which lock it ends, so writing locks are counted off first. With one
  // writing and one read-only lock held, the first unlock marks the buffer changed and the second
  // does not.
  if (vertex_writing_locks_ > 0) {
    --vertex_writing_locks_;
    Gfx_Resource_Changed(vertex_buffer_);
  }
  return kGfxOk;
}

// Follows the vertex lock: nested, counted, and marked changed at both ends when taken for
// writing. The data pointer is null for a mesh without faces.
int32_t GfxMesh::LockIndexBuffer(uint32_t flags, void** data) {
  if (!data) return kGfxUtilInvalidCall;
  ++index_locks_;
  if (!(flags & kGfxLockReadOnly)) {
    ++index_writing_locks_;
    Gfx_Resource_Changed(index_buffer_);
  }
  *data = index_buffer_ ? index_buffer_->bytes.data() : nullptr;
  return kGfxOk;
}

int32_t GfxMesh::UnlockIndexBuffer() {
  if (index_locks_ == 0) return kGfxUtilInvalidCall;
  --index_locks_;
  if (index_writing_locks_ > 0) {
    --index_writing_locks_;
    Gfx_Resource_Changed(index_buffer_);
  }
  return kGfxOk;
}

// Attributes are ordinary memory that no device resource mirrors, so there is nothing to mark
// changed and the flags do not matter.
int32_t GfxMesh::LockAttributeBuffer(uint32_t /*flags*/, uint32_t** data) {
  if (!data) return kGfxUtilInvalidCall;
  ++attribute_locks_;
  *data = attributes_.data();
  return kGfxOk;
}

int32_t GfxMesh::UnlockAttributeBuffer() {
  if (attribute_locks_ == 0) return kGfxUtilInvalidCall;
  --attribute_locks_;
  return kGfxOk;
}

// Requires face < faces_ and corner 0 to 2; nothing is checked here. Face 2, corner 1 is index 7,
// at byte 14 with 16-bit indices and byte 28 with 32-bit ones. The value itself may be out of the
// vertex range, so callers compare it before using it.
uint32_t GfxMesh::Index(uint32_t face, uint32_t corner) const {
  const size_t i = size_t{face} * 3 + corner;
  if (uses_32bit_indices()) {
    uint32_t v;
    std::memcpy(&v, index_buffer_->bytes.data() + i * 4, 4);
    return v;
  }
  uint16_t v;
  std::memcpy(&v, index_buffer_->bytes.data() + i * 2, 2);
  return v;
}

void GfxMesh::SetIndex(uint32_t face, uint32_t corner, uint32_t vertex) {
  Gfx_Resource_Changed(index_buffer_);
  const size_t i = size_t{face} * 3 + corner;
  if (uses_32bit_indices()) {
    std::memcpy(index_buffer_->bytes.data() + i * 4, &vertex, 4);
  } else {
    // Nothing is lost for a vertex within the mesh: Create caps 16-bit meshes at 65536 vertices,
    // so the highest number is 65535.
    const uint16_t v = static_cast<uint16_t>(vertex);
    std::memcpy(index_buffer_->bytes.data() + i * 2, &v, 2);
  }
}

namespace {

// Ordered by key, which is what makes RangesById return its ranges in ascending id.
template <typename V>
using IdMap = std::map<uint32_t, V, std::less<uint32_t>, gfxutil::SdkAllocator<std::pair<const uint32_t, V>>>;

}  // namespace

gfxutil::Vector<GfxAttributeRange> GfxMesh::RangesById() const {
  // Each id's range starts at its first face and counts its faces (exact when they are contiguous), and spans
  // the vertices those faces use.
  IdMap<GfxAttributeRange> by_id;
  IdMap<uint32_t> high;
  for (uint32_t f = 0; f < faces_; ++f) {
    // Inserts only at the first face of an id, which fixes face_start; later faces just raise the
    // count. Ids 5, 2, 5 yield id 2 with start 1 and count 1, then id 5 with start 0 and count 2.
    auto [it, added] = by_id.try_emplace(attributes_[f], GfxAttributeRange{attributes_[f], f, 0, UINT32_MAX, 0});
    ++it->second.face_count;
    uint32_t& top = high[attributes_[f]];
    for (uint32_t c = 0; c < 3; ++c) {
      it->second.vertex_start = std::min(it->second.vertex_start, Index(f, c));
      top = std::max(top, Index(f, c));
    }
  }
  gfxutil::Vector<GfxAttributeRange> ranges;
  for (auto& [id, r] : by_id) {
    // Both ends are included: vertices 4 to 9 give 9 - 4 + 1 = 6.
    r.vertex_count = high[id] - r.vertex_start + 1;
    ranges.push_back(r);
  }
  return ranges;
}

// Pass a null table to learn the count first. The count is output only and is not read as a
// capacity, so the table must already have room for every range.
int32_t GfxMesh::GetAttributeTable(GfxAttributeRange* table, uint32_t* count) const {
  if (!count) return kGfxUtilInvalidCall;
  const gfxutil::Vector<GfxAttributeRange> by_id =
      table_from_optimize_ ? gfxutil::Vector<GfxAttributeRange>{} : RangesById();
  const auto& ranges = table_from_optimize_ ? table_ : by_id;
  if (table) std::copy(ranges.begin(), ranges.end(), table);
  *count = static_cast<uint32_t>(ranges.size());
  return kGfxOk;
}

int32_t GfxMesh::SetAttributeTable(const GfxAttributeRange* table, uint32_t count) {
  if (count && !table) return kGfxUtilInvalidCall;
  // Each range must lie inside the mesh. The sums are made in size_t so that a huge start plus a
  // count cannot wrap round to a small number.
  for (uint32_t i = 0; i < count; ++i)
    if (size_t{table[i].face_start} + table[i].face_count > faces_ ||
        size_t{table[i].vertex_start} + table[i].vertex_count > vertices_)
      return kGfxUtilInvalidCall;
  table_.assign(table, table + count);
  // From here on the stored table decides what DrawSubset draws and GetAttributeTable returns,
  // wherever it came from. An empty table therefore makes every subset draw nothing.
  table_from_optimize_ = true;
  return kGfxOk;
}

// Draws the faces with this id, possibly in several calls. An id that no face uses draws nothing
// and still returns kGfxOk.
int32_t GfxMesh::DrawSubset(uint32_t attrib_id) {
  auto issue = [&](uint32_t first_face, uint32_t face_count, uint32_t min_vertex, uint32_t vertex_count) {
    {
      // Covers the record only; the lock is released before the device calls.
      std::lock_guard lock(g_draw_mutex);
      g_draws.push_back({this, device_, attrib_id, first_face * 3, face_count, min_vertex, vertex_count});
    }
    // The draw reads this mesh's own data, whatever was bound before.
    Gfx_SetStreamSource(device_, 0, vertex_buffer_, 0, stride_);
    Gfx_SetIndices(device_, index_buffer_);
    Gfx_DrawIndexedVertices(device_, kGfxTriangleList, 0, first_face * 3, face_count * 3);
  };
  if (table_from_optimize_) {
    // The same id can own several ranges, as after an optimize that did not sort, so the loop does
    // not stop at the first match.
    for (const GfxAttributeRange& r : table_)
      if (r.attrib_id == attrib_id && r.face_count) issue(r.face_start, r.face_count, r.vertex_start, r.vertex_count);
    return kGfxOk;
  }
  // Without a table every run of consecutive faces with the id is one draw.
  for (uint32_t f = 0; f < faces_;) {
    if (attributes_[f] != attrib_id) {
      ++f;
      continue;
    }
    // Ids 0, 0, 1, 0 drawn for id 0 give two draws: faces 0 to 1, then face 3. The vertex span is
    // recorded as the whole mesh because it is not measured here.
    const uint32_t start = f;
    while (f < faces_ && attributes_[f] == attrib_id) ++f;
    issue(start, f - start, 0, vertices_);
  }
  return kGfxOk;
}

// Builds a new mesh with its own declaration, index width and device, then converts the vertices
// one element at a time. Elements are paired by usage and usage index, so their order and offsets
// may differ between the two layouts.
int32_t GfxMesh::CloneMesh(uint32_t options, const GfxVertexElement* declaration, GfxDevice* device,
                           GfxMesh** clone) {
  if (!clone) return kGfxUtilInvalidCall;
  *clone = nullptr;
  GfxMesh* copy = nullptr;
  if (int32_t r = Create(faces_, vertices_, options, declaration, device, &copy); r != kGfxOk) return r;
  // An arbitrary declaration has no format code; CloneMeshFVF fills it in after this call.
  copy->fvf_ = 0;
  for (const GfxVertexElement& to : copy->declaration_) {
    if (to.stream != 0) continue;
    const GfxVertexElement* from = FindElement(declaration_, to.usage, to.usage_index);
    if (!from || from->stream != 0) continue;  // an element the source lacks starts as zeros
    for (uint32_t v = 0; v < vertices_; ++v)
      ConvertElement(vertex_data() + size_t{v} * stride_ + from->offset, from->type,
                     copy->vertex_data() + size_t{v} * copy->stride_ + to.offset, to.type);
  }
  // Going through Index and SetIndex converts between 16 and 32-bit indices when the options
  // differ.
  for (uint32_t f = 0; f < faces_; ++f)
    for (uint32_t c = 0; c < 3; ++c) copy->SetIndex(f, c, Index(f, c));
  copy->attributes_ = attributes_;
  // Faces and vertices keep their order in the clone, so the range table stays correct as it is.
  copy->table_ = table_;
  copy->table_from_optimize_ = table_from_optimize_;
  *clone = copy;
  return kGfxOk;
}

int32_t GfxMesh::CloneMeshFVF(uint32_t options, uint32_t fvf, GfxDevice* device, GfxMesh** clone) {
  GfxVertexElement declaration[kGfxMaxDeclLength];
  if (!GfxUtil_DeclaratorFromFVF(fvf, declaration)) return kGfxUtilInvalidCall;
  const int32_t r = CloneMesh(options, declaration, device, clone);
  if (r == kGfxOk) (*clone)->fvf_ = fvf;
  return r;
}

// Works in two steps: vertices at the same place are merged into points, then faces are matched
// along edges between those points. Entry f * 3 + c receives the face across the edge from corner
// c to the next corner, or kNoFace. The array needs three entries per face.
int32_t GfxMesh::GenerateAdjacency(float epsilon, uint32_t* adjacency) {
  if (!adjacency || stride_ < 12) return kGfxUtilInvalidCall;  // positions are the first three floats
  // Vertices within epsilon of an earlier vertex (on every axis) count as that point. Positions go into a grid
  // of epsilon-sized cells, so only the 27 cells around a vertex are searched.
  gfxutil::Vector<uint32_t> point(vertices_);
  // Negative and NaN values also end up as 0, which asks for exact matches.
  const float eps = epsilon > 0.0f ? epsilon : 0.0f;
  auto cell = [eps](float v) -> int64_t {
    if (std::isnan(v)) return int64_t{1} << 60;  // far from every real cell, and safe to step from
    // With exact matching the cell is the float's bit pattern, so equal coordinates share a cell
    // and no division by eps takes place.
    if (eps == 0.0f) {
      uint32_t bits;
      v = v == 0.0f ? 0.0f : v;  // -0 and +0 are one point
      std::memcpy(&bits, &v, 4);
      return bits;
    }
    // Floor, not truncation, keeps the cells equally wide across zero: with eps 0.1, 0.25 falls in
    // cell 2 and -0.05 in cell -1. The clamp keeps infinities and huge quotients convertible to
    // int64_t.
    return static_cast<int64_t>(std::clamp(std::floor(v / eps), -1e15f, 1e15f));
  };
  struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
  };
  struct CellHash {
    size_t operator()(const CellKey& k) const {
      // The different factors make the hash depend on which axis holds which value.
      return std::hash<int64_t>()(k.x) ^ (std::hash<int64_t>()(k.y) * 31) ^ (std::hash<int64_t>()(k.z) * 1009);
    }
  };
  std::unordered_multimap<CellKey, uint32_t, CellHash, std::equal_to<CellKey>,
                          gfxutil::SdkAllocator<std::pair<const CellKey, uint32_t>>>
      grid;
  grid.reserve(vertices_);
  // Coordinates at most eps apart lie in the same or adjoining cells, hence one step each way.
  // Exact matches share a cell, so no neighbours are searched.
  const int reach = eps == 0.0f ? 0 : 1;
  for (uint32_t v = 0; v < vertices_; ++v) {
    const float* p = Position(*this, v);
    const CellKey c{cell(p[0]), cell(p[1]), cell(p[2])};
    // A vertex starts as its own point; the loop conditions end the search as soon as this
    // changes.
    point[v] = v;
    for (int dx = -reach; dx <= reach && point[v] == v; ++dx)
      for (int dy = -reach; dy <= reach && point[v] == v; ++dy)
        for (int dz = -reach; dz <= reach && point[v] == v; ++dz) {
          auto [first, last] = grid.equal_range(CellKey{c.x + dx, c.y + dy, c.z + dz});
          for (auto it = first; it != last; ++it) {
            const float* q = Position(*this, it->second);
            // A NaN difference fails the comparison, so a vertex with a NaN coordinate is never
            // merged.
            if (std::fabs(q[0] - p[0]) <= eps && std::fabs(q[1] - p[1]) <= eps && std::fabs(q[2] - p[2]) <= eps) {
              point[v] = it->second;
              break;
            }
          }
        }
    // Only vertices that remain their own point enter the grid, so links are one level deep and do
    // not chain. With eps 1 and x at 0, 0.9 and 1.8, the second joins the first, but the third is
    // 1.8 from it and stays separate.
    if (point[v] == v) grid.emplace(c, v);
  }
  gfxutil::HashMap<uint64_t, uint32_t> edges;  // directed edge (from point, to point) -> face
  edges.reserve(size_t{faces_} * 3);
  auto key = [](uint32_t a, uint32_t b) { return (uint64_t{a} << 32) | b; };
  for (uint32_t f = 0; f < faces_; ++f)
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t a = Index(f, c), b = Index(f, (c + 1) % 3);
      // Edges are keyed by point, so faces meet even where a seam duplicates the vertices. If
      // several faces run the same edge in the same direction, emplace keeps the first. Indices
      // beyond the vertices are skipped.
      if (a < vertices_ && b < vertices_) edges.emplace(key(point[a], point[b]), f);
    }
  for (uint32_t f = 0; f < faces_; ++f)
    for (uint32_t c = 0; c < 3; ++c) {
      adjacency[f * 3 + c] = kNoFace;
      const uint32_t a = Index(f, c), b = Index(f, (c + 1) % 3);
      if (a >= vertices_ || b >= vertices_) continue;
      auto it = edges.find(key(point[b], point[a]));  // the neighbour runs the shared edge the other way
      // Faces (0, 1, 2) and (2, 1, 3) share edge 1-2 in opposite directions, so entry 1 of the
      // first names the second and entry 0 of the second names the first. The test against f stops
      // a face that runs an edge both ways from being its own neighbour.
      if (it != edges.end() && it->second != f) adjacency[f * 3 + c] = it->second;
    }
  return kGfxOk;
}

// Computes the new face and vertex orders first, saves the old data, then rewrites the mesh
// through those maps. Face and vertex remaps are reported as new-to-old: entry i holds the old
// number of new item i.
int32_t GfxMesh::OptimizeInplace(uint32_t flags, const uint32_t* adjacency_in, uint32_t* adjacency_out,
                                 uint32_t* face_remap, GfxBuffer** vertex_remap) {
  if (vertex_remap) *vertex_remap = nullptr;
  gfxutil::Vector<uint32_t> new_to_old_face(faces_);
  std::iota(new_to_old_face.begin(), new_to_old_face.end(), 0u);
  // The sort is stable, so faces with the same id keep their relative order. The vertex cache flag
  // turns on this sort as well as the compaction below.
  if (flags & (kGfxOptimizeAttrSort | kGfxOptimizeVertexCache))
    std::stable_sort(new_to_old_face.begin(), new_to_old_face.end(),
                     [&](uint32_t a, uint32_t b) { return attributes_[a] < attributes_[b]; });
  // Compaction renumbers vertices in order of first use, dropping unused ones.
  gfxutil::Vector<uint32_t> old_to_new_vertex(vertices_, kNoFace);
  gfxutil::Vector<uint32_t> new_to_old_vertex;
  if (flags & (kGfxOptimizeCompact | kGfxOptimizeVertexCache)) {
    for (uint32_t nf : new_to_old_face)
      for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t v = Index(nf, c);
        if (v < vertices_ && old_to_new_vertex[v] == kNoFace) {
          // The next free number is the current length of the list: indices 5, 2, 5 map vertex 5
          // to 0 and vertex 2 to 1.
          old_to_new_vertex[v] = static_cast<uint32_t>(new_to_old_vertex.size());
          new_to_old_vertex.push_back(v);
        }
      }
  } else {
    new_to_old_vertex.resize(vertices_);
    std::iota(new_to_old_vertex.begin(), new_to_old_vertex.end(), 0u);
    old_to_new_vertex = new_to_old_vertex;
  }
  // The indices are rewritten in place below, and a face may be overwritten before its old values
  // have been read, so they are saved first.
  gfxutil::Vector<uint32_t> old_index(size_t{faces_} * 3);
  for (uint32_t f = 0; f < faces_; ++f)
    for (uint32_t c = 0; c < 3; ++c) old_index[f * 3 + c] = Index(f, c);
  // Must be copied before ReplaceVertexBuffer releases the old buffer.
  const gfxutil::Vector<uint8_t> old_vertices(vertex_data(), vertex_data() + size_t{vertices_} * stride_);
  const gfxutil::Vector<uint32_t> old_attributes = attributes_;
  // Nothing in the mesh has changed up to this point, so a failure leaves it intact. On success
  // vertices_ is already the new count, which the copy loop relies on.
  if (!ReplaceVertexBuffer(static_cast<uint32_t>(new_to_old_vertex.size()))) return kGfxOutOfMemory;
  for (uint32_t v = 0; v < vertices_; ++v)
    std::memcpy(vertex_data() + size_t{v} * stride_, old_vertices.data() + size_t{new_to_old_vertex[v]} * stride_,
                stride_);
  gfxutil::Vector<uint32_t> old_to_new_face(faces_);
  for (uint32_t nf = 0; nf < faces_; ++nf) {
    const uint32_t of = new_to_old_face[nf];
    old_to_new_face[of] = nf;
    attributes_[nf] = old_attributes[of];
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t v = old_index[of * 3 + c];
      // The map still has the old vertex count as its size, so this test catches indices that were
      // out of range to begin with; they become 0.
      SetIndex(nf, c, v < old_to_new_vertex.size() ? old_to_new_vertex[v] : 0);
    }
  }
  if (adjacency_out) {
    // Assembled in a temporary, so adjacency_out may be the same array as adjacency_in. Without an
    // input, every entry is kNoFace.
    gfxutil::Vector<uint32_t> adjacency(size_t{faces_} * 3, kNoFace);
    if (adjacency_in)
      for (uint32_t nf = 0; nf < faces_; ++nf)
        for (uint32_t c = 0; c < 3; ++c) {
          // Two translations are needed: the row is found by the old face number, and the
          // neighbour stored in it is turned into a new one.
          const uint32_t n = adjacency_in[new_to_old_face[nf] * 3 + c];
          adjacency[nf * 3 + c] = n < faces_ ? old_to_new_face[n] : kNoFace;
        }
    std::copy(adjacency.begin(), adjacency.end(), adjacency_out);
  }
  if (face_remap) std::copy(new_to_old_face.begin(), new_to_old_face.end(), face_remap);
  // If this buffer cannot be made, *vertex_remap stays null and the call still succeeds, since the
  // mesh itself is finished.
  if (vertex_remap && GfxUtil_CreateBuffer(new_to_old_vertex.size() * 4, vertex_remap) == kGfxOk)
    std::copy(new_to_old_vertex.begin(), new_to_old_vertex.end(), static_cast<uint32_t*>((*vertex_remap)->GetBufferPointer()));
  // One range per run of faces with the same id, spanning the vertices those faces use.
  table_.clear();
  // Unlike RangesById this does not gather an id's scattered faces: without a sort, ids 0, 1, 0
  // give three ranges, two of them for id 0.
  for (uint32_t f = 0; f < faces_;) {
    GfxAttributeRange r{attributes_[f], f, 0, std::numeric_limits<uint32_t>::max(), 0};
    uint32_t high = 0;
    while (f < faces_ && attributes_[f] == r.attrib_id) {
      for (uint32_t c = 0; c < 3; ++c) {
        r.vertex_start = std::min(r.vertex_start, Index(f, c));
        high = std::max(high, Index(f, c));
      }
      ++f;
      ++r.face_count;
    }
    r.vertex_count = high - r.vertex_start + 1;
    table_.push_back(r);
  }
  table_from_optimize_ = true;
  return kGfxOk;
}

// The wrappers from here on accept a null mesh: counts and getters return 0, and calls with a
// result code return kGfxUtilInvalidCall.
uint32_t GfxUtil_MeshAddRef(GfxMesh* mesh) { return mesh ? mesh->AddRef() : 0; }
uint32_t GfxUtil_MeshRelease(GfxMesh* mesh) { return mesh ? mesh->Release() : 0; }
uint32_t GfxUtil_MeshGetFaceCount(const GfxMesh* mesh) { return mesh ? mesh->GetNumFaces() : 0; }
uint32_t GfxUtil_MeshGetVertexCount(const GfxMesh* mesh) { return mesh ? mesh->GetNumVertices() : 0; }
uint32_t GfxUtil_MeshGetVertexStride(const GfxMesh* mesh) { return mesh ? mesh->GetNumBytesPerVertex() : 0; }
uint32_t GfxUtil_MeshGetVertexFormat(const GfxMesh* mesh) { return mesh ? mesh->GetFVF() : 0; }
uint32_t GfxUtil_MeshGetOptions(const GfxMesh* mesh) { return mesh ? mesh->GetOptions() : 0; }

// A non-null result carries a reference that the caller must release.
GfxDevice* GfxUtil_MeshGetDevice(GfxMesh* mesh) {
  GfxDevice* device = nullptr;
  if (mesh) mesh->GetDevice(&device);
  return device;
}

int32_t GfxUtil_MeshGetDeclaration(const GfxMesh* mesh, GfxVertexElement declaration[kGfxMaxDeclLength]) {
  return mesh ? mesh->GetDeclaration(declaration) : kGfxUtilInvalidCall;
}
int32_t GfxUtil_MeshUpdateSemantics(GfxMesh* mesh, const GfxVertexElement* declaration) {
  return mesh ? mesh->UpdateSemantics(declaration) : kGfxUtilInvalidCall;
}
int32_t GfxUtil_MeshLockVertices(GfxMesh* mesh, uint32_t flags, void** data) {
  return mesh ? mesh->LockVertexBuffer(flags, data) : kGfxUtilInvalidCall;
}
int32_t GfxUtil_MeshUnlockVertices(GfxMesh* mesh) { return mesh ? mesh->UnlockVertexBuffer() : kGfxUtilInvalidCall; }
int32_t GfxUtil_MeshLockIndices(GfxMesh* mesh, uint32_t flags, void** data) {
  return mesh ? mesh->LockIndexBuffer(flags, data) : kGfxUtilInvalidCall;
}
int32_t GfxUtil_MeshUnlockIndices(GfxMesh* mesh) { return mesh ? mesh->UnlockIndexBuffer() : kGfxUtilInvalidCall; }
int32_t GfxUtil_MeshGetAttributeTable(const GfxMesh* mesh, GfxAttributeRange* table, uint32_t* count) {
  return mesh ? mesh->GetAttributeTable(table, count) : kGfxUtilInvalidCall;
}
int32_t GfxUtil_MeshDrawSubset(GfxMesh* mesh, uint32_t attrib_id) {
  return mesh ? mesh->DrawSubset(attrib_id) : kGfxUtilInvalidCall;
}
int32_t GfxUtil_MeshClone(GfxMesh* mesh, uint32_t options, const GfxVertexElement* declaration, GfxDevice* device,
                          GfxMesh** clone) {
  return mesh ? mesh->CloneMesh(options, declaration, device, clone) : kGfxUtilInvalidCall;
}
int32_t GfxUtil_MeshGenerateAdjacency(GfxMesh* mesh, float epsilon, uint32_t* adjacency) {
  return mesh ? mesh->GenerateAdjacency(epsilon, adjacency) : kGfxUtilInvalidCall;
}
int32_t GfxUtil_MeshOptimizeInPlace(GfxMesh* mesh, uint32_t flags, const uint32_t* adjacency_in,
                                    uint32_t* adjacency_out, uint32_t* face_remap, GfxBuffer** vertex_remap) {
  return mesh ? mesh->OptimizeInplace(flags, adjacency_in, adjacency_out, face_remap, vertex_remap)
              : kGfxUtilInvalidCall;
}

// Builds a new mesh without the faces that name a vertex twice, and leaves the source's faces and
// vertices as they were. All vertices are kept, even those no longer used, so vertex numbers stay
// valid. The caller owns *clean and, when one is made, *errors.
int32_t GfxUtil_CleanMesh(GfxMesh* mesh, const uint32_t* adjacency_in, GfxMesh** clean, uint32_t* adjacency_out,
                          GfxBuffer** errors) {
  if (errors) *errors = nullptr;
  if (!mesh || !clean) return kGfxUtilInvalidCall;
  *clean = nullptr;
  const uint32_t faces = mesh->GetNumFaces();
  gfxutil::Vector<uint32_t> source_adjacency(size_t{faces} * 3);
  if (adjacency_in)
    std::copy(adjacency_in, adjacency_in + source_adjacency.size(), source_adjacency.begin());
  else
    mesh->GenerateAdjacency(0.0f, source_adjacency.data());
  gfxutil::Vector<uint32_t> kept;
  gfxutil::Vector<uint32_t> old_to_new(faces, kNoFace);
  for (uint32_t f = 0; f < faces; ++f) {
    const uint32_t a = mesh->Index(f, 0), b = mesh->Index(f, 1), c = mesh->Index(f, 2);
    // The test compares indices, not positions, so a face with three different vertices at one
    // place is kept.
    if (a == b || b == c || a == c) continue;  // a face that covers no area
    old_to_new[f] = static_cast<uint32_t>(kept.size());
    kept.push_back(f);
  }
  GfxVertexElement declaration[kGfxMaxDeclLength];
  mesh->GetDeclaration(declaration);
  GfxMesh* out = nullptr;
  if (int32_t r = GfxMesh::Create(static_cast<uint32_t>(kept.size()), mesh->GetNumVertices(), mesh->GetOptions(),
                                  declaration, mesh->device(), &out);
      r != kGfxOk)
    return r;
  // The declaration is the source's own, so its format code still describes the new mesh.
  out->set_fvf(mesh->GetFVF());
  // copy_n, not memcpy: a mesh without vertices has no vertex memory at all.
  std::copy_n(mesh->vertex_data(), size_t{mesh->GetNumVertices()} * mesh->GetNumBytesPerVertex(), out->vertex_data());
  gfxutil::Vector<uint32_t> adjacency(kept.size() * 3);
  for (uint32_t nf = 0; nf < kept.size(); ++nf) {
    out->attributes()[nf] = mesh->attributes()[kept[nf]];
    for (uint32_t c = 0; c < 3; ++c) {
      out->SetIndex(nf, c, mesh->Index(kept[nf], c));
      const uint32_t n = source_adjacency[kept[nf] * 3 + c];
      // A neighbour that was removed maps to kNoFace, so the edge becomes open and is not joined
      // to the face beyond the gap.
      adjacency[nf * 3 + c] = n < faces ? old_to_new[n] : kNoFace;
    }
  }
  if (adjacency_out) std::copy(adjacency.begin(), adjacency.end(), adjacency_out);
  // The report is made only when something was dropped: 10 faces with 8 kept gives "2 degenerate
  // faces removed". The extra byte holds the terminating zero, and failing to make the buffer does
  // not fail the call.
  if (errors && kept.size() != faces) {
    const std::string text = std::to_string(faces - kept.size()) + " degenerate faces removed";
    if (GfxUtil_CreateBuffer(text.size() + 1, errors) == kGfxOk)
      std::memcpy((*errors)->GetBufferPointer(), text.c_str(), text.size() + 1);
  }
  *clean = out;
  return kGfxOk;
}

// Sums the cross products of the faces around each vertex and normalizes the result. Adjacency is
// ignored, so vertices duplicated along a seam each get a normal from their own faces only.
int32_t GfxUtil_ComputeNormals(GfxMesh* mesh, const uint32_t* /*adjacency*/) {
  if (!mesh) return kGfxUtilInvalidCall;
  const GfxVertexElement* normal = FindElement(mesh->declaration(), kGfxUsageNormal, 0);
  const GfxVertexElement* position = FindElement(mesh->declaration(), kGfxUsagePosition, 0);
  // The normal must be exactly Float3, since 12 bytes are written to it; the position may be
  // Float3 or Float4. Both must be in stream 0, the only one the mesh stores.
  if (!normal || !position || normal->type != kGfxDeclTypeFloat3 || GfxUtil_GetDeclFloatCount(position->type) < 3 ||
      normal->stream != 0 || position->stream != 0)
    return kGfxUtilInvalidCall;
  const uint32_t n = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
  uint8_t* data = mesh->vertex_data();
  gfxutil::Vector<float> sums(size_t{n} * 3, 0.0f);
  auto p = [&](uint32_t v) { return reinterpret_cast<const float*>(data + size_t{v} * stride + position->offset); };
  for (uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
    const uint32_t i0 = mesh->Index(f, 0), i1 = mesh->Index(f, 1), i2 = mesh->Index(f, 2);
    // A face with an index past the vertices is left out, so neither the reads nor the sums leave
    // their arrays.
    if (i0 >= n || i1 >= n || i2 >= n) continue;
    const float* p0 = p(i0);
    const float* p1 = p(i1);
    const float* p2 = p(i2);
    const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    // Clockwise faces face the viewer in the left-handed convention: the normal is e1 x e2.
    const float c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // The cross product is not normalized: its length is twice the face's area, so larger faces
    // weigh more. Corners (0,0,0), (0,1,0), (1,0,0) add (0, 0, -1), which points at a viewer
    // looking along +z.
    for (uint32_t v : {i0, i1, i2})
      for (int k = 0; k < 3; ++k) sums[size_t{v} * 3 + k] += c[k];
  }
  for (uint32_t v = 0; v < n; ++v) {
    float* s = &sums[size_t{v} * 3];
    const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    float out[3] = {0.0f, 0.0f, 0.0f};
    // A vertex that no face uses, or whose sums cancel out, gets a zero normal and avoids a
    // division by zero.
    if (length > 0.0f)
      for (int k = 0; k < 3; ++k) out[k] = s[k] / length;
    std::memcpy(data + size_t{v} * stride + normal->offset, out, sizeof(out));
  }
  return kGfxOk;
}

// Centres the sphere on the average position and reaches to the farthest point, so it is not the
// smallest possible sphere. Points at x = 0, 0 and 3 give centre 1 and radius 2, where 1.5 would
// do.
int32_t GfxUtil_ComputeBoundingSphere(const GfxVector3* first_position, uint32_t count, uint32_t stride,
                                      GfxVector3* centre, float* radius) {
  // With count 0 the position pointer may be null, and the result is a zero sphere at the origin.
  if (!centre || !radius || (count && (!first_position || stride < sizeof(GfxVector3)))) return kGfxUtilInvalidCall;
  const auto* base = reinterpret_cast<const uint8_t*>(first_position);
  // Copies the bytes out, so the stride need not keep the positions aligned for float access.
  auto at = [&](uint32_t i) {
    float v[3];
    std::memcpy(v, base + size_t{i} * stride, sizeof(v));
    return std::array<float, 3>{v[0], v[1], v[2]};
  };
  // Summed in double so that adding many float positions loses less precision.
  double sum[3] = {0.0, 0.0, 0.0};
  for (uint32_t i = 0; i < count; ++i) {
    const auto v = at(i);
    for (int k = 0; k < 3; ++k) sum[k] += v[k];
  }
  float c[3] = {0.0f, 0.0f, 0.0f};
  if (count)
    for (int k = 0; k < 3; ++k) c[k] = static_cast<float>(sum[k] / count);
  // Squared distances are compared, which leaves a single square root at the end.
  float r2 = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const auto v = at(i);
    const float d[3] = {v[0] - c[0], v[1] - c[1], v[2] - c[2]};
    r2 = std::max(r2, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  std::memcpy(centre, c, sizeof(c));
  *radius = std::sqrt(r2);
  return kGfxOk;
}

namespace gfxutil::mesh_control {

// Returns the live list, not a copy: a later DrawSubset or ClearDraws changes it and can
// invalidate iterators into it.
const std::vector<SubsetDraw>& Draws() { return g_draws; }
void ClearDraws() {
  std::lock_guard lock(g_draw_mutex);
  g_draws.clear();
}
int LiveMeshes() { return g_live_meshes.load(); }

}  // namespace gfxutil::mesh_control
