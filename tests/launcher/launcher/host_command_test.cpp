// The host's command line: each option reaches the host as one argument whatever its value holds.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/launcher.h"
#include "platform/win32/win32.h"

namespace launcher {
namespace {

TEST(HostCommandTest, WindowsFormSplitsBackIntoTheSameArguments) {
  const std::vector<std::wstring> values = {
      L"C:\\Games\\Orvandel",
      L"C:\\",                               // a drive root: trailing backslash before the quote
      L"D:\\my \"best\" game\\",             // quotes, blanks, trailing backslash
      L"\\\\server\\share\\\\",              // several trailing backslashes
      L"a\\\"b",                             // a backslash already in front of a quote
      L"tab\there",
      L"",
  };
  HostCommand command(L"C:\\Program Files\\Orvandel\\orvandel.exe");
  for (const auto& value : values) AppendQuotedOption(command, L"--game_data_root", value);

  ASSERT_EQ(command.arguments.size(), values.size() + 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(command.arguments[i + 1], L"--game_data_root=" + values[i]);
  }
  EXPECT_EQ(win32::CommandLineToArgvW(command.line), command.arguments);
}

TEST(HostCommandTest, PlainValueKeepsTheQuotedForm) {
  HostCommand command(L"C:\\Orvandel\\orvandel.exe");
  AppendQuotedOption(command, L"--cache_root", L"C:\\Users\\p\\AppData\\Local\\Orvandel\\cache");
  EXPECT_EQ(command.line,
            L"\"C:\\Orvandel\\orvandel.exe\" \"--cache_root=C:\\Users\\p\\AppData\\Local\\Orvandel\\cache\"");
}

TEST(PathTest, JoinAndParent) {
  struct JoinCase {
    std::wstring_view a, b, joined;
  };
  for (const auto& c : {JoinCase{L"/x", L"y", L"/x/y"}, JoinCase{L"/x/", L"y", L"/x/y"},
                        JoinCase{L"", L"y", L"y"}, JoinCase{L"/", L"y", L"/y"}}) {
    EXPECT_EQ(JoinPath(c.a, c.b), c.joined) << std::wstring(c.a);
  }
  struct ParentCase {
    std::wstring_view path, parent;
  };
  for (const auto& c : {ParentCase{L"/opt/orvandel/launcher", L"/opt/orvandel"},
                        ParentCase{L"/opt/orvandel//launcher", L"/opt/orvandel"},
                        ParentCase{L"/launcher", L"/"}, ParentCase{L"launcher", L""}}) {
    EXPECT_EQ(ParentPath(c.path), c.parent) << std::wstring(c.path);
  }
}

TEST(PathTest, AbsoluteFormsAndNamesNoFileCanHave) {
  const std::wstring absolute = MakeAbsolute(L"game");
  EXPECT_EQ(absolute.front(), L'/');
  EXPECT_TRUE(absolute.ends_with(L"/game"));
  // A name with no absolute form is an error, not an empty folder.
  EXPECT_THROW(MakeAbsolute(L""), std::filesystem::filesystem_error);
  // A name that is not text (a lone surrogate) or that a NUL would cut short names no file.
  EXPECT_FALSE(IsRegularFile(std::wstring(1, static_cast<wchar_t>(0xD800))));
  EXPECT_FALSE(IsRegularFile(std::wstring(L"/etc/hostname\0x", 15)));
  EXPECT_FALSE(IsRegularFile(L"/"));
}

}  // namespace
}  // namespace launcher
