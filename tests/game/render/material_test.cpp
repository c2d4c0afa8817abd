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
#include "tests/game/render/model_engine.h"

namespace {

class MaterialTest : public render_test::ModelEngineTest {
 protected:
  void SetUp() override {
    ModelEngineTest::SetUp();
    Start([](archive_builder::ArchiveBuilder& b) {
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
    MemoryStream stream = MemoryStream::OpenArchiveFile(Id("materials.mdl"));
    descriptor_.Read(stream);
    ASSERT_EQ(descriptor_.entryCount, 2u);
  }
  void TearDown() override {
    descriptor_.Destroy();
    ModelEngineTest::TearDown();
  }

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
  GfxTexture* Bound(int handle) const { return renderer_->mainEffect->Get()->GetTexture(renderer_->GetHandle(handle)); }

  ModelDescriptor descriptor_;
};

TEST_F(MaterialTest, NamesAreDescriptorNumbersUnlessTheyEndLikeAFile) {
  const Material twelve = FromName("12", &descriptor_);
  EXPECT_EQ(twelve.textures.texture[0], Texture("opaque.dds"));
  EXPECT_EQ(twelve.textures.texture[1], nullptr);  // the no-texture name
  EXPECT_EQ(twelve.colour[2], 0.5f);
  EXPECT_EQ(twelve.flags, 0u);

  const Material seven = FromName("7abc", &descriptor_);
  EXPECT_EQ(seven.textures.texture[0], Texture("glass.dds"));
  EXPECT_EQ(seven.textures.texture[2], Texture("plain.dds"));
  EXPECT_EQ(seven.scalar, 3.0f);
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
  m.Apply(renderer_, &list, 1);
  EXPECT_EQ(Bound(14), opaque->texture);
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
  Material().Apply(renderer_, nullptr, 0);
  EXPECT_EQ(Bound(14), Texture("glass.dds")->texture);
}

TEST_F(MaterialTest, LevelMaterialsFromEffectDefaults) {
  char texture0[] = "glass.dds";
  char texture2[] = "plain.dds";
  float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  float scalar = 6.0f;
  char unterminated[3] = {'a', 'b', 'c'};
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
  EXPECT_EQ(m.flags, kMaterialTranslucentTexture);
  EXPECT_EQ(m.colour[3], 0.4f);
  EXPECT_EQ(m.scalar, 6.0f);
  EXPECT_EQ(FindEffectDefault(nullptr, &instance, guest_data::kMaterialTextureParameterNames[2], 1), nullptr);
}

}  // namespace
