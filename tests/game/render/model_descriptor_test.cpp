/*
 * Reads model descriptors from memory and checks the file name, the material entries and their
 * lookup by number. Read fills an entry array owned by the descriptor, FindEntry searches it, and
 * Destroy frees it and resets the fields so that a later lookup or second Destroy finds nothing.
 */
#include "game/render/model_descriptor.h"

#include <gtest/gtest.h>

#include "game/data/memory_stream.h"
#include "tests/support/model_files.h"

namespace {

TEST(ModelDescriptorTest, FindEntryTakesTheFirstOfEqualNumbersAndDestroyClearsWhatItFreed) {
  model_files::DescriptorEntry first, second, other;
  first.material_number = 4;
  first.name = "first";
  first.textures[0] = "a.dds";
  // Shares number 4 with the entry before it, so a lookup of 4 has to settle on file order.
  second.material_number = 4;
  second.name = "second";
  other.material_number = 9;  // no texture names at all
  const archive_builder::Bytes bytes = model_files::DescriptorBytes("thing.x", {first, second, other});
  MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());

  ModelDescriptor d;
  d.Init();
  EXPECT_EQ(d.GetFileName(), nullptr);
  // A lookup before anything is read yields null, since there are no entries to search.
  EXPECT_EQ(d.FindEntry(4), nullptr);
  d.Read(stream);
  EXPECT_STREQ(d.GetFileName(), "thing.x");
  ASSERT_EQ(d.entryCount, 3u);
  ASSERT_NE(d.FindEntry(4), nullptr);
  EXPECT_STREQ(d.FindEntry(4)->name, "first");
  EXPECT_STREQ(d.FindEntry(4)->textureNames[0], "a.dds");
  EXPECT_EQ(d.FindEntry(5), nullptr);

  d.Destroy();
  EXPECT_EQ(d.fileName, nullptr);
  EXPECT_EQ(d.entries, nullptr);
  EXPECT_EQ(d.entryCount, 0u);
  d.Destroy();  // nothing left to free twice
  EXPECT_EQ(d.FindEntry(9), nullptr);
}

TEST(ModelDescriptorTest, EveryFieldOfAnEntryIsRead) {
  model_files::DescriptorEntry e;
  e.material_number = 7;
  // One-character and empty strings are the shortest cases for the name reader; a length slip
  // there would shift every field after them.
  e.name = std::string("m");  // one character
  e.textures[0] = "";
  e.textures[1] = "b.dds";
  e.textures[2] = std::string("c");
  e.colour[0] = 0.5f;
  e.colour[1] = 0.25f;
  e.colour[2] = -2.0f;
  e.colour[3] = 0.75f;
  e.scalar = 3.5f;
  const archive_builder::Bytes bytes = model_files::DescriptorBytes("x", {e});
  MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
  ModelDescriptor d;
  ASSERT_TRUE(d.Read(stream));
  // The stream must stand exactly at the end: a skipped or doubly read field would leave the
  // position elsewhere.
  EXPECT_EQ(stream.Tell(), static_cast<int>(bytes.size()));
  EXPECT_STREQ(d.GetFileName(), "x");
  const ModelDescriptorEntry* got = d.FindEntry(7);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got->name, "m");
  EXPECT_STREQ(got->textureNames[0], "");
  EXPECT_STREQ(got->textureNames[1], "b.dds");
  EXPECT_STREQ(got->textureNames[2], "c");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got->colour[i], e.colour[i]) << i;
  EXPECT_EQ(got->scalar, 3.5f);
  d.Destroy();
}

TEST(ModelDescriptorTest, NoEntriesReadAsANameAlone) {
  const archive_builder::Bytes bytes = model_files::DescriptorBytes("bare.x", {});
  MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
  ModelDescriptor d;
  d.Read(stream);
  EXPECT_STREQ(d.GetFileName(), "bare.x");
  // With a count of zero no array is allocated, so the pointer stays null.
  EXPECT_EQ(d.entries, nullptr);
  EXPECT_EQ(d.entryCount, 0u);
}

}  // namespace
