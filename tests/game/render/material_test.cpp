/*
 * Checks how a Material gets its textures, colour, scalar and flags, and what it then sets on the
 * effect. A material is filled either from a name, which may be a number looked up in a model
 * descriptor or a texture file, or from the parameters of an effect instance. The effect instances
 * are first built by hand, then taken from X file text by two loading routes. Textures are
 * compared by record pointer, so the tests count on one name giving the same record whenever it is
 * acquired while the material holds it.
 */
#include "game/render/material.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/model_descriptor.h"
#include "game/render/texture_record.h"
#include "platform/sdk/gfxutil/gfxutil_frame.h"
#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"
#include "tests/game/render/model_engine.h"

namespace {

// Runs each test with a started engine and a descriptor that has been through the archive: SetUp
// writes two entries as bytes, and descriptor_ reads them back from the stream.
class MaterialTest : public render_test::ModelEngineTest {
 protected:
  void SetUp() override {
    ModelEngineTest::SetUp();
    Start([](archive_builder::ArchiveBuilder& b) {
      // Entry 7 leaves slot 1 unset and fills slot 2; entry 12 puts the no-texture name in slot 1
      // and leaves slot 2 unset. The two together cover both ways for a slot to end up without a
      // texture.
      model_files::DescriptorEntry seven, twelve;
      seven.material_number = 7;
      seven.textures[0] = "glass.dds";
      seven.textures[2] = "plain.dds";
      seven.scalar = 3.0f;
      twelve.material_number = 12;
      twelve.textures[0] = "opaque.dds";
      twelve.textures[1] = guest_data::kNoTextureName;
      twelve.colour[2] = 0.5f;
      b.Add("materials.mdl", model_files::DescriptorBytes("sample.x", {seven, twelve}), archive_builder::kStored, 7);
    });
    // The archive can be opened only after Start has built it.
    MemoryStream stream = MemoryStream::OpenArchiveFile(Id("materials.mdl"));
    descriptor_.Read(stream);
    ASSERT_EQ(descriptor_.entryCount, 2u);
  }
  void TearDown() override {
    // The descriptor is destroyed before the engine it was read under, the reverse of the order in
    // SetUp.
    descriptor_.Destroy();
    ModelEngineTest::TearDown();
  }

  // Apart from the name, the X file material is all zero, so what the result holds comes from the
  // descriptor, the named file or the defaults. A null name stands for a material without a
  // texture, and the cast is needed only because the field is not const.
  Material FromName(const char* name, const ModelDescriptor* descriptor) {
    GfxXMaterial file{};
    file.texture_filename = const_cast<char*>(name);
    Material m;
    m.InitFromDescriptor(renderer_, &file, descriptor);
    return m;
  }
  TextureRecord* Texture(const char* name) {
    return AcquireTexture(manager_, Id(name), __FILE__, __LINE__, renderer_);
  }
  // Handles 14, 15 and 16 are the effect's parameters for texture slots 0, 1 and 2.
  GfxTexture* Bound(int handle) const { return renderer_->mainEffect->Get()->GetTexture(renderer_->GetHandle(handle)); }

  ModelDescriptor descriptor_;
};

TEST_F(MaterialTest, NamesAreDescriptorNumbersUnlessTheyEndLikeAFile) {
  const Material twelve = FromName("12", &descriptor_);
  EXPECT_EQ(twelve.textures.texture[0], Texture("opaque.dds"));
  EXPECT_EQ(twelve.textures.texture[1], nullptr);  // the no-texture name
  EXPECT_EQ(twelve.colour[2], 0.5f);
  EXPECT_EQ(twelve.flags, 0u);

  // The number ends at the first character that is not a digit, so "7abc" selects entry 7.
  const Material seven = FromName("7abc", &descriptor_);
  EXPECT_EQ(seven.textures.texture[0], Texture("glass.dds"));
  EXPECT_EQ(seven.textures.texture[2], Texture("plain.dds"));
  EXPECT_EQ(seven.scalar, 3.0f);
  // One flag comes from the texture in slot 2, the other from the translucent glass.dds in slot 0.
  // Entry 12 has neither, hence its zero flags.
  EXPECT_EQ(seven.flags, kMaterialHasTexture2 | kMaterialTranslucentTexture);

  // A file name is loaded directly, with or without a descriptor.
  for (const ModelDescriptor* d : {static_cast<const ModelDescriptor*>(&descriptor_),
                                   static_cast<const ModelDescriptor*>(nullptr)}) {
    const Material file = FromName("glass.dds", d);
    EXPECT_EQ(file.textures.texture[0], Texture("glass.dds"));
    EXPECT_EQ(file.flags, kMaterialTranslucentTexture);
    EXPECT_EQ(file.scalar, guest_data::kMaterialDefaultScalar);
  }
  // An unknown number, and no name at all, keep the defaults.
  for (const char* name : {"99", static_cast<const char*>(nullptr)}) {
    // "99" is a valid number that no entry carries, so the lookup finds nothing and must leave the
    // material as constructed.
    const Material m = FromName(name, &descriptor_);
    EXPECT_EQ(m.textures.texture[0], nullptr);
    EXPECT_EQ(m.colour[0], guest_data::kOne);
    EXPECT_EQ(m.flags, 0u);
  }
}

TEST_F(MaterialTest, ApplySetsTheEffectWithSubstitutionsPerSlot) {
  Material m = FromName("7", &descriptor_);
  TextureRecord* opaque = Texture("opaque.dds");
  // Slot 0 is replaced; slot 2's pair does not match, so it keeps the material's texture.
  TextureSubstitutionList list{{{m.textures.texture[0], opaque}, {opaque, opaque}, {opaque, opaque}}};
  // Each slot has its own pair of texture to find and texture to use. Slot 0 holds glass.dds, the
  // first half of its pair, so it gets opaque.dds.
  m.Apply(renderer_, &list, 1);
  EXPECT_EQ(Bound(14), opaque->texture);
  // Slot 1 has a pair too, but the material holds no texture there, so nothing matches and the
  // slot is set to null.
  EXPECT_EQ(Bound(15), nullptr);
  EXPECT_EQ(Bound(16), Texture("plain.dds")->texture);
  float colour[4] = {};
  renderer_->mainEffect->Get()->GetFloatArray(renderer_->GetHandle(12), colour, 4);
  EXPECT_EQ(colour[0], 1.0f);

  // A material with texture 0 only leaves nothing of the previous material in slots 1 and 2; without
  // texture 0, slot 0 keeps what was set.
  FromName("glass.dds", nullptr).Apply(renderer_, nullptr, 0);
  EXPECT_EQ(Bound(14), Texture("glass.dds")->texture);
  EXPECT_EQ(Bound(16), nullptr);
  // A default material has no textures, which makes it the case where slot 0 is left alone and
  // still shows glass.dds.
  Material().Apply(renderer_, nullptr, 0);
  EXPECT_EQ(Bound(14), Texture("glass.dds")->texture);
}

TEST_F(MaterialTest, LevelMaterialsFromEffectDefaults) {
  char texture0[] = "glass.dds";
  char texture2[] = "plain.dds";
  float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  float scalar = 6.0f;
  // Three characters with no closing zero: reading this as a C string would run past the array, so
  // the byte count has to be checked before the value is used as a name.
  char unterminated[3] = {'a', 'b', 'c'};
  // Each row gives name, type, size in bytes and value; type 1 marks text and type 2 floats. For
  // text the size includes the closing zero, so "glass.dds" counts 10.
  GfxEffectDefault defaults[] = {
      {const_cast<char*>(guest_data::kMaterialTextureParameterNames[0]), 1, sizeof texture0, texture0},
      {const_cast<char*>(guest_data::kMaterialTextureParameterNames[1]), 1, sizeof unterminated, unterminated},
      {const_cast<char*>(guest_data::kMaterialTextureParameterNames[2]), 2, sizeof texture2, texture2},  // wrong type
      {const_cast<char*>(guest_data::kMaterialColourParameterName), 2, sizeof colour, colour},
      {const_cast<char*>(guest_data::kMaterialScalarParameterName), 2, sizeof scalar, &scalar}};
  GfxEffectInstance instance{nullptr, 5, defaults};
  Material m;
  m.InitFromNames(renderer_, &instance);
  EXPECT_EQ(m.textures.texture[0], Texture("glass.dds"));
  EXPECT_EQ(m.textures.texture[1], nullptr);
  EXPECT_EQ(m.textures.texture[2], nullptr);
  // The flag for slot 2 stays clear because its row was refused for its type.
  EXPECT_EQ(m.flags, kMaterialTranslucentTexture);
  EXPECT_EQ(m.colour[3], 0.4f);
  EXPECT_EQ(m.scalar, 6.0f);
  // A lookup must match both name and type: this name is present, but as type 2, so asking for
  // type 1 finds nothing.
  EXPECT_EQ(FindEffectDefault(nullptr, &instance, guest_data::kMaterialTextureParameterNames[2], 1), nullptr);
}

// Level geometry fills its materials from the effect instances of the X file, in the container callback
// (which is where the instances are alive) and from the single-mesh load's effect-instance buffer.
class EffectInstanceCapture : public GfxAllocateHierarchy {
 public:
  explicit EffectInstanceCapture(Renderer* renderer) : renderer_(renderer) {}
  // Frames are made with new here and deleted in DestroyFrame, so the tree must be freed through
  // this same allocator.
  int32_t CreateFrame(const char*, GfxFrame** frame) override {
    *frame = new GfxFrame{};
    return 0;
  }
  // Everything needed is copied out during the call, since the effect instances do not outlive it.
  // The call reports success with a null container, so the load goes on without any mesh being
  // kept.
  int32_t CreateMeshContainer(const char*, const GfxMeshData*, const GfxXMaterial*, const GfxEffectInstance* effects,
                              uint32_t count, const uint32_t*, GfxSkinInfo*, GfxMeshContainer** out) override {
    for (uint32_t i = 0; i < count; ++i) {
      // A material without an effect instance has a null file name, and a std::string must not be
      // built from null.
      files.push_back(effects[i].effect_filename ? effects[i].effect_filename : "<none>");
      materials.emplace_back();
      materials.back().InitFromNames(renderer_, &effects[i]);
    }
    *out = nullptr;
    return 0;
  }
  int32_t DestroyFrame(GfxFrame* frame) override {
    delete frame;
    return 0;
  }
  // No container was ever handed out, so there is nothing to free.
  int32_t DestroyMeshContainer(GfxMeshContainer*) override { return 0; }

  std::vector<std::string> files;
  std::vector<Material> materials;

 private:
  Renderer* renderer_;
};

// One triangle with two materials, of which only the first has an effect instance. The parameter
// names are spliced in from guest_data so that the text matches what the material looks up. The
// dword comes last, at index 5, and serves to check the third parameter type.
std::string LevelMeshFile() {
  using namespace guest_data;
  const std::string q = "\"";
  return "xof 0303txt 0032\n"
         "Mesh Floor { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;\n"
         " MeshMaterialList { 2; 1; 0;;\n"
         "  Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;\n"
         "   EffectInstance { \"level.fx\";\n"
         "    EffectParamString { " + q + kMaterialTextureParameterNames[0] + q + "; \"opaque.dds\"; }\n"
         "    EffectParamString { " + q + kMaterialTextureParameterNames[1] + q + "; \"glass.dds\"; }\n"
         "    EffectParamString { " + q + kMaterialTextureParameterNames[2] + q + "; \"plain.dds\"; }\n"
         "    EffectParamFloats { " + q + kMaterialColourParameterName + q + "; 4; 0.1,0.2,0.3,0.4; }\n"
         "    EffectParamFloats { " + q + kMaterialScalarParameterName + q + "; 1; 6.0; }\n"
         "    EffectParamDWord { \"Passes\"; 3; }\n"
         "   }\n"
         "  }\n"
         "  Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
         " }\n"
         "}\n";
}

TEST_F(MaterialTest, LevelMaterialsFromTheEffectInstancesOfAnXFile) {
  const std::string file = LevelMeshFile();
  // Shared by both loading routes, which must give the same material from the same text.
  auto check = [&](const Material& m) {
    EXPECT_EQ(m.textures.texture[0], Texture("opaque.dds"));
    EXPECT_EQ(m.textures.texture[1], Texture("glass.dds"));
    EXPECT_EQ(m.textures.texture[2], Texture("plain.dds"));
    EXPECT_EQ(m.colour[1], 0.2f);
    EXPECT_EQ(m.colour[3], 0.4f);
    EXPECT_EQ(m.scalar, 6.0f);
  };
  EffectInstanceCapture capture(renderer_);
  GfxFrame* root = nullptr;
  ASSERT_EQ(GfxUtil_LoadMeshHierarchyFromXInMemory(file.data(), static_cast<uint32_t>(file.size()), 0x220, nullptr,
                                                   &capture, nullptr, &root, nullptr),
            0);
  // The captured names and materials belong to `capture`, so they can still be checked once the
  // frames are gone.
  GfxUtil_FrameDestroy(root, &capture);
  // Both materials arrive although the only face uses the first: the count follows the material
  // list, not the faces.
  ASSERT_EQ(capture.materials.size(), 2u);
  EXPECT_EQ(capture.files, (std::vector<std::string>{"level.fx", "<none>"}));
  check(capture.materials[0]);
  EXPECT_EQ(capture.materials[1].textures.texture[0], nullptr);  // no instance: the defaults stay

  GfxMesh* mesh = nullptr;
  GfxBuffer* effects = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(GfxUtil_LoadMeshFromXInMemory(file.data(), static_cast<uint32_t>(file.size()), 0, nullptr, nullptr,
                                          nullptr, &effects, &count, &mesh),
            0);
  ASSERT_EQ(count, 2u);
  // The buffer holds an array with one instance per material. These pointers lead into it, so it
  // is released only after the last check that reads them.
  const auto* instances = static_cast<const GfxEffectInstance*>(effects->GetBufferPointer());
  EXPECT_STREQ(instances[0].effect_filename, "level.fx");
  ASSERT_EQ(instances[0].num_defaults, 6u);
  EXPECT_EQ(instances[0].defaults[5].type, kGfxEffectDefaultDword);
  EXPECT_EQ(*static_cast<const uint32_t*>(instances[0].defaults[5].value), 3u);
  EXPECT_EQ(instances[1].effect_filename, nullptr);
  EXPECT_EQ(instances[1].num_defaults, 0u);
  Material single;
  single.InitFromNames(renderer_, &instances[0]);
  check(single);
  effects->Release();
  mesh->Release();
}

}  // namespace
