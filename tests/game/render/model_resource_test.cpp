/*
 * Follows a model from its archive file through loading, preparation, instancing and drawing, and
 * checks what each stage leaves behind. A load builds frames, mesh containers and materials on the
 * loader device; Prepare moves the meshes to the main device and links bones to frames;
 * CreateController then gives an instance its own frames over the shared containers. Draws are
 * judged from the device's recorded events, counted from a position noted beforehand because the
 * list grows until the next present. Other tests feed in missing, malformed or self-referring
 * files and failing allocations.
 */
#include "game/render/model_resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "game/framework/framework_control.h"
#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/texture_record.h"
#include "platform/quor/log_control.h"
#include "platform/sdk/gfxutil/gfxutil_mesh_control.h"
#include "tests/game/render/model_engine.h"

namespace {

using render_test::ModelEngineTest;

// Looks only at direct children and returns the first match, or null. Frames may have no name,
// hence the null check before the comparison; the parent itself must not be null.
Frame* Child(Frame* parent, const char* name) {
  for (Frame* f = parent->FirstChild(); f != nullptr; f = f->Sibling())
    if (f->name != nullptr && std::strcmp(f->name, name) == 0) return f;
  return nullptr;
}

// Passing 0 as the type accepts an element of any type, so type 0 itself cannot be asked for
// specifically.
bool HasElement(GfxMesh* mesh, uint8_t usage, uint32_t type) {
  GfxVertexElement d[kGfxMaxDeclLength];
  GfxUtil_MeshGetDeclaration(mesh, d);
  for (uint32_t i = 0; i < GfxUtil_GetDeclLength(d); ++i)
    if (d[i].usage == usage && (type == 0 || d[i].type == type)) return true;
  return false;
}

class ModelResourceTest : public ModelEngineTest {
 protected:
  // Each call takes another reference on the same cached record, which the reference counts below
  // rely on.
  ModelResource* Sample() { return AcquireModel(manager_, Id("sample.mdl"), __FILE__, __LINE__, renderer_); }
  // The indexed draws issued on the main device since the last present.
  std::vector<gfx::control::DrawRecord> MainDraws() const {
    std::vector<gfx::control::DrawRecord> out;
    // Non-indexed draws and other events are left out, so sizes taken before and after a tree draw
    // differ by its mesh draws alone.
    for (const auto& e : gfx::control::CurrentFrame(renderer_->mainDevice))
      if (e.kind == gfx::control::EventKind::kDraw && e.draw.indexed) out.push_back(e.draw);
    return out;
  }
};

TEST_F(ModelResourceTest, LoadBuildsFramesContainersAndMaterialsOnTheLoaderDevice) {
  Start();
  ModelResource* model = Sample();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  ASSERT_NE(model->frameRoot, nullptr);
  EXPECT_STREQ(model->frameRoot->name, "Root");
  Frame* body = Child(model->frameRoot, "Body");
  Frame* skin = Child(model->frameRoot, "Skin");
  ASSERT_NE(body, nullptr);
  ASSERT_NE(skin, nullptr);
  ASSERT_NE(Child(body, "Arm"), nullptr);
  // Row 3 holds the translation, so Body sits 2 units above Root.
  EXPECT_EQ(body->transformation_matrix.m[3][1], 2.0f);
  EXPECT_NE(model->controller, nullptr);

  // The rigid quad: converted into the rigid layout on the loader device, two materials in file order.
  MeshContainer* rigid = body->FirstContainer();
  ASSERT_NE(rigid, nullptr);
  EXPECT_EQ(rigid->Next(), nullptr);
  EXPECT_STREQ(rigid->name, "BodyMesh");
  EXPECT_EQ(rigid->skin_info, nullptr);
  // Meshes stay on the loader device until Prepare moves them.
  EXPECT_EQ(rigid->Mesh()->device(), renderer_->GetLoaderDevice());
  EXPECT_TRUE(HasElement(rigid->Mesh(), kGfxUsageTangent, 0));
  ASSERT_EQ(rigid->num_materials, 2u);
  // Acquiring the textures here returns the records the materials already hold, so pointers can be
  // compared; it also adds the test's own reference, counted at the end.
  TextureRecord* opaque = AcquireTexture(manager_, Id("opaque.dds"), __FILE__, __LINE__, renderer_);
  TextureRecord* glass = AcquireTexture(manager_, Id("glass.dds"), __FILE__, __LINE__, renderer_);
  const Material& numbered = rigid->materialArray[0];
  EXPECT_EQ(numbered.textures.texture[0], opaque);
  EXPECT_EQ(numbered.textures.texture[1], glass);
  EXPECT_EQ(numbered.textures.texture[2], nullptr);
  // Equality with a single flag also shows that the opaque first texture did not raise the
  // translucent one.
  EXPECT_EQ(numbered.flags, kMaterialHasTexture1);
  EXPECT_EQ(numbered.colour[0], 0.5f);
  EXPECT_EQ(numbered.scalar, 0.25f);
  const Material& plain = rigid->materialArray[1];
  ASSERT_NE(plain.textures.texture[0], nullptr);
  EXPECT_EQ(plain.textures.texture[0]->file_id, Id("plain.dds"));
  EXPECT_EQ(plain.flags, 0u);
  // The second material has no scalar of its own and falls back to the default, while the first
  // keeps its 0.25.
  EXPECT_EQ(plain.scalar, guest_data::kMaterialDefaultScalar);

  // The skinned quad: two bones, a palette of two, blend indices read as a packed colour.
  MeshContainer* skinned = skin->FirstContainer();
  ASSERT_NE(skinned, nullptr);
  ASSERT_NE(skinned->skin_info, nullptr);
  EXPECT_EQ(skinned->paletteSize, 2u);
  EXPECT_EQ(skinned->boneCount, 2u);
  EXPECT_EQ(skinned->maxVertexInfluences, 2u);
  EXPECT_GE(skinned->boneCombinationCount, 1u);
  EXPECT_NE(skinned->unblendedMesh, nullptr);
  EXPECT_TRUE(HasElement(skinned->Mesh(), kGfxUsageBlendIndices, kGfxDeclTypeColor));
  // The offset undoes the bone's rest position: Body is at y = 2, so its offset translates by -2.
  EXPECT_EQ(skinned->boneOffsetMatrices[0].m[3][1], -2.0f);
  EXPECT_EQ(model->maxBoneCount, 2u);
  // The skin's first texture is the translucent glass one, and that alone sets this flag.
  EXPECT_EQ(skinned->materialArray[0].flags, kMaterialTranslucentTexture);
  EXPECT_TRUE(glass->IsTranslucent());
  EXPECT_FALSE(opaque->IsTranslucent());
  // Held by material 1 (slot 1), material 2 (slot 0) and this test.
  EXPECT_EQ(glass->reference_count, 3);
}

TEST_F(ModelResourceTest, OneRecordPerModelKeptUntilAForcedRelease) {
  Start();
  ModelResource* first = Sample();
  ModelResource* second = Sample();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->reference_count, 2);
  EXPECT_EQ(manager_->FindRecord(Id("sample.mdl")), first);
  // With 0 as the second argument the call changes nothing: the record stays cached and the count
  // stays at 2.
  ReleaseModel(first, 0);
  EXPECT_EQ(manager_->FindRecord(Id("sample.mdl")), first);
  EXPECT_EQ(first->reference_count, 2);

  TextureRecord* t = AcquireTexture(manager_, Id("opaque.dds"), __FILE__, __LINE__, renderer_);
  ASSERT_NE(t, nullptr);
  // The loaded model's material holds this texture too, so the checks compare with the current
  // count and not with 1.
  const int count = t->reference_count;
  EXPECT_EQ(AcquireTexture(manager_, Id("opaque.dds"), __FILE__, __LINE__, renderer_), t);
  EXPECT_EQ(t->reference_count, count + 1);
  ReleaseTexture(t, 0);
  EXPECT_EQ(t->reference_count, count + 1);

  // A forced release removes the record although two references were counted. Both pointers to it
  // are dead from here on.
  ReleaseModel(first, 1);
  EXPECT_EQ(manager_->FindRecord(Id("sample.mdl")), nullptr);
  ModelResource* again = Sample();
  ASSERT_NE(again, nullptr);
  // A count of 1 shows a fresh record, not the old one with its two references.
  EXPECT_EQ(again->reference_count, 1);
}

TEST_F(ModelResourceTest, PreparedModelDrawsOnTheMainDeviceWithItsBonePalette) {
  Start();
  quor::log::control::BeginCapture();
  ModelResource* model = Sample();
  quor::log::control::EndCapture();
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(quor::log::control::Captured("did not load"));
  // Must run before any instance draws: it moves the meshes to the main device and fills the bone
  // links and part flags checked next.
  model->Prepare(renderer_);
  EXPECT_EQ(model->hasOpaque, 1);
  EXPECT_EQ(model->hasTranslucent, 1);
  EXPECT_GT(model->boundingRadius, 0.0f);
  Frame* body = Child(model->frameRoot, "Body");
  Frame* arm = Child(body, "Arm");
  MeshContainer* rigid = body->FirstContainer();
  MeshContainer* skinned = Child(model->frameRoot, "Skin")->FirstContainer();
  EXPECT_EQ(rigid->Mesh()->device(), renderer_->mainDevice);
  EXPECT_EQ(skinned->Mesh()->device(), renderer_->mainDevice);
  EXPECT_EQ(rigid->Mesh()->GetOptions(), 0x220u);
  EXPECT_EQ(skinned->Mesh()->GetOptions(), 0x220u);
  // The two ranges correspond to the quad's two materials; each becomes a draw of its own.
  EXPECT_EQ(rigid->attributeRangeCount, 2u);
  ASSERT_EQ(body->boneLinkCount, 1u);
  EXPECT_EQ(body->boneLinkContainers[0], skinned);
  // The link arrays run in parallel: entry i names a container and this frame's bone number in it.
  // Body is bone 0 and Arm is bone 1 of the same skin.
  EXPECT_EQ(body->boneLinkBones[0], 0u);
  ASSERT_EQ(arm->boneLinkCount, 1u);
  EXPECT_EQ(arm->boneLinkBones[0], 1u);
  GfxTrackDesc track{};
  model->controller->GetTrackDesc(0, &track);
  EXPECT_FALSE(track.enable);

  // An instance: its own frames sharing the containers, its own controller.
  GfxAnimController* controller = nullptr;
  Frame* copy = nullptr;
  // Both results belong to the caller, who deletes the frames and releases the controller at the
  // end of the test.
  model->CreateController(&controller, &copy);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(controller, nullptr);
  EXPECT_NE(controller, model->controller);
  Frame* copy_body = Child(copy, "Body");
  ASSERT_NE(copy_body, nullptr);
  EXPECT_NE(copy_body, body);
  // Only the frames are copied. The containers remain the model's, so a change to one is seen by
  // every instance.
  EXPECT_EQ(copy_body->FirstContainer(), rigid);
  EXPECT_EQ(copy_body->boneLinkCount, 1u);
  EXPECT_EQ(copy_body->boneLinkContainers[0], skinned);
  // Written straight into the instance's draw matrix, so the 5 found later in the palette can only
  // have come from this copy and not from the model's frame.
  GfxUtil_MatrixTranslation(&copy_body->drawMatrix, 5.0f, 0.0f, 0.0f);

  // Empties the mesh library's own draw record so that the device check below sees only this draw.
  gfxutil::mesh_control::ClearDraws();
  renderer_->SetPass(kPassOpaque);
  // Samplers 0 to 3 start from a value no draw sets; the draws set up the first three.
  for (uint32_t sampler = 0; sampler < 4; ++sampler)
    for (GfxSamplerState state : {kGfxSsMinFilter, kGfxSsMagFilter, kGfxSsMipFilter, kGfxSsLodBias})
      Gfx_SetSamplerState(renderer_->mainDevice, sampler, state, 7);
  const size_t before = MainDraws().size();
  FrameTree::Draw(model, renderer_, copy, 0x270, nullptr);
  const std::vector<gfx::control::DrawRecord> draws = MainDraws();
  // Two draws for the rigid quad's subsets, then one for each bone combination of the skin.
  ASSERT_EQ(draws.size() - before, 2 + skinned->boneCombinationCount);
  for (const auto& d : gfxutil::mesh_control::Draws()) EXPECT_EQ(d.device, renderer_->mainDevice);
  for (size_t i = before; i < draws.size(); ++i) {
    for (uint32_t sampler = 0; sampler < 4; ++sampler) {
      SCOPED_TRACE(testing::Message() << "draw " << i << " sampler " << sampler);
      const auto& states = draws[i].sampler_states[sampler];
      // The first three samplers must show the value set by the draw; the fourth must still hold
      // the 7 written above.
      const uint32_t filter = sampler < 3 ? 1u : 7u;
      EXPECT_EQ(states[kGfxSsMinFilter], filter);
      EXPECT_EQ(states[kGfxSsMagFilter], filter);
      EXPECT_EQ(states[kGfxSsMipFilter], filter);
      // Sampler states are stored as 32-bit integers, so the float bias is compared by its bit
      // pattern.
      EXPECT_EQ(states[kGfxSsLodBias], sampler < 3 ? std::bit_cast<uint32_t>(guest_data::kMeshSamplerLodBias) : 7u);
    }
  }

  // The skinned draw: bone 0's palette matrix is its offset times this instance's Body draw matrix.
  const gfx::control::DrawRecord& last = draws.back();
  EXPECT_NE(last.declaration, nullptr);
  ASSERT_NE(last.constants, nullptr);
  const GfxConstantValue* bones = last.constants->Find(guest_data::kBonePaletteParameterName);
  ASSERT_NE(bones, nullptr);
  // Each bone takes 12 floats, so two bones need 24. Within a bone the translation starts at index
  // 9: offset (0, -2, 0) followed by the instance's (5, 0, 0) gives 5 at index 9 and -2 at index
  // 10.
  ASSERT_GE(bones->floats.size(), 24u);
  EXPECT_EQ(bones->floats[9], 5.0f);
  EXPECT_EQ(bones->floats[10], -2.0f);
  const GfxConstantValue* influences = last.constants->Find(guest_data::kBoneInfluenceParameterName);
  ASSERT_NE(influences, nullptr);
  ASSERT_FALSE(influences->ints.empty());
  // Matches the skin's maxVertexInfluences of 2 seen after loading.
  EXPECT_EQ(influences->ints[0], 2);
  // The rigid subsets drew with their materials' first textures.
  std::set<GfxTexture*> bound;
  for (size_t i = before; i < before + 2; ++i) {
    ASSERT_NE(draws[i].constants, nullptr);
    if (const GfxConstantValue* t = draws[i].constants->Find("MaterialTexture0")) bound.insert(t->texture);
  }
  EXPECT_EQ(bound, (std::set<GfxTexture*>{rigid->materialArray[0].textures.texture[0]->texture,
                                          rigid->materialArray[1].textures.texture[0]->texture}));

  // A bone number just past the container's bones keeps the palette slot of the draw before.
  auto* combination = const_cast<GfxBoneCombination*>(skinned->Combinations());
  ASSERT_NE(combination, nullptr);
  const uint32_t bone = combination[0].bone_id[0];
  // Valid bone numbers are 0 and 1 for this two-bone skin, so boneCount, 2, is the first one out
  // of range.
  combination[0].bone_id[0] = skinned->boneCount;
  // Moving Body to 7 tells the cases apart: a refreshed slot would read 7, a kept one still reads
  // 5.
  GfxUtil_MatrixTranslation(&copy_body->drawMatrix, 7.0f, 0.0f, 0.0f);
  FrameTree::Draw(model, renderer_, copy, 0x270, nullptr);
  const GfxConstantValue* kept = MainDraws().back().constants->Find(guest_data::kBonePaletteParameterName);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->floats[9], 5.0f);
  combination[0].bone_id[0] = bone;

  // A hidden frame draws neither its meshes nor its children; its following sibling still draws.
  copy_body->visible = 0;
  const size_t hidden_before = MainDraws().size();
  FrameTree::Draw(model, renderer_, copy, 0x270, nullptr);
  EXPECT_EQ(MainDraws().size() - hidden_before, skinned->boneCombinationCount);
  // A hidden root hides its whole tree.
  copy_body->visible = 1;
  copy->visible = 0;
  const size_t root_hidden_before = MainDraws().size();
  FrameTree::Draw(model, renderer_, copy, 0x270, nullptr);
  EXPECT_EQ(MainDraws().size(), root_hidden_before);

  FrameTree::Delete(copy);
  controller->Release();
}

// Two bones, each vertex following one of them whole: a skin of several bones with one influence a vertex.
constexpr char kRigidPartsText[] = R"(xof 0303txt 0032
Frame Root {
 Frame Tip { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,1.0,0.0,1.0;; } }
 Frame Parts {
  Mesh Pair {
   6; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;2.0;0.0;, 1.0;1.0;0.0;;
   2; 3;0,1,2;, 3;3,4,5;;
   MeshTextureCoords { 6; 0.0;0.0;, 0.0;1.0;, 1.0;0.0;, 0.0;0.0;, 0.0;1.0;, 1.0;0.0;; }
   XSkinMeshHeader { 1; 1; 2; }
   SkinWeights { "Root"; 3; 0,1,2; 1.0,1.0,1.0; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
   SkinWeights { "Tip"; 3; 3,4,5; 1.0,1.0,1.0; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-1.0,0.0,1.0;; }
  }
 }
}
)";

// The skin's bone count chose the multi-bone layout for the mesh; its draw names that layout's declaration
// though no vertex follows two bones, so the shader reads each vertex's bone where the mesh holds it.
TEST_F(ModelResourceTest, ASkinOfSeveralBonesWithOneBoneAVertexDrawsWithTheLayoutItWasBuiltIn) {
  // The descriptor lists no materials; the model consists of the mesh text alone.
  Start([](archive_builder::ArchiveBuilder& b) {
    const std::string text = kRigidPartsText;
    b.Add("parts.mdl", model_files::DescriptorBytes("parts.x", {}), archive_builder::kStored, 7);
    b.Add("parts.x", archive_builder::Bytes(text.begin(), text.end()), archive_builder::kStored, 7);
  });
  ModelResource* model = AcquireModel(manager_, Id("parts.mdl"), __FILE__, __LINE__, renderer_);
  ASSERT_NE(model, nullptr);
  model->Prepare(renderer_);
  MeshContainer* skinned = Child(model->frameRoot, "Parts")->FirstContainer();
  ASSERT_NE(skinned, nullptr);
  ASSERT_NE(skinned->skin_info, nullptr);
  EXPECT_EQ(skinned->boneCount, 2u);
  EXPECT_EQ(skinned->maxVertexInfluences, 1u);
  // The vertex size is compared with that of layout 8, the same entry whose declaration the draw
  // must use below.
  EXPECT_EQ(skinned->Mesh()->GetNumBytesPerVertex(), GfxUtil_GetDeclVertexSize(guest_data::kVertexElements[8], 0));

  renderer_->SetPass(kPassOpaque);
  const size_t before = MainDraws().size();
  // The model's own frames are drawn here without making an instance; one draw is expected because
  // the skin needs a single bone combination.
  FrameTree::Draw(model, renderer_, model->frameRoot, 0x270, nullptr);
  const std::vector<gfx::control::DrawRecord> draws = MainDraws();
  ASSERT_EQ(draws.size(), before + 1);
  EXPECT_EQ(draws.back().declaration, renderer_->vertexDeclarations[8]);
}

TEST_F(ModelResourceTest, DepthCaptureKeepsThePixelShaderOnlyForTranslucentTextures) {
  Start();
  ModelResource* model = Sample();
  ASSERT_NE(model, nullptr);
  model->Prepare(renderer_);
  Frame* copy = nullptr;
  // A null controller pointer asks for the frames alone.
  model->CreateController(nullptr, &copy);
  ASSERT_NE(copy, nullptr);
  renderer_->SetPass(kPassShadowDepth1);
  const size_t before = MainDraws().size();
  FrameTree::Draw(model, renderer_, copy, 0x270, nullptr);
  const std::vector<gfx::control::DrawRecord> draws = MainDraws();
  MeshContainer* skinned = Child(model->frameRoot, "Skin")->FirstContainer();
  ASSERT_EQ(draws.size() - before, 2 + skinned->boneCombinationCount);
  // The rigid quad's textures are opaque: depth only. The skin's is translucent: alpha-tested depth.
  EXPECT_EQ(draws[before].pixel_shader, nullptr);
  EXPECT_EQ(draws[before + 1].pixel_shader, nullptr);
  // The skin draws last, so the final record shows the pixel shader kept for its translucent
  // texture.
  EXPECT_NE(draws.back().pixel_shader, nullptr);
  // Without the shadow flag nothing is drawn in a shadow pass.
  const size_t unflagged = MainDraws().size();
  // 0x250 differs from the 0x270 used above only in bit 0x20, the shadow flag.
  FrameTree::Draw(model, renderer_, copy, 0x250, nullptr);
  EXPECT_EQ(MainDraws().size(), unflagged);
  FrameTree::Delete(copy);
}

// An opaque subset draws depth with no pixel shader bound. The translucent one after it has to
// bind the pass shader again, or it would write depth for its see-through texels too.
TEST_F(ModelResourceTest, DepthCaptureRebindsThePassShaderForATranslucentSubsetAfterAnOpaqueOne) {
  // One rigid quad: its first triangle opaque, its second translucent (alpha-tested depth).
  static const char kMixed[] = R"(xof 0303txt 0032
Frame Root {
 Mesh Mixed {
  4;
  0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;;
  2;
  3;0,1,2;, 3;0,2,3;;
  MeshTextureCoords { 4; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;; }
  MeshMaterialList {
   2; 2; 0, 1;;
   Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "plain.dds"; } }
   Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "glass.dds"; } }
  }
 }
}
)";
  Start([](archive_builder::ArchiveBuilder& b) {
    b.Add("mixed.mdl", model_files::DescriptorBytes("mixed.x", {}), archive_builder::kStored, 7);
    b.Add("mixed.x", std::string(kMixed), archive_builder::kStored, 7);
  });
  ModelResource* model = AcquireModel(manager_, Id("mixed.mdl"), __FILE__, __LINE__, renderer_);
  ASSERT_NE(model, nullptr);
  model->Prepare(renderer_);
  MeshContainer* mesh = model->frameRoot->FirstContainer();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->attributeRangeCount, 2u);
  // These checks keep the test meaningful: the opaque range has to come first, since the reverse
  // order would never need the shader bound again.
  ASSERT_FALSE(mesh->MaterialFor(mesh->attributeTable[0].attrib_id).HasTranslucentTexture0());
  ASSERT_TRUE(mesh->MaterialFor(mesh->attributeTable[1].attrib_id).HasTranslucentTexture0());
  Frame* copy = nullptr;
  model->CreateController(nullptr, &copy);
  ASSERT_NE(copy, nullptr);
  // Both shadow passes are tried, each closed with FinishCapturePass before the next one is
  // selected.
  for (uint32_t kind : {kPassShadowDepth1, kPassShadowDepth2}) {
    SCOPED_TRACE(kind);
    renderer_->SetPass(kind);
    const size_t before = MainDraws().size();
    FrameTree::Draw(model, renderer_, copy, 0x270, nullptr);
    const std::vector<gfx::control::DrawRecord> draws = MainDraws();
    ASSERT_EQ(draws.size() - before, 2u);
    EXPECT_EQ(draws[before].pixel_shader, nullptr);
    ASSERT_NE(draws[before + 1].pixel_shader, nullptr);
    EXPECT_EQ(draws[before + 1].pixel_shader->name, "DepthPS");
    renderer_->FinishCapturePass();
  }
  FrameTree::Delete(copy);
}

TEST_F(ModelResourceTest, EveryContainerOfAFrameIsPreparedAndDrawn) {
  Start([](archive_builder::ArchiveBuilder& b) {
    b.Add("pair.mdl", model_files::DescriptorBytes("pair.x", {}), archive_builder::kStored, 7);
    b.Add("pair.x", std::string(model_files::kTwoSkinsText), archive_builder::kStored, 7);
  });
  ModelResource* model = AcquireModel(manager_, Id("pair.mdl"), __FILE__, __LINE__, renderer_);
  ASSERT_NE(model, nullptr);
  Frame* pair = Child(model->frameRoot, "Pair");
  ASSERT_NE(pair, nullptr);
  MeshContainer* first = pair->FirstContainer();
  ASSERT_NE(first, nullptr);
  // Containers of one frame form a chain through Next. Code that handled only the first would
  // leave the second skin on the loader device and undrawn.
  MeshContainer* second = first->Next();
  ASSERT_NE(second, nullptr);
  model->Prepare(renderer_);
  for (MeshContainer* c : {first, second}) {
    EXPECT_EQ(c->Mesh()->device(), renderer_->mainDevice);
    // The second skin needs its own bone matrix array, not just the first one met.
    ASSERT_NE(c->boneMatrixPointers, nullptr);
  }
  // Root and Tip each serve both skins.
  EXPECT_EQ(model->frameRoot->boneLinkCount, 2u);
  EXPECT_EQ(Child(model->frameRoot, "Tip")->boneLinkCount, 2u);

  Frame* copy = nullptr;
  model->CreateController(nullptr, &copy);
  gfxutil::mesh_control::ClearDraws();
  renderer_->SetPass(kPassOpaque);
  FrameTree::Draw(model, renderer_, copy, 0x270, nullptr);
  // Collecting meshes in a set lets a skin with several bone combinations count once, so the test
  // is about which meshes drew and not how often.
  std::set<const GfxMesh*> drawn;
  for (const auto& d : gfxutil::mesh_control::Draws()) drawn.insert(d.mesh);
  EXPECT_EQ(drawn, (std::set<const GfxMesh*>{first->Mesh(), second->Mesh()}));
  FrameTree::Delete(copy);
}

// Covers the ways a load can fail. A file that exists but cannot be used still yields a cached,
// empty record and a log line with its name, while an id of -1 yields null.
TEST_F(ModelResourceTest, FailedLoadsAreReportedAndTheNotFoundIdIsRefused) {
  Start([](archive_builder::ArchiveBuilder& b) {
    // The descriptor is present but names a mesh file that is not in the archive; the next one
    // names a file whose frame is never closed.
    b.Add("lost.mdl", model_files::DescriptorBytes("lost.x", {}), archive_builder::kStored, 7);
    b.Add("broken.mdl", model_files::DescriptorBytes("broken.x", {}), archive_builder::kStored, 7);
    b.Add("broken.x", std::string("xof 0303txt 0032\nFrame {"), archive_builder::kStored, 7);
    b.Add("bad.dds", std::string("not a texture"), archive_builder::kStored, 7);
  });
  quor::log::control::BeginCapture();
  // A missing or malformed model file: the load says so, the record stays cached and draws nothing.
  for (const char* name : {"lost.mdl", "broken.mdl"}) {
    ModelResource* model = AcquireModel(manager_, Id(name), __FILE__, __LINE__, renderer_);
    ASSERT_NE(model, nullptr) << name;
    EXPECT_EQ(model->frameRoot, nullptr) << name;
    EXPECT_TRUE(quor::log::control::Captured(std::string("\"") + name + "\"")) << name;
    // AcquireModel hands back a record even after a failed load, so the error code has to be
    // checked by calling Load directly.
    MemoryStream descriptor = MemoryStream::OpenArchiveFile(Id(name));
    ModelResource direct;
    EXPECT_LT(direct.Load(&descriptor, renderer_), 0) << name;
    // Preparing and drawing must cope with a null root frame, because callers receive the empty
    // record like any other.
    model->Prepare(renderer_);
    FrameTree::Draw(model, renderer_, model->frameRoot, 0x270, nullptr);
  }
  // A load without its stream or renderer is refused before anything is read.
  MemoryStream descriptor = MemoryStream::OpenArchiveFile(Id("lost.mdl"));
  ModelResource direct;
  EXPECT_LT(direct.Load(nullptr, renderer_), 0);
  EXPECT_LT(direct.Load(&descriptor, nullptr), 0);
  // The descriptor's position is still 0, so the missing renderer was noticed before any read.
  EXPECT_EQ(descriptor.Tell(), 0);
  TextureRecord* bad = AcquireTexture(manager_, Id("bad.dds"), __FILE__, __LINE__, renderer_);
  ASSERT_NE(bad, nullptr);
  // As with models, the record exists but its texture pointer is null, and users must check that
  // pointer.
  EXPECT_EQ(bad->texture, nullptr);
  EXPECT_TRUE(quor::log::control::Captured("\"bad.dds\""));
  // No file: nothing is locked, looked up or reported as a data fault.
  EXPECT_EQ(AcquireTexture(manager_, -1, __FILE__, __LINE__, renderer_), nullptr);
  EXPECT_EQ(AcquireModel(manager_, -1, __FILE__, __LINE__, renderer_), nullptr);
  EXPECT_EQ(AcquireTextureByName(nullptr, renderer_, "missing.dds"), nullptr);
  EXPECT_TRUE(quor::log::control::Captured("\"missing.dds\""));
  quor::log::control::EndCapture();
  // No name, an empty one or the no-texture name asks for nothing and says nothing; a good texture loads
  // without a complaint.
  quor::log::control::BeginCapture();
  // The cast gives the list's first element the type const char*; a bare nullptr would keep the
  // list from having one common element type.
  for (const char* name : {static_cast<const char*>(nullptr), "", guest_data::kNoTextureName})
    EXPECT_EQ(AcquireTextureByName(nullptr, renderer_, name), nullptr);
  TextureRecord* good = AcquireTextureByName(nullptr, renderer_, "opaque.dds");
  ASSERT_NE(good, nullptr);
  EXPECT_NE(good->texture, nullptr);
  quor::log::control::EndCapture();
  // The audio output's own thread may speak at any time; every other line is a complaint.
  for (const quor::log::control::Line& line : quor::log::control::CapturedLines())
    EXPECT_EQ(line.category, "audio") << line.text;
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

// Fails one allocation at a time, moving the failing one further along on each round. A load must
// then either return an error or produce the same result as an undisturbed one; a quiet success
// with parts missing is what this test is there to catch.
TEST_F(ModelResourceTest, AnAllocationThatFailsDuringALoadFailsTheLoadOrChangesNothing) {
  Start();
  // What a load built: frames, containers, their materials, bones and face adjacency.
  auto summary = [](ModelResource& m) {
    std::vector<uint32_t> out;
    ForEachFrame(m.frameRoot, [&](Frame* f) {
      // A marker for each frame makes a missing frame visible even when it holds no container.
      out.push_back(0xF);
      for (MeshContainer* c = f->FirstContainer(); c != nullptr; c = c->Next())
        out.insert(out.end(), {c->num_materials, c->boneCount, c->attributeRangeCount, c->adjacency != nullptr});
    });
    return out;
  };
  std::vector<uint32_t> whole;
  {
    MemoryStream descriptor = MemoryStream::OpenArchiveFile(Id("sample.mdl"));
    ModelResource model;
    ASSERT_EQ(model.Load(&descriptor, renderer_), 0);
    whole = summary(model);
    model.DestroyHierarchy();
  }
  // Taken once the reference model is destroyed, so any mesh above this number was left behind by
  // a later round.
  const int meshes = gfxutil::mesh_control::LiveMeshes();
  bool failed_any = false;
  for (int skip = 0; skip < 200; ++skip) {
    SCOPED_TRACE(skip);
    MemoryStream descriptor = MemoryStream::OpenArchiveFile(Id("sample.mdl"));
    ModelResource model;
    // Lets skip allocations succeed and then fails one: skip = 0 fails the first, skip = 3 the
    // fourth.
    framework_control::FailGameAllocations(skip, 1);
    const int32_t result = model.Load(&descriptor, renderer_);
    // A failure that is still pending means the load finished before reaching it. This has to be
    // read before the next line cancels the pending failure, which would otherwise hit a later
    // allocation.
    const bool reached = !framework_control::GameAllocationsFailing();
    framework_control::FailGameAllocations(0, 0);
    if (result < 0) {
      failed_any = true;
    } else {
      // The load succeeded, so the failed allocation must have left no trace in frames, bones,
      // ranges or adjacency.
      EXPECT_EQ(summary(model), whole);
    }
    // Runs after failed loads too, as a partly built tree still owns meshes that have to be given
    // back.
    model.DestroyHierarchy();
    EXPECT_EQ(gfxutil::mesh_control::LiveMeshes(), meshes);
    // Normal end of the loop; 200 is only an upper limit on the rounds.
    if (!reached) break;  // the load made fewer allocations than skipped
  }
  // Guards against a loop that never hit an allocation the load depends on and so proved nothing.
  EXPECT_TRUE(failed_any);
  EXPECT_FALSE(framework_control::GameAllocationsFailing());  // cancelled

  // Preparing a loaded model while allocations fail, and drawing it, is safe at every point.
  for (int skip = 0; skip < 200; ++skip) {
    SCOPED_TRACE(skip);
    MemoryStream descriptor = MemoryStream::OpenArchiveFile(Id("sample.mdl"));
    ModelResource model;
    ASSERT_EQ(model.Load(&descriptor, renderer_), 0);
    // Armed only after the load has succeeded, so the failure falls inside Prepare.
    framework_control::FailGameAllocations(skip, 1);
    model.Prepare(renderer_);
    const bool reached = !framework_control::GameAllocationsFailing();
    framework_control::FailGameAllocations(0, 0);
    renderer_->SetPass(kPassOpaque);
    // The result of Prepare is not examined; drawing whatever it left is the check, together with
    // the mesh count after the loop.
    FrameTree::Draw(&model, renderer_, model.frameRoot, 0x270, nullptr);
    renderer_->FinishCapturePass();
    model.DestroyHierarchy();
    if (!reached) break;
  }
  EXPECT_EQ(gfxutil::mesh_control::LiveMeshes(), meshes);
}

TEST_F(ModelResourceTest, AMaterialNamingItsOwnModelFileLoadsWithoutThatTexture) {
  // Material 1's descriptor entry asks for "self.mdl" as a texture while "self.mdl" is being loaded,
  // on the same thread and under the same file lock.
  const std::string model = R"(xof 0303txt 0032
Frame Root {
 Mesh Quad {
  3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;;
  1; 3;0,1,2;;
  MeshTextureCoords { 3; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;; }
  MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "1"; } } }
 }
}
)";
  Start([&](archive_builder::ArchiveBuilder& b) {
    model_files::DescriptorEntry entry;
    // The mesh text names its texture "1", which selects this entry by number, and the entry asks
    // for the model's own file.
    entry.material_number = 1;
    entry.textures[0] = "self.mdl";
    b.Add("self.mdl", model_files::DescriptorBytes("self.x", {entry}), archive_builder::kStored, 7);
    b.Add("self.x", model, archive_builder::kStored, 7);
  });
  quor::log::control::BeginCapture();
  ModelResource* self = AcquireModel(manager_, Id("self.mdl"), __FILE__, __LINE__, renderer_);
  ASSERT_NE(self, nullptr);
  ASSERT_NE(self->frameRoot, nullptr);
  MeshContainer* quad = self->frameRoot->FirstContainer();
  ASSERT_NE(quad, nullptr);
  ASSERT_EQ(quad->num_materials, 1u);
  // Only the texture slot stays empty; the mesh and its material are still loaded.
  EXPECT_EQ(quad->materialArray[0].textures.texture[0], nullptr);
  EXPECT_TRUE(quor::log::control::Captured("\"self.mdl\" (file " + std::to_string(Id("self.mdl")) +
                                           ") is asked for inside its own load"));
  EXPECT_EQ(manager_->FindRecord(Id("self.mdl")), self) << "the model keeps its file's slot";
  // The refused inner request must not have added a reference to the record being loaded.
  EXPECT_EQ(self->reference_count, 1);

  // Once cached as a model, the file is no texture either; the model is still shared.
  EXPECT_EQ(AcquireTexture(manager_, Id("self.mdl"), __FILE__, __LINE__, renderer_), nullptr);
  EXPECT_TRUE(quor::log::control::Captured("is cached as another kind of resource"));
  EXPECT_EQ(AcquireModel(manager_, Id("self.mdl"), __FILE__, __LINE__, renderer_), self);
  // The refused texture request left the count at 1, so this second model acquire makes it 2.
  EXPECT_EQ(self->reference_count, 2);
  quor::log::control::EndCapture();
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

TEST_F(ModelResourceTest, OnlyTheNamedModelFlagsItsTwoFrames) {
  // The second flagged name is nested inside the first, and Other sits beside them, so the search
  // has to go down the tree and still leave Root and Other unflagged.
  const std::string frames = std::string("xof 0303txt 0032\nFrame Root { Frame ") + guest_data::kFlaggedFrameNames[0] +
                             " { Frame " + guest_data::kFlaggedFrameNames[1] + " { } } Frame Other { } }\n";
  Start([&](archive_builder::ArchiveBuilder& b) {
    // Both models have identical frames. What differs is the mesh file name inside the descriptor,
    // and that decides whether frames are flagged.
    b.Add("named.mdl", model_files::DescriptorBytes(guest_data::kFlaggedModelFileName, {}), archive_builder::kStored, 7);
    b.Add(guest_data::kFlaggedModelFileName, frames, archive_builder::kStored, 7);
    b.Add("other.mdl", model_files::DescriptorBytes("other.x", {}), archive_builder::kStored, 7);
    b.Add("other.x", frames, archive_builder::kStored, 7);
  });
  ModelResource* named = AcquireModel(manager_, Id("named.mdl"), __FILE__, __LINE__, renderer_);
  ModelResource* other = AcquireModel(manager_, Id("other.mdl"), __FILE__, __LINE__, renderer_);
  ASSERT_NE(named, nullptr);
  ASSERT_NE(other, nullptr);
  auto flagged = [](ModelResource* m) {
    std::set<std::string> out;
    ForEachFrame(m->frameRoot, [&](Frame* f) {
      if (f->flags & kFrameFlagNamedModel) out.insert(f->name);
    });
    return out;
  };
  EXPECT_EQ(flagged(named), (std::set<std::string>{guest_data::kFlaggedFrameNames[0], guest_data::kFlaggedFrameNames[1]}));
  EXPECT_TRUE(flagged(other).empty());
  // An instance's frames carry the flags of the model's.
  Frame* copy = nullptr;
  named->CreateController(nullptr, &copy);
  ASSERT_NE(copy, nullptr);
  std::set<std::string> copied;
  // The copy is made after the load flagged the model's frames, so the flags have to be copied
  // along with the names.
  ForEachFrame(copy, [&](Frame* f) {
    if (f->flags & kFrameFlagNamedModel) copied.insert(f->name);
  });
  EXPECT_EQ(copied, flagged(named));
  FrameTree::Delete(copy);
}

TEST_F(ModelResourceTest, AMalformedDescriptorIsLoggedAndLeavesAnEmptyModel) {
  Start([](archive_builder::ArchiveBuilder& b) {
    archive_builder::Bytes bytes = model_files::DescriptorBytes("sample.x", {});
    // With no entries, the count's bytes end the descriptor, so changing the last byte alters only
    // the count.
    bytes[bytes.size() - 1] = 0x7F;  // an entry count far beyond the file
    b.Add("huge.mdl", bytes, archive_builder::kStored, 7);
  });
  quor::log::control::BeginCapture();
  ModelResource* model = AcquireModel(manager_, Id("huge.mdl"), __FILE__, __LINE__, renderer_);
  EXPECT_TRUE(quor::log::control::Captured("\"huge.mdl\" lists"));
  quor::log::control::EndCapture();
  ASSERT_NE(model, nullptr);
  // The record exists but has no frames, the same empty state as after a missing mesh file.
  EXPECT_EQ(model->frameRoot, nullptr);
  // The bad count is reported through the log alone and is not counted as a data fault.
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

}  // namespace
