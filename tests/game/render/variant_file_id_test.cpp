/*
 * Covers the step from a file name to its variant at two levels. ComposeVariantName is tested on
 * text alone, with no archive, for names that qualify, do not qualify or are too long.
 * ResolveVariantFileId is tested on ids in a packed archive, where it falls back to the given id
 * if no variant file exists.
 */
#include "game/render/variant_file_id.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/render/model_engine.h"

namespace {

const std::string kEnding = guest_data::kVariantEnding;
const std::string kMarker = guest_data::kVariantMarker;
const std::string kSuffix = guest_data::kVariantSuffix;

TEST(VariantNameTest, TheWholeNameTakesTheSuffixWithinTheBuffer) {
  // The longest name a variant can be composed from.
  const std::string longest(static_cast<size_t>(guest_data::kVariantNameCapacity) - kSuffix.size(), 'l');
  // The two long cases sit on either side of the limit. Cutting the ending's length off the filler
  // before adding the ending keeps the name at the longest length, so the suffix fills the
  // capacity exactly; without the cut the name is too long by the ending's length.
  struct Case {
    std::string name;
    VariantName result;
    std::string variant;
  } cases[] = {
      {"rock", VariantName::kNone, ""},
      {"tree" + kEnding, VariantName::kComposed, "tree" + kEnding + kSuffix},
      {"bush" + kMarker, VariantName::kNone, ""},
      {kEnding, VariantName::kComposed, kEnding + kSuffix},
      {kEnding.substr(1), VariantName::kNone, ""},  // shorter than the ending
      {"", VariantName::kNone, ""},
      {longest.substr(kEnding.size()) + kEnding, VariantName::kComposed, longest.substr(kEnding.size()) + kEnding + kSuffix},
      {longest + kEnding, VariantName::kTooLong, ""},
  };
  for (const Case& c : cases) {
    // One byte more than the capacity, for the terminator of a variant name that fills it.
    char out[guest_data::kVariantNameCapacity + 1] = {};
    EXPECT_EQ(ComposeVariantName(c.name.c_str(), out), c.result) << c.name;
    if (c.result == VariantName::kComposed) {
      EXPECT_EQ(std::string(out), c.variant);
    }
  }
}

class VariantFileIdTest : public render_test::ModelEngineTest {};

TEST_F(VariantFileIdTest, AVariantIsLoadedWhenPresentAndTheFileItselfOtherwise) {
  struct Case {
    std::string name;
    std::string expected;  // the file the name resolves to
  } cases[] = {
      {"rock", "rock"},
      {"tree" + kEnding, "tree" + kEnding + kSuffix},
      {"bush" + kMarker, "bush" + kMarker},
      {"lone" + kEnding, "lone" + kEnding},  // its variant is missing
  };
  Start(
      [&](archive_builder::ArchiveBuilder& b) {
        for (const Case& c : cases) {
          b.Add(c.name, model_files::OpaqueDds(), archive_builder::kStored, 7);
          // The variant is packed only where a case expects it, so "lone" has a qualifying name
          // but nothing to find.
          if (c.expected != c.name) b.Add(c.expected, model_files::OpaqueDds(), archive_builder::kStored, 7);
        }
      },
      // File id 0 has a variant too.
      [&](archive_builder::ArchiveBuilder& b) {
        // Add returns the new file's id. It must be 0 here, to prove that 0 is resolved like any
        // other id and not taken for "no file".
        ASSERT_EQ(b.Add("first" + kEnding, model_files::OpaqueDds(), archive_builder::kStored, 7), 0);
        b.Add("first" + kEnding + kSuffix, model_files::OpaqueDds(), archive_builder::kStored, 7);
      });
  EXPECT_EQ(ResolveVariantFileId(0), Id(("first" + kEnding + kSuffix).c_str()));
  for (const Case& c : cases) {
    // Without this guard a name absent from the archive could give -1 on both sides and pass
    // unnoticed.
    ASSERT_GE(Id(c.name.c_str()), 0) << c.name;
    EXPECT_EQ(ResolveVariantFileId(Id(c.name.c_str())), Id(c.expected.c_str())) << c.name;
  }
  // A negative id comes back unchanged, so a failed lookup still looks like one after resolving.
  EXPECT_EQ(ResolveVariantFileId(-1), -1);
}

}  // namespace
