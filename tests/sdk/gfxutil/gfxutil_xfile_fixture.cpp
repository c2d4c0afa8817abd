/*
 * Supplies a sample model as text, turns such text into the binary encoding, and gives the loaders
 * an allocator that records what it is asked to create. The converter is a single pass over the
 * text that gathers consecutive numbers into list tokens, so both encodings can go through the
 * same loader and be compared. The allocator logs each creation call before acting on it, copies
 * the names, and takes references on the mesh and skin it keeps, which its destroy calls give
 * back. The load wrapper owns the allocator, the frames and the controller, and destroys the
 * frames through the allocator that made them.
 */
#include "tests/sdk/gfxutil/gfxutil_xfile_fixture.h"

#include <cctype>
#include <cstring>
#include <cstdlib>

#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"

namespace gfxutil::testing {

// The tests depend on details of this text: one material is a reference and the other is inline,
// one frame has no matrix, and the quad has to be cut into triangles. The bone offsets undo the
// rest poses: Arm sits at (1, 0, 0) under Body at (0, 2, 0), so its offset moves by (-1, -2, 0).
// Changing a count or value here means changing the expectations too.
const char kModelText[] = R"(xof 0303txt 0032
// comment lines are skipped
template Frame {
 <3D82AB46-62DA-11CF-AB39-0020AF71E433>
 [...]
}
AnimTicksPerSecond { 100; }
Material Red {
 1.0;0.0;0.0;1.0;;
 5.0;
 0.1;0.1;0.1;;
 0.0;0.0;0.0;;
 TextureFilename { "red.dds"; }
}
Frame Root {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
 Frame Body {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,2.0,0.0,1.0;; }
  Mesh BodyMesh {
   5;
   0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;, 2.0;0.0;0.0;;
   2;
   4;0,1,2,3;, 3;0,3,4;;
   MeshNormals { 1; 0.0;0.0;-1.0;; 2; 4;0,0,0,0;, 3;0,0,0;; }
   MeshTextureCoords { 5; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.5;0.5;; }
   MeshMaterialList {
    2; 2; 0, 1;;
    {Red}
    Material { 0.0;0.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "blue.dds"; } }
   }
   XSkinMeshHeader { 2; 4; 2; }
   SkinWeights { "Body"; 5; 0,1,2,3,4; 1.0,1.0,1.0,0.5,0.25;
    1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-2.0,0.0,1.0;; }
   SkinWeights { "Arm"; 2; 3,4; 0.5,0.75;
    1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, -1.0,-2.0,0.0,1.0;; }
  }
  Frame Arm { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 1.0,0.0,0.0,1.0;; } }
 }
 Frame Leg { }
}
AnimationSet Walk {
 Animation {
  { Arm }
  AnimationKey { 0; 2; 0;4;1.0,0.0,0.0,0.0;;, 100;4;0.70710678,0.0,0.70710678,0.0;;; }
  AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 100;3;2.0,4.0,6.0;;; }
 }
}
)";

namespace {

// Both helpers append raw host-order bytes, which gives the little-endian values of the format on
// a little-endian host.
void Put16(std::string& out, uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
void Put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

}  // namespace

// The first line is dropped and a binary header written in its place, so the text must begin with
// a header line that ends in a newline. Quotes, angle brackets and comments must be closed, since
// the searches for their ends are not checked.
std::string ToBinary(const std::string& text) {
  std::string out = "xof 0303bin 0032";
  std::vector<uint32_t> ints;
  std::vector<float> floats;
  // Writes the pending numbers as one list token: code, count, values. At most one of the two
  // lists is non-empty at a time, because a change of number kind flushes the other first, so the
  // order of the file is kept.
  auto flush = [&] {
    if (!ints.empty()) {
      Put16(out, 6);
      Put32(out, static_cast<uint32_t>(ints.size()));
      for (uint32_t v : ints) Put32(out, v);
      ints.clear();
    }
    if (!floats.empty()) {
      Put16(out, 7);
      Put32(out, static_cast<uint32_t>(floats.size()));
      for (float f : floats) out.append(reinterpret_cast<const char*>(&f), 4);
      floats.clear();
    }
  };
  size_t i = text.find('\n') + 1;  // past the header line
  while (i < text.size()) {
    const char c = text[i];
    // Separators have no token here and do not end a list, so 1.0;0.0;0.0; becomes a single list
    // of three floats.
    if (std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',') {
      ++i;
    } else if (c == '/' && text[i + 1] == '/') {
      // Leaves the position on the newline, which the next turn skips as white space.
      i = text.find('\n', i);
    } else if (c == '{' || c == '}' || c == '[' || c == ']') {
      flush();
      Put16(out, c == '{' ? 10 : c == '}' ? 11 : c == '[' ? 14 : 15);
      ++i;
    } else if (c == '.' && (text[i + 1] == '.' || text[i + 1] == ']')) {
      // Each dot of [...] becomes a token of its own; the last one is recognised by the bracket
      // after it. No numbers can be pending, as the opening bracket has flushed them.
      Put16(out, 18);
      ++i;
    } else if (c == '<') {
      flush();
      Put16(out, 5);
      // The identifier's digits are not carried over; sixteen zero bytes fill the fixed length of
      // the token.
      out.append(16, '\0');
      i = text.find('>', i) + 1;
    } else if (c == '"') {
      flush();
      const size_t end = text.find('"', i + 1);
      Put16(out, 2);
      Put32(out, static_cast<uint32_t>(end - i - 1));
      out.append(text, i + 1, end - i - 1);
      // A string token is followed by a separator token, unlike a name.
      Put16(out, 20);
      i = end + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
      // A minus sign counts only as the first character, and exponents are not read.
      size_t end = i + 1;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
      const std::string number = text.substr(i, end - i);
      // The decimal point alone decides the kind: in "5; 0.0;0.0;0.0;" the 5 goes out as an
      // integer list before the floats begin.
      if (number.find('.') != std::string::npos) {
        if (!ints.empty()) flush();
        floats.push_back(std::strtof(number.c_str(), nullptr));
      } else {
        if (!floats.empty()) flush();
        ints.push_back(static_cast<uint32_t>(std::strtol(number.c_str(), nullptr, 10)));
      }
      i = end;
    } else {
      flush();
      size_t end = i;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      const std::string name = text.substr(i, end - i);
      // This word is a keyword with its own code, so it carries no length or characters.
      if (name == "template") {
        Put16(out, 31);
      } else {
        Put16(out, 1);
        Put32(out, static_cast<uint32_t>(name.size()));
        out += name;
      }
      i = end;
    }
  }
  // Numbers at the very end have no later token to push them out.
  flush();
  return out;
}

namespace {

// A null name stays null, so an unnamed object differs from one with an empty name. The copy is
// freed with delete[] by the destroy calls.
char* CopyName(const char* name) {
  if (!name) return nullptr;
  char* copy = new char[std::strlen(name) + 1];
  std::strcpy(copy, name);
  return copy;
}

}  // namespace

int32_t RecordingAllocator::CreateFrame(const char* name, GfxFrame** frame) {
  Call call;
  call.what = "frame";
  call.name = name ? name : "<null>";
  calls.push_back(call);
  // Value initialisation clears the child, sibling and container links, so the new frame is a
  // valid tree by itself.
  auto* f = new GfxFrame{};
  f->name = CopyName(name);
  // Gives a frame a usable transform before any matrix from the file is stored in it.
  GfxUtil_MatrixIdentity(&f->transformation_matrix);
  ++live_frames;
  *frame = f;
  return 0;
}

// Records the whole call before deciding whether to refuse it, so a refused container still
// appears in calls.
int32_t RecordingAllocator::CreateMeshContainer(const char* name, const GfxMeshData* mesh_data,
                                                const GfxXMaterial* materials,
                                                const GfxEffectInstance* effect_instances, uint32_t num_materials,
                                                const uint32_t* adjacency, GfxSkinInfo* skin_info,
                                                GfxMeshContainer** container) {
  Call call;
  call.what = "container";
  call.name = name ? name : "<null>";
  call.materials = num_materials;
  for (uint32_t i = 0; i < num_materials; ++i) {
    call.textures.push_back(materials[i].texture_filename ? materials[i].texture_filename : "<none>");
    // Once one effect names a file the flag stays false for the rest of the call.
    call.effects_without_files = call.effects_without_files && effect_instances[i].effect_filename == nullptr;
  }
  call.skinned = skin_info != nullptr;
  call.faces = mesh_data->mesh->GetNumFaces();
  // Adjacency has three entries per face, one for each edge.
  call.adjacency.assign(adjacency, adjacency + call.faces * 3);
  calls.push_back(call);
  *container = nullptr;
  // The counter goes up on refused calls too. A setting of 0 refuses the first container, and the
  // default of -1 never matches because counting starts at 0.
  if (containers_seen++ == fail_container_at) return static_cast<int32_t>(0x80004005u);
  auto* c = new GfxMeshContainer{};
  c->name = CopyName(name);
  // This copies the mesh pointer only, so the container takes its own reference, which
  // DestroyMeshContainer releases.
  c->mesh_data = *mesh_data;
  c->mesh_data.mesh->AddRef();
  c->num_materials = num_materials;
  if (skin_info) {
    skin_info->AddRef();
    c->skin_info = skin_info;
  }
  ++live_containers;
  *container = c;
  return 0;
}

int32_t RecordingAllocator::DestroyFrame(GfxFrame* frame) {
  delete[] frame->name;
  delete frame;
  --live_frames;
  return 0;
}

int32_t RecordingAllocator::DestroyMeshContainer(GfxMeshContainer* container) {
  delete[] container->name;
  // Releases only what the container holds: a mesh without bones has no skin reference to give
  // back.
  if (container->mesh_data.mesh) container->mesh_data.mesh->Release();
  if (container->skin_info) container->skin_info->Release();
  delete container;
  --live_containers;
  return 0;
}

Loaded::Loaded(const std::string& file, bool want_controller) {
  // Without a wanted controller the loader gets a null output pointer, and the member stays null.
  result = GfxUtil_LoadMeshHierarchyFromXInMemory(file.data(), static_cast<uint32_t>(file.size()), 0x220, nullptr,
                                                  &allocator, nullptr, &root, want_controller ? &controller : nullptr);
}

// Runs before the members are destroyed, so the allocator is still alive to take the frames back.
// After a failed load that left both pointers null there is nothing to do.
Loaded::~Loaded() {
  if (root) GfxUtil_FrameDestroy(root, &allocator);
  if (controller) controller->Release();
}

}  // namespace gfxutil::testing
