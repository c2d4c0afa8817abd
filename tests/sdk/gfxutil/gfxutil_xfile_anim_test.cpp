// Animation and frame details of X files, through the calls the model code makes: the loaded controller's
// sets, track 0 and AdvanceTime into the loaded frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"
#include "tests/sdk/gfxutil/gfxutil_xfile_fixture.h"

namespace gfxutil::testing {
namespace {

// Includes the closing separators of the matrix, so it can stand directly before a closing brace
// or, followed by a comma, before the next animation key.
constexpr char kIdentity[] = "1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;;";

// x moves from 0 to 4 over 10 ticks (one second).
std::string MoveKeys() { return "AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 10;3;4.0,0.0,0.0;;; }"; }

// A matrix passed in must bring its own closing separators, as the default does.
std::string Frame(const std::string& name, const std::string& matrix = kIdentity) {
  return "Frame " + name + " { FrameTransformMatrix { " + matrix + " } }\n";
}

// The target is written as a reference in inner braces, so the file needs a frame of that name.
// Empty options leave the options block out altogether.
std::string Animation(const std::string& target, const std::string& options, const std::string& keys) {
  return "Animation { { " + target + " } " + options + " " + keys + " }\n";
}

// Plays the named set alone on track 0 from its start for `seconds`.
void PlayFor(GfxAnimController* controller, const char* set_name, double seconds) {
  GfxAnimSet* set = nullptr;
  // A failed assertion leaves only this helper; the calling test carries on with its own checks.
  ASSERT_EQ(controller->GetAnimationSetByName(set_name, &set), 0) << set_name;
  controller->SetTrackAnimationSet(0, set);
  // The track keeps its time from an earlier call, so it is rewound before advancing; otherwise a
  // second case would start at 1.25 s.
  controller->SetTrackPosition(0, 0.0);
  controller->AdvanceTime(seconds, nullptr);
  // Gives back the reference that the lookup handed out.
  set->Release();
}

// Keys at ticks 0 and 10 with 10 ticks per second give a period of one second. At 1.25 s a closed
// animation has wrapped to 0.25 s, where x = 4 * 0.25 = 1, while an open one stays at its last
// key, x = 4. With no options block the animation behaves as closed. In the mixed set the set's
// own position wraps to 0.25, yet its open animation still holds at 4 while the other one loops to
// 1.
TEST(XFileAnimationTest, OpenAnimationsHoldAndClosedOnesLoopPastThePeriod) {
  const std::string file = std::string("xof 0303txt 0032\nAnimTicksPerSecond { 10; }\n") + Frame("Bone") +
                           Frame("Tail") +
                           "AnimationSet Closed {" + Animation("Bone", "AnimationOptions { 0; 0; }", MoveKeys()) + "}\n" +
                           "AnimationSet Open {" + Animation("Bone", "AnimationOptions { 1; 0; }", MoveKeys()) + "}\n" +
                           "AnimationSet Plain {" + Animation("Bone", "", MoveKeys()) + "}\n" +
                           "AnimationSet Mixed {" + Animation("Bone", "AnimationOptions { 1; 1; }", MoveKeys()) +
                           Animation("Tail", "", MoveKeys()) + "}\n";
  Loaded x(file);
  ASSERT_EQ(x.result, 0);
  ASSERT_NE(x.controller, nullptr);
  struct Case {
    const char* set;
    double periodic;  // of 1.25 s
    float bone_x, tail_x;
  };
  // 1.25 s is a quarter into a second lap: x = 1 when wrapped, 4 when held.
  for (const Case& c : {Case{"Closed", 0.25, 1.0f, 0.0f}, Case{"Open", 1.0, 4.0f, 0.0f},
                        Case{"Plain", 0.25, 1.0f, 0.0f}, Case{"Mixed", 0.25, 4.0f, 1.0f}}) {
    SCOPED_TRACE(c.set);
    GfxAnimSet* set = nullptr;
    ASSERT_EQ(x.controller->GetAnimationSetByName(c.set, &set), 0);
    EXPECT_DOUBLE_EQ(set->GetPeriodicPosition(1.25), c.periodic);
    set->Release();
    // Only the last set targets this frame. Resetting its x by hand keeps each case independent of
    // the order in which they run.
    GfxUtil_FrameFind(x.root, "Tail")->transformation_matrix.m[3][0] = 0.0f;
    PlayFor(x.controller, c.set, 1.25);
    // Element 12 of the flat matrix is m[3][0], the x translation.
    EXPECT_NEAR(M(GfxUtil_FrameFind(x.root, "Bone"))[12], c.bone_x, 1e-5f);
    EXPECT_NEAR(M(GfxUtil_FrameFind(x.root, "Tail"))[12], c.tail_x, 1e-5f);
  }
}

TEST(XFileAnimationTest, MatrixKeysBlendAsARigidMotion) {
  // Identity to a quarter turn about y at (4, 0, 0).
  const std::string keys = std::string("AnimationKey { 4; 2; 0;16;") + kIdentity +
                           ", 10;16;0.0,0.0,-1.0,0.0, 0.0,1.0,0.0,0.0, 1.0,0.0,0.0,0.0, 4.0,0.0,0.0,1.0;;; }";
  const std::string file = std::string("xof 0303txt 0032\nAnimTicksPerSecond { 10; }\n") + Frame("Bone") +
                           "AnimationSet Turn {" + Animation("Bone", "", keys) + "}\n";
  Loaded x(file);
  ASSERT_EQ(x.result, 0);
  // Half a second is 5 of the 10 ticks, the midpoint between the two keys.
  x.controller->AdvanceTime(0.5, nullptr);
  const GfxMatrix& m = GfxUtil_FrameFind(x.root, "Bone")->transformation_matrix;
  // Unit rows show that the rotation is interpolated as a rotation. Averaging the matrix elements
  // would make the first row (0.5, 0, -0.5), whose length is only about 0.71.
  for (int row = 0; row < 3; ++row)
    EXPECT_NEAR(std::hypot(m.m[row][0], m.m[row][1], m.m[row][2]), 1.0f, 1e-5f) << "row " << row;
  // The end key has m[0][0] = 0 and m[0][2] = -1, so this expression gives 90 degrees there and
  // must give half of that at the midpoint.
  EXPECT_NEAR(std::atan2(-m.m[0][2], m.m[0][0]), 0.78539816f, 1e-5f);  // 45 degrees
  EXPECT_NEAR(m.m[3][0], 2.0f, 1e-5f);
}

TEST(XFileAnimationTest, AMirroredRestPoseStaysMirroredWhenOnlyMoved) {
  // x and y swapped: a determinant of -1, a mirror no rotation can give.
  const std::string file = std::string("xof 0303txt 0032\nAnimTicksPerSecond { 10; }\n") +
                           Frame("Left", "0.0,1.0,0.0,0.0, 1.0,0.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;;") +
                           "AnimationSet Move {" + Animation("Left", "", MoveKeys()) + "}\n";
  Loaded x(file);
  ASSERT_EQ(x.result, 0);
  x.controller->AdvanceTime(0.5, nullptr);
  const float* m = M(GfxUtil_FrameFind(x.root, "Left"));
  // The animation has position keys only, so the swapped axes must come through untouched while x
  // reaches 4 * 0.5 = 2. Rebuilding the upper 3 x 3 from a rotation alone would lose the mirror.
  const float expected[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-5f) << i;
}

// A top-level mesh that a frame names is built there only, in both loaders.
TEST(XFileMeshReferenceTest, AReferencedMeshIsBuiltOnceWhereItIsNamed) {
  const std::string file = std::string("xof 0303txt 0032\n") +
                           "Mesh Shared { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n" +
                           "Frame Holder { FrameTransformMatrix { " + kIdentity + " } { Shared } }\n";
  Loaded x(file);
  ASSERT_EQ(x.result, 0);
  // One frame and one container: a third call would mean the mesh had also been built at the top
  // level.
  ASSERT_EQ(x.allocator.calls.size(), 2u);
  EXPECT_EQ(x.allocator.calls[0].what + " " + x.allocator.calls[0].name, "frame Holder");
  EXPECT_EQ(x.allocator.calls[1].what + " " + x.allocator.calls[1].name, "container Shared");
  // A sibling here would be an extra frame made for the top-level mesh.
  EXPECT_EQ(x.root->sibling, nullptr);
  EXPECT_NE(x.root->mesh_container, nullptr);

  GfxMesh* mesh = nullptr;
  // Starts at a value the file cannot produce, so the 0 expected below must have been written by
  // the loader.
  uint32_t materials = 7;
  ASSERT_EQ(GfxUtil_LoadMeshFromXInMemory(file.data(), static_cast<uint32_t>(file.size()), 0, nullptr, nullptr,
                                          nullptr, nullptr, &materials, &mesh),
            0);
  EXPECT_EQ(mesh->GetNumFaces(), 1u);
  EXPECT_EQ(mesh->GetNumVertices(), 3u);
  EXPECT_EQ(materials, 0u);
  mesh->Release();
}

TEST(XFileMeshReferenceTest, TwoMeshesWithoutMaterialsMergeWithoutMaterials) {
  const std::string triangle = "{ 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n";
  const std::string file = "xof 0303txt 0032\nMesh A " + triangle + "Mesh B " + triangle;
  GfxMesh* mesh = nullptr;
  GfxBuffer* records = nullptr;
  uint32_t materials = 7;
  ASSERT_EQ(GfxUtil_LoadMeshFromXInMemory(file.data(), static_cast<uint32_t>(file.size()), 0, nullptr, nullptr,
                                          &records, nullptr, &materials, &mesh),
            0);
  EXPECT_EQ(mesh->GetNumFaces(), 2u);
  EXPECT_EQ(materials, 0u);
  // A materials buffer is handed out even when it describes none, and the caller still has to
  // release it.
  records->Release();
  mesh->Release();
}

// Merged meshes keep each part's texture coordinates, and a part's faces name its own materials, which
// follow those of the parts before it. The first part's material list runs past its four faces.
TEST(XFileMeshReferenceTest, MergedMeshesKeepTheirCoordinatesAndMaterials) {
  const std::string corners = "3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; ";
  const std::string material = "Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } ";
  // The first mesh has four faces but five material entries, and one material; the second has one
  // face, which names the second of its two materials.
  const std::string file = "xof 0303txt 0032\nMesh A { " + corners + "4; 3;0,1,2;, 3;0,2,1;, 3;1,0,2;, 3;1,2,0;; " +
                           "MeshTextureCoords { 3; 0.125;0.25;, 0.375;0.5;, 0.625;0.75;; } "
                           "MeshMaterialList { 1; 5; 0, 0, 0, 0, 0;; " + material + "} }\n"
                           "Mesh B { " + corners + "1; 3;0,1,2;; " +
                           "MeshTextureCoords { 3; 1.0;2.0;, 3.0;4.0;, 5.0;6.0;; } "
                           "MeshMaterialList { 2; 1; 1;; " + material + material + "} }\n";
  GfxMesh* mesh = nullptr;
  uint32_t materials = 0;
  ASSERT_EQ(GfxUtil_LoadMeshFromXInMemory(file.data(), static_cast<uint32_t>(file.size()), 0, nullptr, nullptr,
                                          nullptr, nullptr, &materials, &mesh),
            0);
  EXPECT_EQ(materials, 3u);
  // The first mesh gives four zeros and its fifth entry is dropped; kept, it would shift the
  // second mesh's face. That face names material 1, which becomes 1 + 1 = 2 after the first mesh's
  // single material. Material 1 of the merged list is used by no face but is still counted.
  EXPECT_EQ(mesh->attributes(), (gfxutil::Vector<uint32_t>{0, 0, 0, 0, 2}));
  ASSERT_EQ(mesh->GetFVF(), kGfxFvfXyz | kGfxFvfTex1);
  ASSERT_EQ(mesh->GetNumVertices(), 6u);
  std::vector<float> uvs;
  for (uint32_t v = 0; v < 6; ++v) {
    // With position and one texture coordinate set, a vertex holds five floats: three for the
    // position, then u and v at indices 3 and 4.
    const float* at = reinterpret_cast<const float*>(mesh->vertex_data() + v * mesh->GetNumBytesPerVertex());
    uvs.insert(uvs.end(), at + 3, at + 5);
  }
  EXPECT_EQ(uvs, (std::vector<float>{0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 1, 2, 3, 4, 5, 6}));
  mesh->Release();
}

}  // namespace
}  // namespace gfxutil::testing
