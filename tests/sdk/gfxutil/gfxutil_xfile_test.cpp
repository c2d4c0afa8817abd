/*
 * Loads X files from memory through two entry points, one building a frame hierarchy by way of
 * allocator callbacks and one merging the file into a single mesh. The sample model is checked in
 * text and binary form for its tree, geometry, materials, skin and animation, and its skin is
 * taken on through the conversion used for drawing. Malformed, cut and refused loads must return
 * no objects and destroy what they had already made. Most hierarchy tests hold the result in a
 * wrapper that frees it on leaving the scope, while the mesh tests release their buffers by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/quor/log_control.h"
#include "platform/sdk/gfxutil/gfxutil_mesh_control.h"
#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"
#include "tests/sdk/gfxutil/gfxutil_xfile_fixture.h"

namespace gfxutil::testing {
namespace {

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(XFileHierarchyTest, CallbacksInFileOrderWithTheFileData) {
  Loaded x(kModelText);
  ASSERT_EQ(x.result, 0);
  // Objects are created depth first in file order, so the mesh comes before Arm, which follows it
  // inside Body, and Leg comes last.
  const std::vector<std::string> order = {"frame Root", "frame Body", "container BodyMesh", "frame Arm", "frame Leg"};
  ASSERT_EQ(x.allocator.calls.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(x.allocator.calls[i].what + " " + x.allocator.calls[i].name, order[i]);
  const auto& mesh = x.allocator.calls[2];
  EXPECT_EQ(mesh.materials, 2u);
  EXPECT_EQ(mesh.textures, (std::vector<std::string>{"red.dds", "blue.dds"}));  // a reference, then an inline one
  EXPECT_TRUE(mesh.effects_without_files);
  EXPECT_TRUE(mesh.skinned);
  // The adjacency below has one entry per edge, in corner order. Triangle 1 is (0,2,3): across 0-2
  // lies triangle 0, across 2-3 nothing, and across 3-0 triangle 2, which gives 0, 0xFFFFFFFF, 2.
  ASSERT_EQ(mesh.faces, 3u);  // the quad is cut into two triangles
  // Triangles (0,1,2), (0,2,3), (0,3,4): each neighbours the next across a shared edge.
  EXPECT_EQ(mesh.adjacency, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 0xFFFFFFFF, 2, 1, 0xFFFFFFFF,
                                                   0xFFFFFFFF}));

  // Tree shape: Root -> Body (-> Arm) and Leg as Body's sibling.
  GfxFrame* body = x.root->first_child;
  ASSERT_NE(body, nullptr);
  EXPECT_STREQ(body->name, "Body");
  EXPECT_STREQ(body->first_child->name, "Arm");
  EXPECT_STREQ(body->sibling->name, "Leg");
  EXPECT_EQ(x.root->sibling, nullptr);
  // Element 13 is m[3][1], the y translation.
  EXPECT_EQ(M(body)[13], 2.0f);
  EXPECT_EQ(M(body->sibling)[0], 1.0f);  // a frame without a matrix is the identity
  ASSERT_NE(body->mesh_container, nullptr);
  EXPECT_EQ(GfxUtil_FrameFind(x.root, "Arm"), body->first_child);
  EXPECT_EQ(GfxUtil_FrameFind(x.root, "Leg"), body->sibling);
  // The name search is case-sensitive and answers null when nothing matches.
  EXPECT_EQ(GfxUtil_FrameFind(x.root, "arm"), nullptr);
}

TEST(XFileHierarchyTest, TextAndBinaryGiveTheSameModel) {
  Loaded text(kModelText);
  Loaded binary(ToBinary(kModelText));
  ASSERT_EQ(text.result, 0);
  ASSERT_EQ(binary.result, 0);
  ASSERT_EQ(text.allocator.calls.size(), binary.allocator.calls.size());
  for (const char* name : {"Root", "Body", "Arm", "Leg"}) {
    const GfxFrame* a = GfxUtil_FrameFind(text.root, name);
    const GfxFrame* b = GfxUtil_FrameFind(binary.root, name);
    ASSERT_TRUE(a && b) << name;
    // All 16 floats are compared bit for bit, so both readers must arrive at identical values, not
    // merely close ones.
    EXPECT_EQ(std::memcmp(M(a), M(b), 64), 0) << name;
  }
  GfxMesh* ma = GfxUtil_FrameFind(text.root, "Body")->mesh_container->mesh_data.mesh;
  GfxMesh* mb = GfxUtil_FrameFind(binary.root, "Body")->mesh_container->mesh_data.mesh;
  EXPECT_EQ(ma->GetFVF(), kGfxFvfXyz | kGfxFvfNormal | kGfxFvfTex1);
  ASSERT_EQ(ma->GetFVF(), mb->GetFVF());
  ASSERT_EQ(ma->GetNumVertices(), 5u);
  ASSERT_EQ(mb->GetNumVertices(), 5u);
  // Only meaningful once the layouts and vertex counts are known to agree, which the assertions
  // above make sure of.
  EXPECT_EQ(std::memcmp(ma->vertex_data(), mb->vertex_data(), 5 * ma->GetNumBytesPerVertex()), 0);
  for (uint32_t f = 0; f < 3; ++f)
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ma->Index(f, k), mb->Index(f, k));
  // Both halves of the quad inherit its material 0, and the triangle keeps material 1.
  EXPECT_EQ(ma->attributes(), (gfxutil::Vector<uint32_t>{0, 0, 1}));
  EXPECT_EQ(mb->attributes(), ma->attributes());
  // Vertex 4: position (2, 0, 0), normal (0, 0, -1), texture coordinate (0.5, 0.5).
  const float* v4 = reinterpret_cast<const float*>(ma->vertex_data() + 4 * ma->GetNumBytesPerVertex());
  // Eight floats make up a vertex: three for the position, three for the normal and two for the
  // texture coordinate.
  EXPECT_EQ(std::vector<float>(v4, v4 + 8), (std::vector<float>{2, 0, 0, 0, 0, -1, 0.5f, 0.5f}));

  GfxSkinInfo* sa = GfxUtil_FrameFind(text.root, "Body")->mesh_container->skin_info;
  GfxSkinInfo* sb = GfxUtil_FrameFind(binary.root, "Body")->mesh_container->skin_info;
  for (GfxSkinInfo* s : {sa, sb}) {
    ASSERT_EQ(s->GetNumBones(), 2u);
    EXPECT_STREQ(s->GetBoneName(1), "Arm");
    EXPECT_EQ(MatrixFloats(s->GetBoneOffsetMatrix(1))[12], -1.0f);
    // The arrays below have room for two influences, so this must hold before they are filled.
    ASSERT_EQ(s->GetNumBoneInfluences(1), 2u);
    uint32_t vertices[2];
    float weights[2];
    s->GetBoneInfluence(1, vertices, weights);
    // Arm's weights are listed for vertices 3 and 4, so the second entry is vertex 4 with 0.75.
    EXPECT_EQ(vertices[1], 4u);
    EXPECT_EQ(weights[1], 0.75f);
  }

  for (Loaded* x : {&text, &binary}) {
    ASSERT_NE(x->controller, nullptr);
    ASSERT_EQ(x->controller->GetNumAnimationSets(), 1u);
    GfxAnimSet* set = nullptr;
    ASSERT_EQ(x->controller->GetAnimationSet(0, &set), 0);
    EXPECT_STREQ(set->GetName(), "Walk");
    EXPECT_DOUBLE_EQ(set->GetPeriod(), 1.0);  // 100 ticks at 100 per second
    set->Release();
    // The loaded controller plays set 0 on track 0 into the loaded frames.
    x->controller->AdvanceTime(0.5, nullptr);
    const float* arm = M(GfxUtil_FrameFind(x->root, "Arm"));
    // Halfway to (2, 4, 6) is (1, 2, 3). Arm rests at x = 1 already, so it is the y value of 2
    // that shows the frame has moved.
    EXPECT_NEAR(arm[12], 1.0f, 1e-6f);
    EXPECT_NEAR(arm[13], 2.0f, 1e-6f);
    EXPECT_NEAR(arm[0], std::cos(0.7853982f), 1e-5f);  // halfway: 45 degrees about y
  }
}

// The game's path for a skinned container: clone into a skinned layout, then convert with a palette.
TEST(XFileHierarchyTest, LoadedSkinConvertsWithItsBoneTable) {
  Loaded x(kModelText);
  ASSERT_EQ(x.result, 0);
  GfxMeshContainer* c = GfxUtil_FrameFind(x.root, "Body")->mesh_container;
  // Position, normal, one weight and four byte indices make 12 + 12 + 4 + 4 = 32 bytes. One stored
  // weight is enough for two influences, since the second is what remains up to 1. The texture
  // coordinate is left out of this layout.
  const GfxVertexElement skinned[] = {
      {0, 0, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0},
      {0, 12, kGfxDeclTypeFloat3, 0, kGfxUsageNormal, 0, 0},
      {0, 24, kGfxDeclTypeFloat1, 0, kGfxUsageBlendWeight, 0, 0},
      {0, 28, kGfxDeclTypeUByte4, 0, kGfxUsageBlendIndices, 0, 0},
      kGfxDeclEnd,
  };
  GfxMesh* unblended = nullptr;
  // The clone keeps the mesh's own options and changes only the vertex layout, so the container's
  // mesh stays as loaded.
  ASSERT_EQ(c->mesh_data.mesh->CloneMesh(c->mesh_data.mesh->GetOptions(), skinned, nullptr, &unblended), kGfxOk);
  GfxMesh* blended = nullptr;
  GfxBuffer* combos = nullptr;
  uint32_t count = 0, influences = 0;
  ASSERT_EQ(c->skin_info->ConvertToIndexedBlendedMesh(unblended, 0x4000220, 26, nullptr, nullptr, nullptr, nullptr,
                                                      &influences, &count, &combos, &blended),
            kGfxOk);
  EXPECT_EQ(influences, 2u);  // vertices 3 and 4 hang on both bones
  ASSERT_EQ(count, 2u);       // one combination per material
  const auto* table = static_cast<const GfxBoneCombination*>(combos->GetBufferPointer());
  EXPECT_EQ(table[0].attrib_id, 0u);
  // The two triangles cut from the quad share material 0.
  EXPECT_EQ(table[0].face_count, 2u);
  EXPECT_EQ(table[1].attrib_id, 1u);
  EXPECT_EQ(table[0].bone_id[0], 0u);  // Body
  EXPECT_EQ(table[0].bone_id[1], 1u);  // Arm
  // Palette entries after the last bone in use hold this marker.
  EXPECT_EQ(table[0].bone_id[2], kGfxNoBone);
  // Vertex 4 (the triangle's last corner): Arm 0.75 / (0.75 + 0.25) first, then Body.
  const uint8_t* v = blended->vertex_data() + blended->Index(2, 2) * blended->GetNumBytesPerVertex();
  float weight;
  std::memcpy(&weight, v + 24, 4);
  EXPECT_FLOAT_EQ(weight, 0.75f);
  // The index bytes of a vertex point into the palette of its combination, not at bones directly,
  // so they are resolved through the table: byte 28 belongs to the stored weight, byte 29 to the
  // implied one.
  EXPECT_EQ(table[1].bone_id[v[28]], 1u);
  EXPECT_EQ(table[1].bone_id[v[29]], 0u);
  combos->Release();
  blended->Release();
  unblended->Release();
}

// Two faces folded along their shared edge, each with its own normal: the edge's vertices are repeated.
TEST(XFileHierarchyTest, AHardEdgeRepeatsItsVerticesWithTheirWeights) {
  // The faces (0,1,2) and (1,0,3) share the edge between vertices 0 and 1 but carry different
  // normals, and a vertex can hold only one. Both ends of the edge are therefore doubled.
  const std::string file = R"(xof 0303txt 0032
Frame F { Mesh M {
 4; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;, 0.0;0.0;1.0;;
 2; 3;0,1,2;, 3;1,0,3;;
 MeshNormals { 2; 0.0;0.0;-1.0;, -1.0;0.0;0.0;; 2; 3;0,0,0;, 3;1,1,1;; }
 MeshTextureCoords { 4; 0.0;0.0;, 0.0;1.0;, 1.0;0.0;, 1.0;1.0;; }
 SkinWeights { "B"; 2; 0,1; 1.0,0.5; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
} })";
  Loaded x(file);
  ASSERT_EQ(x.result, 0);
  GfxMeshContainer* c = x.root->mesh_container;
  GfxMesh* mesh = c->mesh_data.mesh;
  ASSERT_EQ(mesh->GetNumVertices(), 6u);  // vertices 0 and 1 once more for the second face
  const uint32_t stride = mesh->GetNumBytesPerVertex();
  for (uint32_t k = 0; k < 3; ++k) {
    const float* v = reinterpret_cast<const float*>(mesh->vertex_data() + mesh->Index(1, k) * stride);
    // Float 3 is the x part of the normal, right after the three position floats.
    EXPECT_EQ(v[3], -1.0f) << k;  // the second face's normal (-1, 0, 0) at all its corners
  }
  const float* first = reinterpret_cast<const float*>(mesh->vertex_data() + mesh->Index(0, 1) * stride);
  const float* copy = reinterpret_cast<const float*>(mesh->vertex_data() + mesh->Index(1, 0) * stride);
  // Both corners come from vertex 1 of the file, yet each face must refer to its own copy.
  EXPECT_NE(mesh->Index(0, 1), mesh->Index(1, 0));
  EXPECT_EQ(std::vector<float>(copy, copy + 3), std::vector<float>(first, first + 3));  // same position
  // Float 7 is the second texture coordinate, after three position and three normal floats; vertex
  // 1 has (0, 1).
  EXPECT_EQ(copy[7], 1.0f);                                                             // same v coordinate
  ASSERT_EQ(c->skin_info->GetNumVertices(), 6u);
  // The file weights vertices 0 and 1 only, and each now exists twice, so two influences become
  // four. Without this the copies would not follow the bone.
  EXPECT_EQ(c->skin_info->GetNumBoneInfluences(0), 4u);  // the weights follow the repeated vertices
}

// A binary file may end right after a list: a mesh whose face list is last (integers), and a frame whose
// matrix is last (floats), both followed by nothing but their closing braces.
TEST(XFileHierarchyTest, ABinaryListThatEndsTheFileLoads) {
  const std::string head = "xof 0303txt 0032\nFrame F { ";
  const std::string mesh = "Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; } ";
  const std::string matrix =
      "FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 2.0,4.0,6.0,1.0;; } ";
  // The same frame is written in both orders, so that an integer list and then a float list is the
  // last data before the closing braces.
  for (const std::string& text : {head + matrix + mesh + "}", head + mesh + matrix + "}"}) {
    Loaded binary(ToBinary(text), false);
    ASSERT_EQ(binary.result, 0) << text;
    const GfxFrame* frame = GfxUtil_FrameFind(binary.root, "F");
    ASSERT_NE(frame, nullptr);
    // The translation is (2, 4, 6), so its y part shows that the matrix was read whole whichever
    // place it had.
    EXPECT_EQ(frame->transformation_matrix.m[3][1], 4.0f);
    ASSERT_NE(frame->mesh_container, nullptr);
    EXPECT_EQ(frame->mesh_container->mesh_data.mesh->GetNumFaces(), 1u);
  }
}

TEST(XFileHierarchyTest, NoControllerForAFileWithoutAnimation) {
  const std::string file = "xof 0303txt 0032 Frame A { Frame B { } }";
  Loaded x(file);
  ASSERT_EQ(x.result, 0);
  // Having no animation is not an error: the load succeeds and the controller stays null.
  EXPECT_EQ(x.controller, nullptr);
  EXPECT_STREQ(x.root->first_child->name, "B");
}

TEST(XFileHierarchyTest, MalformedFilesFailAndLeaveNothingBehind) {
  const std::string head = "xof 0303txt 0032 ";
  // Ends right after the three vertices, so each case goes on from the face count.
  const std::string mesh_head = head + "Frame F { Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; ";
  struct Case {
    const char* what;
    std::string file;
    // A case without a message of its own checks only the common prefix, which shows that the
    // loader reported something.
    const char* message = "X file:";
  };
  // The binary cases give their length explicitly, because a zero byte would otherwise end the
  // string. The name case splits its literal before "ab" so that these letters are not read as
  // part of the hex escape; it announces 16 characters and supplies two. The list case announces
  // 0x7FFFFFFF values and supplies none.
  const Case cases[] = {
      {"empty", ""},
      {"short header", "xof 0303tx", "file shorter than its header"},
      {"not an X file", "abc 0303txt 0032 Frame A { }"},
      {"compressed", "xof 0303tzip0032 ....", "compressed X files are not supported"},
      {"face count written as a decimal", mesh_head + "1.0; 3;0,1,2;; } }"},
      {"face count written with an exponent", mesh_head + "1e0; 3;0,1,2;; } }"},
      {"unclosed frame", head + "Frame A { Frame B { }"},
      {"no frames", head + "AnimTicksPerSecond { 10; }"},
      {"face index out of range", mesh_head + "1; 3;0,1,3;; } }"},
      {"face with two corners", mesh_head + "1; 2;0,1;; } }"},
      {"face count larger than the data", mesh_head + "4000000000; 3;0,1,2;; } }"},
      {"vertex count larger than the data", head + "Mesh M { 100000; 0.0; }"},
      {"material index out of range",
       mesh_head + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; "
                   "0.0;0.0;0.0;; } } } }"},
      {"material list without its materials", mesh_head + "1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; } } }"},
      {"dangling reference", mesh_head + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; {Nowhere} } } }"},
      {"skin weight on a missing vertex",
       mesh_head + "1; 3;0,1,2;; SkinWeights { \"B\"; 1; 7; 1.0; " + Repeat("0.0,", 16) + " } } }"},
      {"normals for other faces", mesh_head + "1; 3;0,1,2;; MeshNormals { 1; 0.0;0.0;1.0;; 2; 3;0,0,0;; } } }"},
      {"rotation key with three values",
       head + "Frame A { } AnimationSet S { Animation { {A} AnimationKey { 0; 1; 0;3;1.0,0.0,0.0;;; } } }"},
      {"unknown key type", head + "Frame A { } AnimationSet S { Animation { {A} AnimationKey { 9; 0; } } }"},
      {"zero ticks per second", head + "AnimTicksPerSecond { 0; } Frame A { }"},
      {"nested too deeply", head + Repeat("Frame { ", 100)},
      {"bad character", head + "Frame A { @ }"},
      {"unterminated string", head + "Frame A { \"abc }"},
      {"binary list longer than the file", std::string("xof 0303bin 0032") + std::string("\x07\x00\xff\xff\xff\x7f", 6)},
      {"binary name cut short", std::string("xof 0303bin 0032") + std::string("\x01\x00\x10\x00\x00\x00" "ab", 8)},
      {"binary unknown token", std::string("xof 0303bin 0032") + std::string("\x63\x00", 2)},
      {"binary token past the keywords", std::string("xof 0303bin 0032") + std::string("\x36\x00", 2),
       "unknown binary token 54"},
  };
  for (const Case& c : cases) {
    // Capturing afresh for each case keeps a message from an earlier one from satisfying the
    // checks.
    quor::log::control::BeginCapture();
    Loaded x(c.file);
    EXPECT_EQ(x.result, static_cast<int32_t>(0x80004005u)) << c.what;
    EXPECT_EQ(x.root, nullptr) << c.what;
    EXPECT_EQ(x.controller, nullptr) << c.what;
    // The wrapper is still alive at this point, so a count of zero means that the loader destroyed
    // its frames itself, not the wrapper's destructor.
    EXPECT_EQ(x.allocator.live_frames, 0) << c.what;
    EXPECT_EQ(x.allocator.live_containers, 0) << c.what;
    EXPECT_TRUE(quor::log::control::Captured("X file:")) << c.what;
    EXPECT_TRUE(quor::log::control::Captured(c.message)) << c.what;
    quor::log::control::EndCapture();
  }
  // The deepest nesting the format takes (65 frames) still loads.
  std::string deep = head;
  // The malformed case above nests 100 frames and is refused; this checks that the limit does not
  // set in too early.
  for (int i = 0; i < 65; ++i) deep += "Frame { ";
  for (int i = 0; i < 65; ++i) deep += "} ";
  Loaded deepest(deep);
  EXPECT_EQ(deepest.result, 0);
}

TEST(XFileHierarchyTest, ARefusedContainerEndsTheLoadWithItsStatus) {
  // The allocator is set up by hand because the wrapper loads in its constructor, before a refusal
  // could be configured.
  RecordingAllocator allocator;
  allocator.fail_container_at = 0;
  GfxFrame* root = nullptr;
  GfxAnimController* controller = nullptr;
  const int32_t r = GfxUtil_LoadMeshHierarchyFromXInMemory(kModelText, static_cast<uint32_t>(std::strlen(kModelText)), 0x220, nullptr,
                                                           &allocator, nullptr, &root, &controller);
  EXPECT_EQ(r, static_cast<int32_t>(0x80004005u));
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(controller, nullptr);
  EXPECT_EQ(allocator.live_frames, 0);  // Root and Body were made before the refusal and destroyed after it
  // The calls are Root, Body and the refused container; Arm and Leg come later in the file and
  // must not be reached.
  EXPECT_EQ(allocator.calls.size(), 3u);
}

// Every cut of both encodings either loads or fails cleanly: no stray access, nothing left alive.
TEST(XFileHierarchyTest, EveryTruncationIsSafe) {
  // The count covers meshes made by other tests too, so the comparison is with this starting value
  // instead of zero.
  const int meshes_before = mesh_control::LiveMeshes();
  for (const std::string& file : {std::string(kModelText), ToBinary(kModelText)}) {
    // Cut lengths run 0, 3, 6 and so on, which covers an empty input, cuts inside the header, and
    // cuts within names, numbers and tokens.
    for (size_t n = 0; n < file.size(); n += 3) {
      const std::string cut = file.substr(0, n);
      // Destroyed at the end of each turn, so a cut that does load has freed its mesh before the
      // final count.
      Loaded x(cut);
      if (x.result != 0) {
        EXPECT_EQ(x.root, nullptr);
        EXPECT_EQ(x.allocator.live_frames, 0);
      }
    }
  }
  EXPECT_EQ(mesh_control::LiveMeshes(), meshes_before);
}

TEST(XFileMeshTest, OneMeshWithItsMaterialsPlacedByItsFrames) {
  GfxMesh* mesh = nullptr;
  GfxBuffer* materials = nullptr;
  GfxBuffer* adjacency = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(GfxUtil_LoadMeshFromXInMemory(kModelText, static_cast<uint32_t>(std::strlen(kModelText)), kGfxMeshSystemMem, nullptr, &adjacency,
                                          &materials, nullptr, &count, &mesh),
            0);
  ASSERT_EQ(count, 2u);
  // The records point into the buffer, so it must not be released before the last check on them.
  const auto* records = static_cast<const GfxXMaterial*>(materials->GetBufferPointer());
  EXPECT_STREQ(records[0].texture_filename, "red.dds");
  EXPECT_STREQ(records[1].texture_filename, "blue.dds");
  EXPECT_EQ(records[0].diffuse.r, 1.0f);
  EXPECT_EQ(records[0].power, 5.0f);
  // Three faces with three edges of 4 bytes each give 36 bytes.
  EXPECT_EQ(adjacency->GetBufferSize(), 3 * 3 * sizeof(uint32_t));
  // Body's translation (0, 2, 0) is applied to the positions.
  void* data = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(kGfxLockReadOnly, &data), 0);
  const float* v1 = reinterpret_cast<const float*>(static_cast<uint8_t*>(data) + mesh->GetNumBytesPerVertex());
  // Vertex 1 is (0, 1, 0) in the file and Body moves it up by 2. A merged mesh has no frames left
  // to carry that transform, so it must be in the vertices.
  EXPECT_EQ(v1[1], 3.0f);
  EXPECT_EQ(mesh->UnlockVertexBuffer(), 0);

  // Draws recorded by earlier tests would upset the count below.
  mesh_control::ClearDraws();
  mesh->DrawSubset(0);
  mesh->DrawSubset(1);
  ASSERT_EQ(mesh_control::Draws().size(), 2u);
  EXPECT_EQ(mesh_control::Draws()[0].primitive_count, 2u);
  // Subset 0 holds two triangles, so subset 1 starts at index 2 * 3 = 6. This relies on the faces
  // being grouped by material.
  EXPECT_EQ(mesh_control::Draws()[1].start_index, 6u);
  materials->Release();
  adjacency->Release();
  mesh->Release();
}

TEST(XFileMeshTest, AFileWithoutMaterialsLoadsWithNone) {
  // The mesh has no name and lies outside any frame, so its vertices need no transform.
  const std::string file = "xof 0303txt 0032 Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }";
  GfxMesh* mesh = nullptr;
  GfxBuffer* materials = nullptr;
  // Preset to a wrong value, so the loader must write the zero.
  uint32_t count = 7;
  ASSERT_EQ(GfxUtil_LoadMeshFromXInMemory(file.data(), static_cast<uint32_t>(file.size()), 0, nullptr, nullptr,
                                          &materials, nullptr, &count, &mesh),
            0);
  EXPECT_EQ(count, 0u);
  // With no normals or texture coordinates in the file the vertices hold a position only; nothing
  // is made up for them.
  EXPECT_EQ(mesh->GetFVF(), kGfxFvfXyz);
  materials->Release();
  mesh->Release();
}

}  // namespace
}  // namespace gfxutil::testing
