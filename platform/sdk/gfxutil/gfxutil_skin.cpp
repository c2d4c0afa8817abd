/*
 * Holds skinning data per bone (name, offset matrix, weighted vertices) and converts a mesh into
 * one that can be drawn with a limited bone palette. The setters fill the bones first; the
 * conversion then turns the per-bone lists into per-vertex influences, groups faces whose bones
 * fit one palette, and repeats vertices for each group. Vertex numbers in the influences refer to
 * the mesh before conversion, so that mesh must have the vertex count given to Create.
 */
#include "platform/sdk/gfxutil/gfxutil_skin.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>

namespace {

struct Influence {
  uint32_t bone;
  float weight;
};

// Considers only stream 0 and usage index 0. The result points into the caller's array, and
// `length` leaves out the end marker.
const GfxVertexElement* FindUsage(const GfxVertexElement* decl, uint32_t length, uint8_t usage) {
  for (uint32_t i = 0; i < length; ++i)
    if (decl[i].usage == usage && decl[i].usage_index == 0 && decl[i].stream == 0) return &decl[i];
  return nullptr;
}

}  // namespace

int32_t GfxSkinInfo::Create(uint32_t vertices, uint32_t bones, GfxSkinInfo** skin) {
  if (!skin) return kGfxUtilInvalidCall;
  *skin = new (std::nothrow) GfxSkinInfo();
  if (!*skin) return kGfxOutOfMemory;
  (*skin)->vertices_ = vertices;
  (*skin)->bones_.resize(bones);
  // A bone whose offset is never set keeps the identity.
  for (Bone& b : (*skin)->bones_) GfxUtil_MatrixIdentity(&b.offset);
  return kGfxOk;
}

int32_t GfxSkinInfo::Clone(GfxSkinInfo** clone) const {
  if (!clone) return kGfxUtilInvalidCall;
  *clone = new (std::nothrow) GfxSkinInfo();
  if (!*clone) return kGfxOutOfMemory;
  // A failed allocation while copying releases the half-filled clone and nulls the output, so the
  // caller gets a whole copy or none.
  try {
    (*clone)->vertices_ = vertices_;
    (*clone)->bones_ = bones_;
  } catch (const std::bad_alloc&) {
    (*clone)->Release();
    *clone = nullptr;
    return kGfxOutOfMemory;
  }
  return kGfxOk;
}

uint32_t GfxSkinInfo::Release() {
  // The count is kept in a local because the members are gone after the delete.
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

const char* GfxSkinInfo::GetBoneName(uint32_t bone) const {
  // `named` tells a bone with an empty name from one that was never named. The returned pointer
  // goes into the stored string, so renaming the bone can invalidate it.
  if (bone >= bones_.size() || !bones_[bone].named) return nullptr;
  return bones_[bone].name.c_str();
}

int32_t GfxSkinInfo::SetBoneName(uint32_t bone, const char* name) {
  if (bone >= bones_.size() || !name) return kGfxUtilInvalidCall;
  bones_[bone].name = name;
  bones_[bone].named = true;
  return kGfxOk;
}

const GfxMatrix* GfxSkinInfo::GetBoneOffsetMatrix(uint32_t bone) const {
  return bone < bones_.size() ? &bones_[bone].offset : nullptr;
}

int32_t GfxSkinInfo::SetBoneOffsetMatrix(uint32_t bone, const GfxMatrix* matrix) {
  if (bone >= bones_.size() || !matrix) return kGfxUtilInvalidCall;
  bones_[bone].offset = *matrix;
  return kGfxOk;
}

uint32_t GfxSkinInfo::GetNumBoneInfluences(uint32_t bone) const {
  return bone < bones_.size() ? static_cast<uint32_t>(bones_[bone].vertices.size()) : 0;
}

// No capacity is passed: both arrays must have room for GetNumBoneInfluences(bone) entries.
int32_t GfxSkinInfo::GetBoneInfluence(uint32_t bone, uint32_t* vertices, float* weights) const {
  if (bone >= bones_.size() || !vertices || !weights) return kGfxUtilInvalidCall;
  std::copy(bones_[bone].vertices.begin(), bones_[bone].vertices.end(), vertices);
  std::copy(bones_[bone].weights.begin(), bones_[bone].weights.end(), weights);
  return kGfxOk;
}

int32_t GfxSkinInfo::SetBoneInfluence(uint32_t bone, uint32_t count, const uint32_t* vertices, const float* weights) {
  if (bone >= bones_.size() || (count && (!vertices || !weights))) return kGfxUtilInvalidCall;
  // Every index is checked before anything is stored, so a rejected call leaves the old influences
  // in place, and the code that uses these numbers as array indices need not check them again. A
  // count of zero clears the bone.
  for (uint32_t i = 0; i < count; ++i)
    if (vertices[i] >= vertices_) return kGfxUtilInvalidCall;
  bones_[bone].vertices.assign(vertices, vertices + count);
  bones_[bone].weights.assign(weights, weights + count);
  return kGfxOk;
}

int32_t GfxSkinInfo::GetMaxVertexInfluences(uint32_t* max) const {
  if (!max) return kGfxUtilInvalidCall;
  // Counts positive weights only and applies no cap, so the result can exceed the maximum that the
  // conversion reports after trimming.
  gfxutil::Vector<uint32_t> counts(vertices_, 0);
  for (const Bone& b : bones_)
    for (size_t i = 0; i < b.vertices.size(); ++i)
      if (b.weights[i] > 0.0f) ++counts[b.vertices[i]];
  *max = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
  return kGfxOk;
}

// Works in passes: trim the influences, sort and group the faces, extend the declaration, number
// the new vertices, then fill the mesh, its attribute table and the combination buffer. The source
// keeps its faces and vertices. On success the caller owns the blended mesh and the combination
// buffer, and must release both.
int32_t GfxSkinInfo::ConvertToIndexedBlendedMesh(GfxMesh* mesh, uint32_t options, uint32_t palette_size,
                                                 const uint32_t* adjacency_in, uint32_t* adjacency_out,
                                                 uint32_t* face_remap, GfxBuffer** vertex_remap,
                                                 uint32_t* max_vertex_influences, uint32_t* bone_combination_count,
                                                 GfxBuffer** bone_combinations, GfxMesh** blended) {
  // Cleared ahead of the argument checks so that a rejected call leaves no stale pointer here.
  if (vertex_remap) *vertex_remap = nullptr;
  // Palette indices are stored in bytes.
  if (!mesh || !blended || !bone_combinations || !bone_combination_count || palette_size == 0 || palette_size > 256)
    return kGfxUtilInvalidCall;
  *blended = nullptr;
  *bone_combinations = nullptr;
  // Influences are looked up by mesh vertex number, so the two counts must agree.
  if (mesh->GetNumVertices() != vertices_) return kGfxUtilInvalidCall;

  // Each vertex keeps its strongest influences, renormalised to a sum of one.
  gfxutil::Vector<gfxutil::Vector<Influence>> influences(vertices_);
  for (uint32_t b = 0; b < bones_.size(); ++b)
    for (size_t i = 0; i < bones_[b].vertices.size(); ++i)
      if (bones_[b].weights[i] > 0.0f) influences[bones_[b].vertices[i]].push_back({b, bones_[b].weights[i]});
  uint32_t largest = 0;
  for (auto& list : influences) {
    // The stable sort leaves equal weights in bone order, which makes the trimming repeatable.
    // Kept weights of 0.6 and 0.2 become 0.75 and 0.25. The sum cannot be zero where it divides,
    // since only positive weights were collected and an empty list skips the division.
    std::stable_sort(list.begin(), list.end(), [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    if (list.size() > kGfxMaxBlendInfluences) list.resize(kGfxMaxBlendInfluences);
    float sum = 0.0f;
    for (const Influence& i : list) sum += i.weight;
    for (Influence& i : list) i.weight /= sum;
    largest = std::max(largest, static_cast<uint32_t>(list.size()));
  }

  // Faces by material, then split wherever the bones of the next face would overflow the palette.
  const uint32_t faces = mesh->GetNumFaces();
  gfxutil::Vector<uint32_t> order(faces);
  std::iota(order.begin(), order.end(), 0u);
  // Sorting puts each material's faces side by side, so the grouping below need only look at the
  // last combination; stability keeps the mesh's face order within a material.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return mesh->attributes()[a] < mesh->attributes()[b]; });
  struct Combination {
    uint32_t attrib;
    gfxutil::Vector<uint32_t> bones;
    gfxutil::Vector<uint32_t> faces;
  };
  gfxutil::Vector<Combination> combinations;
  for (uint32_t f : order) {
    gfxutil::Vector<uint32_t> face_bones;
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t v = mesh->Index(f, c);
      if (v >= vertices_) return kGfxUtilInvalidCall;
      for (const Influence& i : influences[v])
        if (std::find(face_bones.begin(), face_bones.end(), i.bone) == face_bones.end()) face_bones.push_back(i.bone);
    }
    // A face is drawn with a single palette, so one that needs more bones than that by itself
    // fails the whole conversion.
    if (face_bones.size() > palette_size) return kGfxUtilInvalidCall;
    bool fits = !combinations.empty() && combinations.back().attrib == mesh->attributes()[f];
    if (fits) {
      // The union is built in a copy so that a face that does not fit leaves the palette
      // unchanged. With a palette of 4 and bones {0, 1, 2}, a face using {2, 3} joins and makes
      // {0, 1, 2, 3}; a following face using {4} would make five and opens a new combination, even
      // for the same material.
      gfxutil::Vector<uint32_t> joined = combinations.back().bones;
      for (uint32_t b : face_bones)
        if (std::find(joined.begin(), joined.end(), b) == joined.end()) joined.push_back(b);
      fits = joined.size() <= palette_size;
      if (fits) combinations.back().bones = std::move(joined);
    }
    if (!fits) combinations.push_back(Combination{mesh->attributes()[f], face_bones, {}});
    combinations.back().faces.push_back(f);
  }

  // The blended layout: the mesh's own, with blend indices (and weights when vertices share) added if missing.
  GfxVertexElement decl[kGfxMaxDeclLength];
  mesh->GetDeclaration(decl);
  uint32_t length = GfxUtil_GetDeclLength(decl);
  uint16_t end = static_cast<uint16_t>(GfxUtil_GetDeclVertexSize(decl, 0));
  // The length test leaves room for the indices and the end marker as well. For a 32-byte vertex
  // the weights go to offset 32 and the indices to 44, giving 48 bytes.
  if (!FindUsage(decl, length, kGfxUsageBlendWeight) && largest > 1 && length + 2 < kGfxMaxDeclLength) {
    decl[length++] = GfxVertexElement{0, end, kGfxDeclTypeFloat3, 0, kGfxUsageBlendWeight, 0, 0};
    end = static_cast<uint16_t>(end + 12);
  }
  if (!FindUsage(decl, length, kGfxUsageBlendIndices) && length + 1 < kGfxMaxDeclLength)
    decl[length++] = GfxVertexElement{0, end, kGfxDeclTypeUByte4, 0, kGfxUsageBlendIndices, 0, 0};
  decl[length] = kGfxDeclEnd;
  const GfxVertexElement* weight_element = FindUsage(decl, length, kGfxUsageBlendWeight);
  const GfxVertexElement* index_element = FindUsage(decl, length, kGfxUsageBlendIndices);
  // Exactly four index bytes are written per vertex below, so an element of another size cannot be
  // used.
  if (!index_element || GfxUtil_GetDeclTypeSize(index_element->type) != 4) return kGfxUtilInvalidCall;

  // A vertex used by several combinations is repeated in each, with that combination's palette indices.
  gfxutil::Vector<uint32_t> new_to_old_vertex;
  gfxutil::Vector<gfxutil::Vector<uint32_t>> combination_faces(combinations.size());
  gfxutil::Vector<uint32_t> corner_vertex;
  corner_vertex.reserve(size_t{faces} * 3);
  struct Span {
    uint32_t first, count;
  };
  gfxutil::Vector<Span> vertex_spans;
  for (const Combination& c : combinations) {
    // A fresh map for each combination is what makes shared vertices repeat; kGfxNoBone here means
    // that the vertex has no copy in this combination yet.
    gfxutil::Vector<uint32_t> local(vertices_, kGfxNoBone);
    const uint32_t first = static_cast<uint32_t>(new_to_old_vertex.size());
    for (uint32_t f : c.faces)
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t v = mesh->Index(f, k);
        if (local[v] == kGfxNoBone) {
          local[v] = static_cast<uint32_t>(new_to_old_vertex.size());
          new_to_old_vertex.push_back(v);
        }
        // Corners are stored in combination, face, corner order, and the filling loop must read
        // them back in that same order.
        corner_vertex.push_back(local[v]);
      }
    vertex_spans.push_back({first, static_cast<uint32_t>(new_to_old_vertex.size()) - first});
  }

  const uint32_t new_vertices = static_cast<uint32_t>(new_to_old_vertex.size());
  // 16-bit indices reach 0xFFFF, so exactly 0x10000 vertices still fit.
  if (new_vertices > 0x10000u) options |= kGfxMesh32Bit;
  GfxMesh* out = nullptr;
  if (int32_t r = GfxMesh::Create(faces, new_vertices, options, decl, mesh->device(), &out); r != kGfxOk) return r;

  const uint32_t in_stride = mesh->GetNumBytesPerVertex(), out_stride = out->GetNumBytesPerVertex();
  const uint32_t copy_bytes = std::min(in_stride, out_stride);  // added elements lie past the source's end
  gfxutil::Vector<GfxAttributeRange> table;
  uint32_t face_cursor = 0;
  size_t corner = 0;
  gfxutil::Vector<uint32_t> new_to_old_face;
  new_to_old_face.reserve(faces);
  for (uint32_t ci = 0; ci < combinations.size(); ++ci) {
    const Combination& c = combinations[ci];
    const Span span = vertex_spans[ci];
    for (uint32_t nv = span.first; nv < span.first + span.count; ++nv) {
      const uint32_t ov = new_to_old_vertex[nv];
      uint8_t* dst = out->vertex_data() + size_t{nv} * out_stride;
      std::memcpy(dst, mesh->vertex_data() + size_t{ov} * in_stride, copy_bytes);
      uint8_t indices[4] = {0, 0, 0, 0};
      float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      const auto& list = influences[ov];
      for (size_t i = 0; i < list.size(); ++i) {
        // The bone is always found, because the palette is the union of the bones of this
        // combination's faces. In a palette {5, 9, 2}, bone 9 is stored as 1; the limit of 256
        // entries keeps the position within a byte.
        indices[i] = static_cast<uint8_t>(std::find(c.bones.begin(), c.bones.end(), list[i].bone) - c.bones.begin());
        weights[i] = list[i].weight;
      }
      // A vertex without influences follows palette entry 0 with full weight, so its weights still
      // add up to one.
      if (list.empty()) weights[0] = 1.0f;
      std::memcpy(dst + index_element->offset, indices, 4);
      // Copies as many weights as the element has floats; a three-float element takes the three
      // strongest.
      if (weight_element) std::memcpy(dst + weight_element->offset, weights, GfxUtil_GetDeclFloatCount(weight_element->type) * 4);
    }
    for (uint32_t f : c.faces) {
      // The attribute id becomes the combination number, so DrawSubset draws one combination; the
      // material id survives in the combination's entry.
      out->attributes()[face_cursor] = ci;
      for (uint32_t k = 0; k < 3; ++k) out->SetIndex(face_cursor, k, corner_vertex[corner++]);
      new_to_old_face.push_back(f);
      ++face_cursor;
    }
    // The cursor is already past this combination's faces, hence the subtraction: groups of 10 and
    // 6 faces start at 0 and 10.
    table.push_back({ci, face_cursor - static_cast<uint32_t>(c.faces.size()), static_cast<uint32_t>(c.faces.size()),
                     span.first, span.count});
  }
  out->SetAttributeTable(table.data(), static_cast<uint32_t>(table.size()));

  // One block holds all the entries followed by all the palettes, and each bone_id points into
  // that block, so the pointers last only as long as the buffer. With a palette of 4, the second
  // combination's ids start at id 4.
  const size_t header = combinations.size() * sizeof(GfxBoneCombination);
  GfxBuffer* buffer = nullptr;
  if (int32_t r = GfxUtil_CreateBuffer(header + combinations.size() * palette_size * sizeof(uint32_t), &buffer);
      r != kGfxOk) {
    out->Release();
    return r;
  }
  auto* entries = static_cast<GfxBoneCombination*>(buffer->GetBufferPointer());
  auto* ids = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(buffer->GetBufferPointer()) + header);
  for (uint32_t ci = 0; ci < combinations.size(); ++ci) {
    entries[ci] = GfxBoneCombination{combinations[ci].attrib, table[ci].face_start, table[ci].face_count,
                                     table[ci].vertex_start, table[ci].vertex_count, ids + size_t{ci} * palette_size};
    // Unused palette slots are marked with kGfxNoBone, so a reader can stop at or skip them.
    for (uint32_t j = 0; j < palette_size; ++j)
      entries[ci].bone_id[j] = j < combinations[ci].bones.size() ? combinations[ci].bones[j] : kGfxNoBone;
  }

  if (adjacency_out) {
    // Adjacency holds face numbers, so both the rows and the values in them must be renumbered,
    // which needs the inverse map: new-to-old {2, 0, 1} gives old-to-new {1, 2, 0}. Rows are read
    // out of order, so the input and output arrays must not overlap.
    gfxutil::Vector<uint32_t> old_to_new(faces);
    for (uint32_t nf = 0; nf < faces; ++nf) old_to_new[new_to_old_face[nf]] = nf;
    for (uint32_t nf = 0; nf < faces; ++nf)
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t n = adjacency_in ? adjacency_in[new_to_old_face[nf] * 3 + k] : kGfxNoBone;
        adjacency_out[nf * 3 + k] = n < faces ? old_to_new[n] : kGfxNoBone;
      }
  }
  // Both remaps run from new to old: entry i names the source face or vertex that new item i came
  // from.
  if (face_remap) std::copy(new_to_old_face.begin(), new_to_old_face.end(), face_remap);
  if (vertex_remap && GfxUtil_CreateBuffer(new_to_old_vertex.size() * 4, vertex_remap) == kGfxOk)
    std::copy(new_to_old_vertex.begin(), new_to_old_vertex.end(), static_cast<uint32_t*>((*vertex_remap)->GetBufferPointer()));
  // Taken after trimming, so it is at most kGfxMaxBlendInfluences, and it is 0 when no vertex has
  // a positive weight.
  if (max_vertex_influences) *max_vertex_influences = largest;
  *bone_combination_count = static_cast<uint32_t>(combinations.size());
  *bone_combinations = buffer;
  *blended = out;
  return kGfxOk;
}
