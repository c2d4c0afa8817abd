/*
 * Acquires textures from a packed archive through the manager and checks which file gets loaded,
 * how references are shared and which block formats count as translucent. Each test packs its
 * files with Start first and only then looks up their ids by name.
 */
#include "game/render/texture_record.h"

#include <gtest/gtest.h>

#include <string>

#include "game/framework/guest_data.h"
#include "tests/game/render/model_engine.h"

namespace {

class TextureRecordTest : public render_test::ModelEngineTest {};

TEST_F(TextureRecordTest, VariantNamesLoadTheirVariantFile) {
  const std::string base = std::string("tree") + guest_data::kVariantEnding;
  const std::string variant = base + guest_data::kVariantSuffix;
  const std::string lone = std::string("rock") + guest_data::kVariantEnding;
  // The base is opaque and its variant translucent, so IsTranslucent below shows which of the two
  // files was really loaded.
  Start([&](archive_builder::ArchiveBuilder& b) {
    b.Add(base, model_files::OpaqueDds(), archive_builder::kStored, 7);
    b.Add(variant, model_files::TranslucentDds(), archive_builder::kStored, 7);
    b.Add(lone, model_files::OpaqueDds(), archive_builder::kStored, 7);
  });
  EXPECT_EQ(ResolveVariantFileId(Id(base.c_str())), Id(variant.c_str()));
  // Resolving is stable: an id that already names a variant maps to itself, so it can be resolved
  // again without harm.
  EXPECT_EQ(ResolveVariantFileId(Id(variant.c_str())), Id(variant.c_str()));
  // Without its variant file a name loads itself.
  EXPECT_EQ(ResolveVariantFileId(Id(lone.c_str())), Id(lone.c_str()));

  TextureRecord* record = AcquireTexture(manager_, Id(base.c_str()), __FILE__, __LINE__, renderer_);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->file_id, Id(variant.c_str()));
  EXPECT_TRUE(record->IsTranslucent());
  // The record is filed under the variant's id alone. Asking for either name therefore reaches one
  // shared record, and the second acquire raises its count from 1 to 2.
  EXPECT_EQ(manager_->FindRecord(Id(base.c_str())), nullptr);
  EXPECT_EQ(AcquireTexture(manager_, Id(variant.c_str()), __FILE__, __LINE__, renderer_), record);
  EXPECT_EQ(record->reference_count, 2);
  // Only a forced release removes the record.
  ReleaseTexture(record, 1);
  // The count stood at 2, so a single forced release removes the record without waiting for the
  // other reference.
  EXPECT_EQ(manager_->FindRecord(Id(variant.c_str())), nullptr);
}

TEST_F(TextureRecordTest, TheAlphaFormatsAreTranslucent) {
  // DXT1 counts as opaque although the format can carry one-bit alpha.
  const struct { const char* file; const char* four_cc; bool translucent; } cases[] = {
      {"dxt1.dds", "DXT1", false}, {"dxt2.dds", "DXT2", true}, {"dxt3.dds", "DXT3", true},
      {"dxt4.dds", "DXT4", true},  {"dxt5.dds", "DXT5", true}};
  Start([&](archive_builder::ArchiveBuilder& b) {
    for (const auto& c : cases) b.Add(c.file, model_files::BlockDds(c.four_cc), archive_builder::kStored, 7);
  });
  for (const auto& c : cases) {
    TextureRecord* record = AcquireTexture(manager_, Id(c.file), __FILE__, __LINE__, renderer_);
    ASSERT_NE(record, nullptr) << c.file;
    ASSERT_NE(record->texture, nullptr) << c.file;
    EXPECT_EQ(record->IsTranslucent(), c.translucent) << c.file;
  }
}

}  // namespace
