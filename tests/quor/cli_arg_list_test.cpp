/*
 * Checks how a command line is split into a program name, options and leftover action words. One
 * test parses a C-style argument array, the other runs a table of short lists through the vector
 * overload of Parse, and both read the result back through the accessors and Find.
 */
#include "platform/quor/cli_arg_list.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(CLIArgListTest, SplitsOptionsAndActions) {
  const char* argv[] = {"orvandel", "--game_data_root", "/games/o", "settings", "--app.config_file=a=b.toml",
                        "--flag", "--user_data_root", "p", "extra"};
  // The nine entries give four options and two actions, since /games/o and p are taken as the
  // values of the options before them.
  CLIArgList args = CLIArgList::Parse(9, argv);
  EXPECT_EQ(args.program(), "orvandel");
  ASSERT_EQ(args.options().size(), 4u);
  EXPECT_EQ(args.Find("game_data_root"), "/games/o");
  EXPECT_EQ(args.Find("app.config_file"), "a=b.toml");  // only the first '=' splits
  EXPECT_EQ(args.Find("flag"), "true");                 // a flag followed by another option
  EXPECT_EQ(args.Find("user_data_root"), "p");
  EXPECT_EQ(args.actions(), (std::vector<std::string>{"settings", "extra"}));
  EXPECT_FALSE(args.Find("cache_root").has_value());
}

TEST(CLIArgListTest, EdgeCases) {
  // options counts parsed entries, not distinct names, so a repeated option counts twice.
  struct Case {
    std::vector<std::string> argv;
    size_t options;
    std::vector<std::string> actions;
  };
  const Case cases[] = {
      {{"p"}, 0, {}},
      {{"p", "--last"}, 1, {}},                      // trailing flag
      {{"p", "--", "--not-an-option"}, 0, {"--not-an-option"}},
      {{"p", "-x", "--"}, 0, {"-x"}},                // single dash is a word
      {{"p", "--a", "1", "--a", "2"}, 2, {}},        // repeated: last one wins in Find
  };
  for (const Case& c : cases) {
    CLIArgList args = CLIArgList::Parse(c.argv);
    EXPECT_EQ(args.options().size(), c.options) << c.argv.size();
    EXPECT_EQ(args.actions(), c.actions);
  }
  EXPECT_EQ(CLIArgList::Parse({"p", "--a", "1", "--a", "2"}).Find("a"), "2");
}

}  // namespace
}  // namespace quor
