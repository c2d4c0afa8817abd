/*
 * Turns an X-format file image held in memory into renderer objects, either a frame tree with mesh
 * containers and an animation controller, or one flat mesh with its buffers. Both routes parse the
 * image into a Document and turn each Mesh object into plain arrays (MeshData), which are split at
 * hard edges before a GfxMesh is made. The tree route goes through HierarchyBuilder and the
 * caller's allocator; the flat route collects meshes with their combined matrices and merges them.
 * Helpers report failure through a shared error string, which the two entry points log after
 * undoing what was built.
 */
#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/quor/log.h"
#include "platform/sdk/gfxutil/gfxutil_xfile.h"

namespace {

using gfxutil::xfile::Child;
using gfxutil::xfile::Document;
using gfxutil::xfile::Object;
using gfxutil::xfile::ValueReader;
using gfxutil::String;
using gfxutil::ToStd;

// Bounds the recursion of BuildFrame and CollectMeshes: depth 64 is still accepted and 65 is
// refused. BuildFrame gives a top-level frame depth 0, while CollectMeshes gives depth 0 to the
// top-level list, so the children of a top-level frame are at depth 1 there.
constexpr int kMaxFrameDepth = 64;

// One named parameter of an effect instance, its value as the bytes the effect-default record points at.
struct EffectParamData {
  String name;
  // One of the kGfxEffectDefault constants; it decides how the bytes of `value` are to be read.
  uint32_t type;
  // A string with its terminator, packed floats, or the four bytes of one integer. It is empty for
  // a float parameter with a count of zero, and the records then carry a null pointer.
  gfxutil::Vector<uint8_t> value;
};

// The initial values matter beyond parsing: Merge appends a default-constructed material for a
// part that has none, which gives it opaque white diffuse, no texture and no effect.
struct MaterialData {
  GfxColorValue diffuse{1.0f, 1.0f, 1.0f, 1.0f};
  GfxColorValue specular{0.0f, 0.0f, 0.0f, 1.0f};
  GfxColorValue emissive{0.0f, 0.0f, 0.0f, 1.0f};
  float power = 0.0f;
  // Kept apart from `texture` so that a file name that is present but empty still differs from no
  // texture at all; `has_effect` does the same for `effect_file`.
  bool has_texture = false;
  String texture;
  bool has_effect = false;
  String effect_file;
  gfxutil::Vector<EffectParamData> effect_params;
};

// `vertices` and `weights` run in parallel, entry i of one belonging to entry i of the other, so
// whatever appends to one must append to the other. `offset` has no initial value and is filled
// from the file before the bone joins a mesh.
struct BoneData {
  String name;
  gfxutil::Vector<uint32_t> vertices;
  gfxutil::Vector<float> weights;
  float offset[16];
};

// Rules the functions below rely on: an optional per-vertex array is either empty or covers every
// vertex, each index in `triangles` is below vertex_count(), and `attributes` has one entry for
// every three indices.
struct MeshData {
  gfxutil::Vector<float> positions;  // three per vertex
  gfxutil::Vector<float> normals;    // three per vertex, or none
  gfxutil::Vector<float> uvs;        // two per vertex, or none
  gfxutil::Vector<uint32_t> colours; // packed ARGB per vertex, or none
  gfxutil::Vector<uint32_t> triangles;
  gfxutil::Vector<uint32_t> attributes;  // per triangle
  gfxutil::Vector<MaterialData> materials;
  gfxutil::Vector<BoneData> bones;
  // Derived from `positions`, so it changes as soon as positions are appended; code that grows the
  // mesh has to take the old count first.
  uint32_t vertex_count() const { return static_cast<uint32_t>(positions.size() / 3); }
};

// Returns false so that a caller can record the message and leave in one statement.
bool Fail(std::string& error, std::string_view what) {
  error = what;
  return false;
}

// Channels are clamped to 0..1 and rounded to the nearest step. For example (1, 0.5, 0, 1) gives
// 255, 128 (127.5 rounds up), 0 and 255, packed as 0xFFFF8000.
uint32_t PackColour(float r, float g, float b, float a) {
  auto byte = [](float v) {
    const float unit = v > 0.0f ? std::min(v, 1.0f) : 0.0f;  // NaN counts as 0
    return static_cast<uint32_t>(std::lround(unit * 255.0f));
  };
  return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// Parameters may be nested or named by reference, since each child goes through Resolve. Their
// order in the file is kept in `effect_params`. On failure `m` may be partly filled, and the
// callers then give up the whole load.
bool ReadEffectInstance(const Document& doc, const Object& object, MaterialData& m, std::string& error) {
  ValueReader r(object);
  m.effect_file = r.String();
  if (!r.ok()) return Fail(error, "EffectInstance without an effect file name");
  m.has_effect = true;
  for (const Child& c : object.children) {
    const Object* o = doc.Resolve(c);
    if (!o) return Fail(error, "unresolved reference '" + c.reference + "' in an EffectInstance");
    ValueReader p(*o);
    EffectParamData param;
    // Copies the bytes into the current parameter, so the locals they come from can go out of
    // scope at the end of the branch.
    auto bytes = [&param](const void* data, size_t size) {
      const auto* b = static_cast<const uint8_t*>(data);
      param.value.assign(b, b + size);
    };
    if (o->type == "EffectParamString") {
      param.name = p.String();
      const String value = p.String();
      param.type = kGfxEffectDefaultString;
      bytes(value.c_str(), value.size() + 1);  // with its terminator, as the readers of a string expect
    } else if (o->type == "EffectParamFloats") {
      param.name = p.String();
      // Count(1) holds the count to the values left in the object, so the vector is sized only
      // after that check and not from a raw number in the file.
      gfxutil::Vector<float> floats(p.Count(1));
      for (float& f : floats) f = p.F32();
      param.type = kGfxEffectDefaultFloats;
      bytes(floats.data(), floats.size() * sizeof(float));
    } else if (o->type == "EffectParamDWord") {
      param.name = p.String();
      const uint32_t value = p.U32();
      param.type = kGfxEffectDefaultDword;
      bytes(&value, sizeof value);
    } else {
      // Children of other types are passed over here, before the completeness check, so their
      // contents cannot fail the material.
      continue;
    }
    // One test serves the three branches because a failed read sticks in the reader; nothing is
    // appended from an incomplete parameter.
    if (!p.ok()) return Fail(error, o->type + " of effect '" + m.effect_file + "' is incomplete");
    m.effect_params.push_back(std::move(param));
  }
  return true;
}

bool ReadMaterial(const Document& doc, const Object& object, MaterialData& m, std::string& error) {
  ValueReader r(object);
  // The order of the reads is the order of the values in the file: four for diffuse, one power,
  // three specular, three emissive, eleven in all. Braces guarantee left-to-right evaluation; the
  // same calls as ordinary function arguments could run in any order and swap channels.
  m.diffuse = {r.F32(), r.F32(), r.F32(), r.F32()};
  m.power = r.F32();
  // The file gives three components for specular and emissive, so alpha is set to 1 here.
  m.specular = {r.F32(), r.F32(), r.F32(), 1.0f};
  m.emissive = {r.F32(), r.F32(), r.F32(), 1.0f};
  if (!r.ok()) return Fail(error, "Material '" + object.name + "' is incomplete");
  for (const Child& c : object.children) {
    const Object* o = doc.Resolve(c);
    if (!o) return Fail(error, "unresolved reference '" + c.reference + "' in material '" + object.name + "'");
    if (o->type == "TextureFilename") {
      ValueReader t(*o);
      m.texture = t.String();
      if (!t.ok()) return Fail(error, "TextureFilename without a string");
      m.has_texture = true;
    } else if (o->type == "EffectInstance") {
      // The nested reader has already written `error`, so the failure is passed on without a new
      // message.
      if (!ReadEffectInstance(doc, *o, m, error)) return false;
    }
  }
  return true;
}

// The effect-instance records of a mesh's materials, pointing into the materials' own strings and values,
// which must outlive them.
class EffectInstances {
 public:
  // `defaults_` gets its full outer size before the loop, and each inner list is complete before
  // its address goes into a record. Growing either later would leave `records_` pointing at freed
  // storage.
  explicit EffectInstances(gfxutil::Vector<MaterialData>& materials) : defaults_(materials.size()) {
    for (size_t i = 0; i < materials.size(); ++i) {
      MaterialData& m = materials[i];
      for (EffectParamData& p : m.effect_params)
        defaults_[i].push_back(GfxEffectDefault{p.name.data(), p.type, static_cast<uint32_t>(p.value.size()),
                                                p.value.empty() ? nullptr : p.value.data()});
      // A material without an effect still gets a record, with a null file name, so that record i
      // keeps belonging to material i.
      records_.push_back(GfxEffectInstance{m.has_effect ? m.effect_file.data() : nullptr,
                                           static_cast<uint32_t>(defaults_[i].size()),
                                           defaults_[i].empty() ? nullptr : defaults_[i].data()});
    }
  }
  const GfxEffectInstance* data() const { return records_.empty() ? nullptr : records_.data(); }

 private:
  gfxutil::Vector<gfxutil::Vector<GfxEffectDefault>> defaults_;
  gfxutil::Vector<GfxEffectInstance> records_;
};

// Normals belong to face corners; a vertex whose corners name different normals (a hard edge) is repeated,
// once per normal, with its position, texture coordinate, colour and skin weights.
void SplitByNormals(MeshData& mesh, const gfxutil::Vector<float>& table, const gfxutil::Vector<uint32_t>& corner_normals) {
  // Marks a vertex that no corner has used yet. ReadMesh has checked each normal index against the
  // table's 32-bit length, so a real index cannot take this value.
  constexpr uint32_t kUnset = 0xFFFFFFFFu;
  // Taken before positions are appended below, as vertex_count() grows with them.
  const uint32_t original = mesh.vertex_count();
  // The first normal seen for a vertex stays with the original; other normals get repeats. With 4
  // vertices, if the corners of vertex 2 name normals 5, 7 and 7 in turn, vertex 2 keeps 5, the
  // second corner creates vertex 4 for the pair (2, 7), and the third finds that pair and reuses
  // vertex 4.
  gfxutil::Vector<uint32_t> chosen(original, kUnset);
  gfxutil::Vector<uint32_t> origin;  // of each repeated vertex
  // Keyed by vertex and normal index, so corners that share both share one repeat. Indices are
  // compared, not vectors: two equal normals stored twice in the table still split the vertex.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t, std::less<>,
           gfxutil::SdkAllocator<std::pair<const std::pair<uint32_t, uint32_t>, uint32_t>>>
      repeats;
  // Runs in parallel with `origin`: entry r of both describes the new vertex `original + r`.
  gfxutil::Vector<uint32_t> normal_of;
  for (size_t i = 0; i < mesh.triangles.size(); ++i) {
    const uint32_t v = mesh.triangles[i], ni = corner_normals[i];
    if (chosen[v] == kUnset) chosen[v] = ni;
    if (chosen[v] == ni) continue;
    // The proposed index uses the size of `origin` before this entry is added. If the pair is
    // already known, emplace keeps the stored index and the proposal is dropped.
    auto [it, added] = repeats.emplace(std::make_pair(v, ni), original + static_cast<uint32_t>(origin.size()));
    if (added) {
      origin.push_back(v);
      normal_of.push_back(ni);
    }
    mesh.triangles[i] = it->second;
  }
  // Sized for originals and repeats together and filled with zeros; a vertex that no triangle uses
  // keeps a zero normal.
  mesh.normals.assign(size_t{original + origin.size()} * 3, 0.0f);
  for (uint32_t v = 0; v < original; ++v)
    if (chosen[v] != kUnset) std::copy_n(&table[size_t{chosen[v]} * 3], 3, &mesh.normals[size_t{v} * 3]);
  // Repeats are appended in rising r, which is what puts their data at index `original + r`, the
  // number already written into the triangles.
  for (size_t r = 0; r < origin.size(); ++r) {
    const uint32_t v = origin[r];
    std::copy_n(&table[size_t{normal_of[r]} * 3], 3, &mesh.normals[(original + r) * 3]);
    for (int k = 0; k < 3; ++k) mesh.positions.push_back(mesh.positions[size_t{v} * 3 + k]);
    if (!mesh.uvs.empty())
      for (int k = 0; k < 2; ++k) mesh.uvs.push_back(mesh.uvs[size_t{v} * 2 + k]);
    if (!mesh.colours.empty()) mesh.colours.push_back(mesh.colours[v]);
  }
  // Without repeats the vertex numbers are unchanged and the bone lists are already right.
  if (origin.empty()) return;
  // Inverts `origin`: for each original vertex, the list of its repeats, so that each influence
  // can be copied without searching.
  gfxutil::Vector<gfxutil::Vector<uint32_t>> copies(original);
  for (size_t r = 0; r < origin.size(); ++r) copies[origin[r]].push_back(original + static_cast<uint32_t>(r));
  for (BoneData& bone : mesh.bones) {
    // The length is fixed before the loop because the loop appends to the same list. Walking into
    // the appended entries would index `copies` with vertex numbers at or above `original`, past
    // its end.
    const size_t n = bone.vertices.size();
    for (size_t i = 0; i < n; ++i)
      for (uint32_t copy : copies[bone.vertices[i]]) {
        bone.vertices.push_back(copy);
        bone.weights.push_back(bone.weights[i]);
      }
  }
}

// Faces are fans: a face of k corners becomes k - 2 triangles. `first_triangle[f]` maps file faces to them.
bool ReadMesh(const Document& doc, const Object& object, MeshData& mesh, std::string& error) {
  // The flat values are read in file order: vertex count and positions, then face count and, for
  // each face, its corner count and indices. The children are read afterwards, because they are
  // checked against the vertex count and face sizes found here.
  ValueReader r(object);
  const uint32_t vertices = r.Count(3);
  mesh.positions.resize(size_t{vertices} * 3);
  for (float& p : mesh.positions) p = r.F32();
  // Each face takes at least one value, its corner count, so this is only a lower bound; the
  // corners are bounded again face by face.
  const uint32_t faces = r.Count(1);
  if (!r.ok()) return Fail(error, "Mesh '" + object.name + "': vertex or face list cut short");
  gfxutil::Vector<uint32_t> face_size(faces);
  gfxutil::Vector<uint32_t> first_triangle(faces);
  gfxutil::Vector<uint32_t> corners;
  for (uint32_t f = 0; f < faces; ++f) {
    const uint32_t k = r.Count(1);
    if (!r.ok()) return Fail(error, "Mesh '" + object.name + "': face list cut short");
    if (k < 3) return Fail(error, "Mesh '" + object.name + "': a face with fewer than three corners");
    face_size[f] = k;
    // Noted before the fan is appended, so it is the index of the face's first triangle. A quad
    // followed by a triangle gives 0 and 2.
    first_triangle[f] = static_cast<uint32_t>(mesh.triangles.size() / 3);
    corners.resize(k);
    for (uint32_t& c : corners) {
      c = r.U32();
      // A failed read is not reported as a bad index; the sticky flag rejects the mesh at the next
      // check, before the triangles are used.
      if (r.ok() && c >= vertices) return Fail(error, "Mesh '" + object.name + "': face index out of range");
    }
    // The triangles share corner 0. A face with indices 10, 11, 12, 13 becomes (10, 11, 12) and
    // (10, 12, 13), in the winding of the file.
    for (uint32_t t = 1; t + 1 < k; ++t) mesh.triangles.insert(mesh.triangles.end(), {corners[0], corners[t], corners[t + 1]});
  }
  if (!r.ok()) return Fail(error, "Mesh '" + object.name + "': face list cut short");
  const uint32_t triangles = static_cast<uint32_t>(mesh.triangles.size() / 3);
  // A mesh without a material list keeps all its triangles in subset 0.
  mesh.attributes.assign(triangles, 0);
  gfxutil::Vector<float> normal_table;
  gfxutil::Vector<uint32_t> corner_normals;  // normal index of every triangle corner

  for (const Child& child : object.children) {
    const Object* o = doc.Resolve(child);
    if (!o) return Fail(error, "Mesh '" + object.name + "': unresolved reference '" + child.reference + "'");
    ValueReader c(*o);
    if (o->type == "MeshNormals") {
      // The normal table has its own length, unrelated to the vertex count; the faces that follow
      // index into it.
      const uint32_t n = c.Count(3);
      normal_table.resize(size_t{n} * 3);
      for (float& v : normal_table) v = c.F32();
      // Triangle corners are matched to normals by position in the face list, so both lists need
      // the same number of faces and, below, the same corners per face.
      if (c.Count(1) != faces || !c.ok()) return Fail(error, "MeshNormals do not match the mesh's faces");
      corner_normals.assign(mesh.triangles.size(), 0);
      gfxutil::Vector<uint32_t> indices;
      for (uint32_t f = 0; f < faces; ++f) {
        if (c.Count(1) != face_size[f] || !c.ok()) return Fail(error, "MeshNormals face sizes differ from the mesh's");
        indices.resize(face_size[f]);
        for (uint32_t& ni : indices) {
          ni = c.U32();
          if (!c.ok() || ni >= n) return Fail(error, "MeshNormals index out of range");
        }
        // The same fan as the positions: triangle t has the face's corners 0, t + 1 and t + 2.
        for (uint32_t t = 0; t + 2 < face_size[f]; ++t) {
          // Index of the triangle's first corner in the flat corner arrays. For a face that
          // follows one quad, first_triangle is 2, so its triangle 0 starts at corner 6.
          const size_t corner = size_t{first_triangle[f] + t} * 3;
          corner_normals[corner] = indices[0];
          corner_normals[corner + 1] = indices[t + 1];
          corner_normals[corner + 2] = indices[t + 2];
        }
      }
    } else if (o->type == "MeshTextureCoords") {
      // Texture coordinates are per vertex and carry no index, so the counts have to be equal.
      if (c.Count(2) != vertices || !c.ok()) return Fail(error, "MeshTextureCoords count differs from the vertex count");
      mesh.uvs.resize(size_t{vertices} * 2);
      for (float& v : mesh.uvs) v = c.F32();
      if (!c.ok()) return Fail(error, "MeshTextureCoords cut short");
    } else if (o->type == "MeshVertexColors") {
      // Five values per entry: a vertex index and four colour components.
      const uint32_t n = c.Count(5);
      // Entries may cover only some vertices; the rest stay opaque white. If a vertex is listed
      // twice, the later entry replaces the earlier one.
      mesh.colours.assign(vertices, 0xFFFFFFFFu);
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = c.U32();
        // Separate declarators are evaluated in order, so the four reads follow the file.
        const float red = c.F32(), green = c.F32(), blue = c.F32(), alpha = c.F32();
        if (!c.ok() || v >= vertices) return Fail(error, "MeshVertexColors entry out of range");
        mesh.colours[v] = PackColour(red, green, blue, alpha);
      }
    } else if (o->type == "MeshMaterialList") {
      // The declared number of materials, used first as the limit for face materials and compared
      // below with the Material children actually found.
      const uint32_t materials = c.U32();
      const uint32_t indexes = c.Count(1);
      if (!c.ok()) return Fail(error, "MeshMaterialList cut short");
      gfxutil::Vector<uint32_t> face_material(faces, 0);
      for (uint32_t i = 0; i < indexes; ++i) {
        const uint32_t m = c.U32();
        if (!c.ok() || m >= materials) return Fail(error, "MeshMaterialList face material out of range");
        // Entries beyond the last face are range-checked like the others but then dropped.
        if (i < faces) face_material[i] = m;
      }
      // A short list repeats its last entry for the remaining faces.
      for (uint32_t f = indexes; f < faces && indexes > 0; ++f) face_material[f] = face_material[indexes - 1];
      // Spreads one material per file face over that face's triangles. Faces of 3 and 4 corners
      // with materials 1 and 0 give the attributes 1, 0, 0.
      for (uint32_t f = 0; f < faces; ++f)
        for (uint32_t t = 0; t + 2 < face_size[f]; ++t) mesh.attributes[first_triangle[f] + t] = face_material[f];
      for (const Child& mc : o->children) {
        const Object* mo = doc.Resolve(mc);
        if (!mo) return Fail(error, "unresolved material reference '" + mc.reference + "'");
        if (mo->type != "Material") continue;
        MaterialData m;
        if (!ReadMaterial(doc, *mo, m, error)) return false;
        mesh.materials.push_back(std::move(m));
      }
      // Too few materials would leave faces naming a missing one, so that is an error; surplus
      // ones are cut off by the resize.
      if (mesh.materials.size() < materials) return Fail(error, "MeshMaterialList names fewer materials than it counts");
      mesh.materials.resize(materials);
    } else if (o->type == "SkinWeights") {
      // The order in the file is bone name, influence count, all indices, all weights, then the
      // sixteen matrix values. Count(2) covers one index and one weight per influence; the matrix
      // is covered by the final ok() check.
      BoneData bone;
      bone.name = c.String();
      const uint32_t n = c.Count(2);
      bone.vertices.resize(n);
      bone.weights.resize(n);
      for (uint32_t& v : bone.vertices) {
        v = c.U32();
        if (c.ok() && v >= vertices) return Fail(error, "SkinWeights vertex out of range");
      }
      for (float& w : bone.weights) w = c.F32();
      for (float& m : bone.offset) m = c.F32();
      if (!c.ok()) return Fail(error, "SkinWeights '" + bone.name + "' is incomplete");
      mesh.bones.push_back(std::move(bone));
    }
  }
  // Waits until the children have been read, in whatever order they came. Texture coordinates,
  // colours and bone influences use the file's vertex numbers, and each has to be present for its
  // entries to be repeated along with the vertex.
  if (!corner_normals.empty()) SplitByNormals(mesh, normal_table, corner_normals);
  return true;
}

// `*out` is set only on success, and the caller then owns the reference. On failure the code from
// GfxMesh::Create is passed through.
int32_t MakeMesh(const MeshData& data, uint32_t options, GfxDevice* device, GfxMesh** out, std::string& error) {
  // Position is always present; each other component is declared only if its array has data. The
  // same tests decide what is copied into a vertex below, and the two must stay in step.
  const uint32_t fvf = kGfxFvfXyz | (data.normals.empty() ? 0 : kGfxFvfNormal) |
                       (data.colours.empty() ? 0 : kGfxFvfDiffuse) | (data.uvs.empty() ? 0 : kGfxFvfTex1);
  GfxVertexElement decl[kGfxMaxDeclLength];
  GfxUtil_DeclaratorFromFVF(fvf, decl);
  const uint32_t vertices = data.vertex_count(), faces = static_cast<uint32_t>(data.triangles.size() / 3);
  GfxMesh* mesh = nullptr;
  if (const int32_t r = GfxMesh::Create(faces, vertices, options, decl, device, &mesh); r != kGfxOk) {
    error = "mesh of " + std::to_string(vertices) + " vertices and " + std::to_string(faces) +
            " faces cannot be made with options " + std::to_string(options);
    return r;
  }
  mesh->set_fvf(fvf);
  const uint32_t stride = mesh->GetNumBytesPerVertex();
  for (uint32_t v = 0; v < vertices; ++v) {
    uint8_t* p = mesh->vertex_data() + size_t{v} * stride;
    size_t offset = 0;
    // Appends one component and moves the offset on, so the calls below must follow the order of
    // the declared layout: position, normal, diffuse, texture coordinates. With all four the
    // offsets are 0, 12, 24 and 28 and the vertex takes 36 bytes; without a normal, the
    // coordinates start at 16.
    auto put = [&](const void* src, size_t bytes) {
      std::memcpy(p + offset, src, bytes);
      offset += bytes;
    };
    put(&data.positions[size_t{v} * 3], 12);
    if (!data.normals.empty()) put(&data.normals[size_t{v} * 3], 12);
    if (!data.colours.empty()) put(&data.colours[v], 4);
    if (!data.uvs.empty()) put(&data.uvs[size_t{v} * 2], 8);
  }
  for (uint32_t f = 0; f < faces; ++f) {
    for (uint32_t k = 0; k < 3; ++k) mesh->SetIndex(f, k, data.triangles[size_t{f} * 3 + k]);
    mesh->attributes()[f] = data.attributes[f];
  }
  *out = mesh;
  return kGfxOk;
}

// Needs the mesh data after SplitByNormals, so that the vertex count and the influence lists
// include the repeated vertices. The caller owns the result.
int32_t MakeSkin(const MeshData& data, GfxSkinInfo** out) {
  GfxSkinInfo* skin = nullptr;
  if (int32_t r = GfxSkinInfo::Create(data.vertex_count(), static_cast<uint32_t>(data.bones.size()), &skin); r != kGfxOk)
    return r;
  for (uint32_t b = 0; b < data.bones.size(); ++b) {
    const BoneData& bone = data.bones[b];
    skin->SetBoneName(b, bone.name.c_str());
    // The cast relies on GfxMatrix being sixteen contiguous floats in the order the file stores
    // them.
    skin->SetBoneOffsetMatrix(b, reinterpret_cast<const GfxMatrix*>(bone.offset));
    skin->SetBoneInfluence(b, static_cast<uint32_t>(bone.vertices.size()), bone.vertices.data(), bone.weights.data());
  }
  *out = skin;
  return kGfxOk;
}

// Writes only if the frame has a FrameTransformMatrix nested in place; otherwise `matrix` stays as
// passed in, which is why the callers set it to identity first. If there are several, the last one
// counts. A failed read can leave it partly overwritten.
bool ReadMatrix(const Object& frame, GfxMatrix& matrix, std::string& error) {
  float* m = gfxutil::MatrixFloats(&matrix);
  for (const Child& c : frame.children) {
    if (!c.object || c.object->type != "FrameTransformMatrix") continue;
    ValueReader r(*c.object);
    for (int i = 0; i < 16; ++i) m[i] = r.F32();
    if (!r.ok()) return Fail(error, "FrameTransformMatrix of '" + frame.name + "' is incomplete");
  }
  return true;
}

// Appends one set per top-level AnimationSet, in file order. On failure the sets made so far stay
// in `sets`, and the caller releases them in either case.
bool ReadAnimationSets(const Document& doc, gfxutil::Vector<GfxAnimSet*>& sets, std::string& error) {
  double ticks = kGfxDefaultTicksPerSecond;
  // A pass of its own, so the tick rate applies to each set even if the file states it after them.
  for (const Child& c : doc.top) {
    if (!c.object || c.object->type != "AnimTicksPerSecond") continue;
    ValueReader r(*c.object);
    const uint32_t t = r.U32();
    if (!r.ok() || t == 0) return Fail(error, "AnimTicksPerSecond is not a positive integer");
    ticks = t;
  }
  for (const Child& c : doc.top) {
    if (!c.object || c.object->type != "AnimationSet") continue;
    gfxutil::Vector<gfxutil::anim::Animation> animations;
    for (const Child& ac : c.object->children) {
      if (!ac.object || ac.object->type != "Animation") continue;
      gfxutil::anim::Animation a;
      for (const Child& kc : ac.object->children) {
        if (!kc.object) {
          // A reference here is the name of the animated frame. It is kept as text and not
          // resolved, so a name that matches no frame does not fail the load.
          a.target = kc.reference;
          continue;
        }
        const Object& k = *kc.object;
        ValueReader r(k);
        if (k.type == "Frame") {
          a.target = k.name;
        } else if (k.type == "AnimationOptions") {
          // openclosed: 1 is open (plays once, holds its last pose), 0 closed (loops). Position quality (spline
          // or linear) is read as linear.
          const uint32_t open = r.U32();
          if (r.ok()) a.loops = open != 1;
        } else if (k.type == "AnimationKey") {
          const uint32_t type = r.U32();
          // A lower bound per key: its time, its value count and at least one value. The exact
          // number is checked key by key.
          const uint32_t count = r.Count(3);
          // Values per key, indexed by key type: 4 for rotation, 3 for scale and for translation,
          // 16 for a matrix. Type 3 has a zero entry and is refused. The range test comes before
          // the lookup so that the table is not read past its end.
          static constexpr uint32_t kValues[] = {4, 3, 3, 0, 16};
          if (!r.ok() || type > 4 || kValues[type] == 0) return Fail(error, "AnimationKey of unknown type");
          for (uint32_t i = 0; i < count; ++i) {
            const double time = r.U32();
            // Each key repeats its own value count; it has to match the type, since `v` is then
            // filled by that number.
            if (r.U32() != kValues[type] || !r.ok()) return Fail(error, "AnimationKey with the wrong value count");
            float v[16];
            for (uint32_t j = 0; j < kValues[type]; ++j) v[j] = r.F32();
            if (!r.ok()) return Fail(error, "AnimationKey cut short");
            // Type 3 and types above 4 were refused earlier, so the default branch handles type 4
            // only.
            switch (type) {
              // Rotation keys are stored w, x, y, z.
              case 0: a.rotation.push_back({time, GfxQuaternion{v[1], v[2], v[3], v[0]}}); break;
              case 1: a.scale.push_back({time, {v[0], v[1], v[2]}}); break;
              case 2: a.translation.push_back({time, {v[0], v[1], v[2]}}); break;
              default: {
                gfxutil::anim::MatrixKey m{time, {}};
                std::copy_n(v, 16, m.value);
                a.matrix.push_back(m);
              }
            }
          }
        }
      }
      // Keys without a target frame could not be applied to anything, so such an animation is left
      // out without an error.
      if (!a.target.empty()) animations.push_back(std::move(a));
    }
    auto* set = new (std::nothrow) GfxAnimSet(c.object->name, ticks, std::move(animations));
    if (!set) return Fail(error, "out of memory");
    sets.push_back(set);
  }
  return true;
}

using ObjectSet = std::set<const Object*, std::less<>, gfxutil::SdkAllocator<const Object*>>;

// The meshes that some object names by reference: those are built where they are named, not at the top level.
void AddReferencedMeshes(const Document& doc, const gfxutil::Vector<Child>& children, ObjectSet& out) {
  // Walks the nested objects and looks up each reference by name. A name that finds nothing is
  // passed over here; the code that later builds the children reports it.
  for (const Child& c : children) {
    if (c.object) {
      AddReferencedMeshes(doc, c.object->children, out);
    } else if (const Object* o = doc.FindNamed(c.reference); o && o->type == "Mesh") {
      // A mesh named by two frames is entered once here, yet it is built separately under each
      // frame that names it.
      out.insert(o);
    }
  }
}

ObjectSet ReferencedMeshes(const Document& doc) {
  ObjectSet out;
  AddReferencedMeshes(doc, doc.top, out);
  return out;
}

void LogFailure(const std::string& what) { quor::log::Write("gfxutil", quor::log::kError, "X file: {}", what); }

// Builds the frame tree in file order using slots, pointers to the link that the next frame or
// container has to fill. Each new node is linked in at once, so the tree can be destroyed from its
// root at any point of failure. It refers to the Document without owning it, so the document has
// to outlive the builder. error() is meaningful after Build has failed.
class HierarchyBuilder {
 public:
  HierarchyBuilder(const Document& doc, uint32_t options, GfxDevice* device, GfxAllocateHierarchy* allocator)
      : doc_(doc), options_(options), device_(device), allocator_(allocator) {}

  // Builds the tree into `*slot`; a failure leaves what was built linked there for the caller to destroy.
  int32_t Build(GfxFrame** slot) {
    gfxutil::Vector<const Object*> frames, meshes;
    const ObjectSet referenced = ReferencedMeshes(doc_);
    for (const Child& c : doc_.top) {
      if (!c.object) continue;
      if (c.object->type == "Frame") frames.push_back(c.object.get());
      if (c.object->type == "Mesh" && !referenced.count(c.object.get())) meshes.push_back(c.object.get());
    }
    // A file with neither is a failure, even if it holds animation sets.
    if (frames.empty() && meshes.empty()) return Error("no frames or meshes");
    // Points at the link for the next top-level frame: first the caller's slot, then the `sibling`
    // of the frame just built.
    GfxFrame** next = slot;
    if (!meshes.empty()) {
      // Meshes outside any frame hang off an unnamed frame in front of the others.
      if (int32_t r = NewFrame(nullptr, next); r != kGfxOk) return r;
      GfxMeshContainer** tail = &(*next)->mesh_container;
      for (const Object* m : meshes)
        if (int32_t r = AddMesh(*m, tail); r != kGfxOk) return r;
      next = &(*next)->sibling;
    }
    for (const Object* f : frames) {
      if (int32_t r = BuildFrame(*f, next, 0); r != kGfxOk) return r;
      next = &(*next)->sibling;
    }
    return kGfxOk;
  }

  const std::string& error() const { return error_; }

 private:
  // The counterpart of Fail for functions that return a result code.
  int32_t Error(std::string_view what) {
    error_ = what;
    return kGfxFail;
  }

  int32_t NewFrame(const char* name, GfxFrame** slot) {
    GfxFrame* frame = nullptr;
    const int32_t r = allocator_->CreateFrame(name, &frame);
    // Only negative codes are failures; an allocator may answer with another success code, which
    // is treated as kGfxOk.
    if (r < 0) {
      error_ = "CreateFrame failed";
      return r;
    }
    if (!frame) return Error("CreateFrame gave no frame");
    // The links belong to the builder, so whatever the allocator left in them is replaced and a
    // walk of an unfinished tree ends at null.
    frame->mesh_container = nullptr;
    frame->sibling = nullptr;
    frame->first_child = nullptr;
    *slot = frame;
    return kGfxOk;
  }

  // Creates the frame first and then its contents, recursing depth-first. Meshes and child frames
  // go to separate chains, each keeping its order in the file.
  int32_t BuildFrame(const Object& object, GfxFrame** slot, int depth) {
    if (depth > kMaxFrameDepth) return Error("frames nested too deeply");
    if (int32_t r = NewFrame(object.name.empty() ? nullptr : object.name.c_str(), slot); r != kGfxOk) return r;
    GfxFrame* frame = *slot;
    // Stands for frames without a FrameTransformMatrix, as ReadMatrix then writes nothing.
    GfxUtil_MatrixIdentity(&frame->transformation_matrix);
    if (!ReadMatrix(object, frame->transformation_matrix, error_)) return kGfxFail;
    GfxMeshContainer** tail = &frame->mesh_container;
    GfxFrame** child_slot = &frame->first_child;
    for (const Child& c : object.children) {
      // A mesh may be nested or referenced, but a frame is followed only if nested in place.
      // Nested objects are owned by their parent and form a tree, so this recursion cannot run in
      // a circle as references could. A dangling reference fails the load whatever it was meant to
      // name.
      const Object* o = doc_.Resolve(c);
      if (!o) return Error("unresolved reference '" + c.reference + "' in frame '" + object.name + "'");
      if (o->type == "Mesh") {
        if (int32_t r = AddMesh(*o, tail); r != kGfxOk) return r;
      } else if (o->type == "Frame" && c.object) {
        if (int32_t r = BuildFrame(*o, child_slot, depth + 1); r != kGfxOk) return r;
        child_slot = &(*child_slot)->sibling;
      }
    }
    return kGfxOk;
  }

  // `tail` is the link where the next container goes. It is a reference so that the caller's copy
  // moves on, and repeated calls chain a frame's meshes through `next`.
  int32_t AddMesh(const Object& object, GfxMeshContainer**& tail) {
    MeshData data;
    if (!ReadMesh(doc_, object, data, error_)) return kGfxFail;
    GfxMesh* mesh = nullptr;
    if (int32_t r = MakeMesh(data, options_, device_, &mesh, error_); r != kGfxOk) return r;
    GfxSkinInfo* skin = nullptr;
    if (!data.bones.empty()) {
      if (int32_t r = MakeSkin(data, &skin); r != kGfxOk) {
        // No container holds the mesh yet, so it has to be released here or it would leak.
        mesh->Release();
        return Error("out of memory");
      }
    }
    // Never a null array, even for a mesh without faces: callers copy 3 x faces entries from it.
    gfxutil::Vector<uint32_t> adjacency(std::max<size_t>(1, size_t{mesh->GetNumFaces()} * 3));
    mesh->GenerateAdjacency(0.0f, adjacency.data());
    // The records point at strings inside `data`, so they are valid only during the
    // CreateMeshContainer call; an allocator that keeps the names has to copy them.
    gfxutil::Vector<GfxXMaterial> materials(data.materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
      const MaterialData& m = data.materials[i];
      // The second colour has no counterpart in the file's Material and is set to opaque black.
      materials[i] = GfxXMaterial{m.diffuse, {0.0f, 0.0f, 0.0f, 1.0f}, m.specular, m.emissive, m.power,
                                  m.has_texture ? const_cast<char*>(m.texture.c_str()) : nullptr};
    }
    const EffectInstances effects(data.materials);
    const GfxMeshData mesh_data{kGfxMeshDataMesh, mesh};
    GfxMeshContainer* container = nullptr;
    const int32_t r = allocator_->CreateMeshContainer(
        object.name.empty() ? nullptr : object.name.c_str(), &mesh_data, materials.empty() ? nullptr : materials.data(),
        effects.data(), static_cast<uint32_t>(materials.size()), adjacency.data(), skin,
        &container);
    // The loader gives up its own references whether or not the call succeeded; a container that
    // keeps the mesh or the skin needs references of its own.
    mesh->Release();
    if (skin) skin->Release();
    if (r < 0) {
      error_ = "CreateMeshContainer refused mesh '" + object.name + "'";
      return r;
    }
    // An allocator may succeed without giving a container. The mesh is then left out and `tail`
    // stays put, so the chain has no gap.
    if (container) {
      container->next = nullptr;
      *tail = container;
      tail = &container->next;
    }
    return kGfxOk;
  }

  const Document& doc_;
  uint32_t options_;
  GfxDevice* device_;
  GfxAllocateHierarchy* allocator_;
  std::string error_;
};

// Every mesh of the file with the combined matrix of the frame that holds it.
using PlacedMeshes = gfxutil::Vector<std::pair<MeshData, GfxMatrix>>;

// The flat counterpart of BuildFrame, with the same rules for references and nesting: instead of
// creating frames, it carries the product of their matrices down to each mesh. A mesh referenced
// from several frames is read again for each and appears once per placement.
bool CollectMeshes(const Document& doc, const gfxutil::Vector<Child>& children, const GfxMatrix& parent, int depth,
                   const ObjectSet& referenced, PlacedMeshes& out, std::string& error) {
  if (depth > kMaxFrameDepth) return Fail(error, "frames nested too deeply");
  for (const Child& c : children) {
    const Object* o = doc.Resolve(c);
    if (!o) return Fail(error, "unresolved reference '" + c.reference + "'");
    if (o->type == "Mesh" && depth == 0 && referenced.count(o)) continue;  // built under the frame that names it
    if (o->type == "Mesh") {
      MeshData data;
      if (!ReadMesh(doc, *o, data, error)) return false;
      out.emplace_back(std::move(data), parent);
    } else if (o->type == "Frame" && c.object) {
      GfxMatrix local, combined;
      GfxUtil_MatrixIdentity(&local);
      if (!ReadMatrix(*o, local, error)) return false;
      // The frame's own matrix comes first and the accumulated one second, so a vertex goes
      // through its innermost frame before the frames around it.
      GfxUtil_MatrixMultiply(&combined, &local, &parent);
      if (!CollectMeshes(doc, o->children, combined, depth + 1, referenced, out, error)) return false;
    }
  }
  return true;
}

// A position (with translation) or a normal (direction only, kept at unit length) placed by `m`.
void Transform(const GfxMatrix& m, float* p, bool direction) {
  GfxVector3 v{p[0], p[1], p[2]};
  if (direction) {
    GfxUtil_Vec3TransformNormal(&v, &v, &m);
    GfxUtil_Vec3Normalize(&v, &v);
  } else {
    GfxUtil_Vec3TransformCoord(&v, &v, &m);
  }
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
}

// One mesh from several: each placed by its matrix, its materials appended after the previous meshes'.
MeshData Merge(PlacedMeshes& parts) {
  // A single part is transformed in place and moved out, which leaves `parts` used up. This path
  // also keeps the bones, which the merged path does not carry over; the flat mesh loader makes no
  // skin from them.
  if (parts.size() == 1) {
    MeshData& only = parts.front().first;
    const GfxMatrix& m = parts.front().second;
    for (size_t v = 0; v < only.vertex_count(); ++v) {
      Transform(m, &only.positions[v * 3], false);
      if (!only.normals.empty()) Transform(m, &only.normals[v * 3], true);
    }
    return std::move(only);
  }
  MeshData out;
  // If one part has a component, the merged mesh has it for every vertex, because the per-vertex
  // arrays must be complete. Parts without it are filled with zero normals, zero coordinates or
  // opaque white.
  const bool normals = std::any_of(parts.begin(), parts.end(), [](auto& p) { return !p.first.normals.empty(); });
  const bool uvs = std::any_of(parts.begin(), parts.end(), [](auto& p) { return !p.first.uvs.empty(); });
  const bool colours = std::any_of(parts.begin(), parts.end(), [](auto& p) { return !p.first.colours.empty(); });
  const bool any_materials =
      std::any_of(parts.begin(), parts.end(), [](auto& p) { return !p.first.materials.empty(); });
  for (auto& [data, matrix] : parts) {
    // Both offsets are taken before this part is appended. If the parts before it have 8 vertices
    // and 2 materials, index 2 becomes 10 and subset 0 becomes 2.
    const uint32_t base = out.vertex_count();
    const uint32_t material_base = static_cast<uint32_t>(out.materials.size());
    for (uint32_t v = 0; v < data.vertex_count(); ++v) {
      float p[3] = {data.positions[v * 3], data.positions[v * 3 + 1], data.positions[v * 3 + 2]};
      Transform(matrix, p, false);
      out.positions.insert(out.positions.end(), p, p + 3);
      if (normals) {
        float n[3] = {0.0f, 0.0f, 0.0f};
        if (!data.normals.empty()) {
          std::copy_n(&data.normals[v * 3], 3, n);
          Transform(matrix, n, true);
        }
        out.normals.insert(out.normals.end(), n, n + 3);
      }
      if (uvs) {
        out.uvs.push_back(data.uvs.empty() ? 0.0f : data.uvs[v * 2]);
        out.uvs.push_back(data.uvs.empty() ? 0.0f : data.uvs[v * 2 + 1]);
      }
      if (colours) out.colours.push_back(data.colours.empty() ? 0xFFFFFFFFu : data.colours[v]);
    }
    for (uint32_t i : data.triangles) out.triangles.push_back(base + i);
    // Beside parts with materials, a part without any still needs a subset of its own; when no part has
    // materials the merged mesh has none either, as a single mesh would.
    if (data.materials.empty() && any_materials) data.materials.emplace_back();
    // Without materials in any part the offset stays 0, so the parts' subset numbers are kept as
    // they are.
    for (uint32_t a : data.attributes) out.attributes.push_back(material_base + a);
    out.materials.insert(out.materials.end(), data.materials.begin(), data.materials.end());
  }
  return out;
}

// One buffer: the instance records, then every default record, then the names and values they point at
// (each padded to eight bytes so that float values stay aligned).
bool MakeEffectBuffer(const gfxutil::Vector<MaterialData>& materials, GfxBuffer** out) {
  // Works in two passes, one adding up the size and one placing the data. Both have to round in
  // the same way and under the same conditions, or the second would write past the end.
  constexpr size_t kAlign = 8;
  // Rounds up to a multiple of eight: 5 gives 8, 8 stays 8, 9 gives 16, and 0 stays 0, so an empty
  // value takes no room.
  auto padded = [](size_t n) { return (n + kAlign - 1) / kAlign * kAlign; };
  size_t defaults = 0, text = 0;
  for (const MaterialData& m : materials) {
    defaults += m.effect_params.size();
    if (m.has_effect) text += padded(m.effect_file.size() + 1);
    for (const EffectParamData& p : m.effect_params) text += padded(p.name.size() + 1) + padded(p.value.size());
  }
  const size_t records = materials.size() * sizeof(GfxEffectInstance);
  if (GfxUtil_CreateBuffer(records + defaults * sizeof(GfxEffectDefault) + text, out) != kGfxOk) return false;
  if ((*out)->GetBufferSize() == 0) return true;  // no materials
  auto* base = static_cast<uint8_t*>((*out)->GetBufferPointer());
  // Zeroing gives a material without an effect its null file name and leaves the padding bytes
  // defined.
  std::memset(base, 0, (*out)->GetBufferSize());
  auto* instance = reinterpret_cast<GfxEffectInstance*>(base);
  auto* entry = reinterpret_cast<GfxEffectDefault*>(base + records);
  uint8_t* bytes = base + records + defaults * sizeof(GfxEffectDefault);
  // Copies into the next free place, returns its address and moves on by the padded size, which
  // keeps each later item on the same eight-byte step.
  auto place = [&](const void* data, size_t size) {
    uint8_t* at = bytes;
    if (size) std::memcpy(at, data, size);
    bytes += padded(size);
    return at;
  };
  for (const MaterialData& m : materials) {
    if (m.has_effect) instance->effect_filename = reinterpret_cast<char*>(place(m.effect_file.c_str(), m.effect_file.size() + 1));
    instance->num_defaults = static_cast<uint32_t>(m.effect_params.size());
    // Taken before the inner loop moves `entry`, so each instance points at its own run in the
    // shared array. With 2 and 1 parameters, the runs start at entries 0 and 2. The pointers refer
    // to this buffer and are valid only as long as it lives.
    instance->defaults = m.effect_params.empty() ? nullptr : entry;
    for (const EffectParamData& p : m.effect_params) {
      entry->parameter_name = reinterpret_cast<char*>(place(p.name.c_str(), p.name.size() + 1));
      entry->type = p.type;
      entry->bytes = static_cast<uint32_t>(p.value.size());
      entry->value = p.value.empty() ? nullptr : place(p.value.data(), p.value.size());
      ++entry;
    }
    ++instance;
  }
  return true;
}

}  // namespace

// On success `*root` receives the tree, made through `allocator`, and `*controller` is set if the
// caller asked for one and the file has animation sets. On failure both stay null, the partial
// tree is destroyed and the reason is logged.
int32_t GfxUtil_LoadMeshHierarchyFromXInMemory(const void* data, uint32_t size, uint32_t options, GfxDevice* device,
                                               GfxAllocateHierarchy* allocator, void* /*user_data_loader*/,
                                               GfxFrame** root, GfxAnimController** controller) {
  if (controller) *controller = nullptr;
  if (!root || !allocator) return kGfxUtilInvalidCall;
  *root = nullptr;
  Document doc;
  std::string error;
  if (!gfxutil::xfile::Parse(data, size, doc, error)) {
    LogFailure(error);
    return kGfxFail;
  }
  HierarchyBuilder builder(doc, options, device, allocator);
  GfxFrame* built = nullptr;
  int32_t result = builder.Build(&built);
  gfxutil::Vector<GfxAnimSet*> sets;
  // Sets are read even if the caller wants no controller, so broken animation data fails the load
  // either way. ReadAnimationSets writes `error` itself, while the builder's message has to be
  // copied over.
  if (result == kGfxOk && !ReadAnimationSets(doc, sets, error)) {
    result = kGfxFail;
  } else if (result != kGfxOk) {
    error = builder.error();
  }
  if (result == kGfxOk && controller && !sets.empty()) {
    // A tree without named frames counts zero matrices; the controller is still asked for at least
    // one output.
    const uint32_t outputs = std::max(1u, GfxUtil_FrameNumNamedMatrices(built));
    GfxAnimController* c = nullptr;
    result = GfxUtil_CreateAnimationController(outputs, static_cast<uint32_t>(sets.size()), kGfxLoaderTracks,
                                               kGfxLoaderEvents, &c);
    if (result == kGfxOk) {
      GfxUtil_FrameRegisterNamedMatrices(built, c);
      for (GfxAnimSet* s : sets) c->RegisterAnimationSet(s);
      // The first set in the file starts on track 0 at full weight and normal speed. The others
      // are registered but put on no track, so the application has to select them.
      c->SetTrackAnimationSet(0, sets.front());
      c->SetTrackWeight(0, 1.0f);
      c->SetTrackSpeed(0, 1.0f);
      c->SetTrackEnable(0, true);
      *controller = c;
    } else {
      error = "out of memory";
    }
  }
  // Drops the references from creation on every path, including when no controller was made; a
  // controller that was made keeps its own.
  for (GfxAnimSet* s : sets) s->Release();
  if (result != kGfxOk) {
    LogFailure(error);
    // `built` is whatever Build had linked by then, from nothing to the complete tree if the
    // failure came in the animation part.
    GfxUtil_FrameDestroy(built, allocator);
    return result;
  }
  *root = built;
  return kGfxOk;
}

// Frames are flattened into one mesh and animation is ignored. Each buffer is made only if its
// pointer is given, and the caller releases what it receives. `num_materials` is written only on
// success.
int32_t GfxUtil_LoadMeshFromXInMemory(const void* data, uint32_t size, uint32_t options, GfxDevice* device,
                                      GfxBuffer** adjacency, GfxBuffer** materials, GfxBuffer** effect_instances,
                                      uint32_t* num_materials, GfxMesh** mesh) {
  for (GfxBuffer** b : {adjacency, materials, effect_instances})
    if (b) *b = nullptr;
  if (!mesh) return kGfxUtilInvalidCall;
  *mesh = nullptr;
  Document doc;
  std::string error;
  PlacedMeshes parts;
  GfxMatrix identity;
  GfxUtil_MatrixIdentity(&identity);
  // The collection runs only if the parse succeeded. The set of referenced meshes is a temporary
  // that lasts until the end of the whole condition, long enough for the recursion that uses it.
  if (!gfxutil::xfile::Parse(data, size, doc, error) || !CollectMeshes(doc, doc.top, identity, 0, ReferencedMeshes(doc), parts, error)) {
    LogFailure(error);
    return kGfxFail;
  }
  // A file with frames but no mesh parses and collects without error, so this case needs its own
  // test.
  if (parts.empty()) {
    LogFailure("no mesh");
    return kGfxFail;
  }
  const MeshData merged = Merge(parts);
  GfxMesh* out = nullptr;
  if (int32_t r = MakeMesh(merged, options, device, &out, error); r != kGfxOk) {
    LogFailure(error);
    return r;
  }
  const uint32_t count = static_cast<uint32_t>(merged.materials.size());
  GfxBuffer* material_buffer = nullptr;
  GfxBuffer* effect_buffer = nullptr;
  GfxBuffer* adjacency_buffer = nullptr;
  bool ok = true;
  if (materials) {
    // One allocation holds the records followed by the texture names. Names "a.png" and "bc.png"
    // add 6 and 7 bytes, terminators included, after the records.
    size_t names = 0;
    for (const MaterialData& m : merged.materials) names += m.has_texture ? m.texture.size() + 1 : 0;
    ok = GfxUtil_CreateBuffer(count * sizeof(GfxXMaterial) + names, &material_buffer) == kGfxOk;
    if (ok) {
      auto* records = static_cast<GfxXMaterial*>(material_buffer->GetBufferPointer());
      char* text = reinterpret_cast<char*>(records + count);
      for (uint32_t i = 0; i < count; ++i) {
        const MaterialData& m = merged.materials[i];
        // The name stays null unless the material has a texture; if it has one, the pointer leads
        // into the tail of this same buffer and is valid as long as the buffer is.
        records[i] = GfxXMaterial{m.diffuse, {0.0f, 0.0f, 0.0f, 1.0f}, m.specular, m.emissive, m.power, nullptr};
        if (m.has_texture) {
          std::memcpy(text, m.texture.c_str(), m.texture.size() + 1);
          records[i].texture_filename = text;
          text += m.texture.size() + 1;
        }
      }
    }
  }
  if (ok && effect_instances) {
    ok = MakeEffectBuffer(merged.materials, &effect_buffer);
  }
  if (ok && adjacency) {
    // Three entries per face, one for each edge.
    ok = GfxUtil_CreateBuffer(size_t{out->GetNumFaces()} * 3 * sizeof(uint32_t), &adjacency_buffer) == kGfxOk;
    if (ok) out->GenerateAdjacency(0.0f, static_cast<uint32_t*>(adjacency_buffer->GetBufferPointer()));
  }
  // The single exit for the buffer steps. Each step is skipped once `ok` is false, so buffers that
  // were not made are still null, and the mesh is released along with the rest.
  if (!ok) {
    for (GfxBuffer* b : {material_buffer, effect_buffer, adjacency_buffer})
      if (b) b->Release();
    out->Release();
    LogFailure("out of memory");
    return kGfxOutOfMemory;
  }
  // Results are handed over only after every step has succeeded, so the caller does not receive
  // part of a load.
  if (materials) *materials = material_buffer;
  if (effect_instances) *effect_instances = effect_buffer;
  if (adjacency) *adjacency = adjacency_buffer;
  if (num_materials) *num_materials = count;
  *mesh = out;
  return kGfxOk;
}
