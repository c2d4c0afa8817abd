/*
 * Checks the splitting of a command line into arguments, and the quoting that has to survive it.
 * One test compares fixed lines with the arguments expected of them; the other quotes awkward
 * arguments, joins them into a line and splits that line again.
 */
#include <gtest/gtest.h>

#include "platform/win32/win32.h"

namespace win32 {
namespace {

using Args = std::vector<std::wstring>;

TEST(CommandLineTest, SplitsByTheWindowsRules) {
  struct Case {
    std::wstring_view line;
    Args expected;
  };
  // Backslashes count as escapes only in front of a quote, where each pair gives one: three and a
  // quote give one backslash and a literal quote, four and a quote give two backslashes and open a
  // quoted part.
  const Case cases[] = {
      {L"prog \"a b c\" d e", {L"prog", L"a b c", L"d", L"e"}},
      {L"prog \"ab\\\"c\" \"\\\\\" d", {L"prog", L"ab\"c", L"\\", L"d"}},
      {L"prog a\\\\\\b d\"e f\"g h", {L"prog", L"a\\\\\\b", L"de fg", L"h"}},
      {L"prog a\\\\\\\"b c d", {L"prog", L"a\\\"b", L"c", L"d"}},
      {L"prog a\\\\\\\\\"b c\" d e", {L"prog", L"a\\\\b c", L"d", L"e"}},
      // The program name takes no escapes: a backslash before its closing quote stays.
      {L"\"C:\\Program Files\\x\\\" \"y\"", {L"C:\\Program Files\\x\\", L"y"}},
      {L"prog   \t  ", {L"prog"}},
      {L"prog \"\" x", {L"prog", L"", L"x"}},
      {L"prog \"unterminated arg", {L"prog", L"unterminated arg"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandLineToArgvW(c.line), c.expected) << std::wstring(c.line);
  }
}

TEST(CommandLineTest, QuotedArgumentsSplitBackUnchanged) {
  const Args arguments = {L"plain",      L"with blank", L"\"quoted\"", L"trail\\",  L"trail\\\\",
                          L"a\\\"b",     L"\\\\server\\share\\",        L"",          L"tab\tin",
                          L"\\\"\\",     L"\u00e9\u20ac\U0001F600"};
  // The program name is quoted by hand because it is split by its own rule, without escapes, so
  // QuoteCommandLineArgument is not meant for it.
  std::wstring line = L"\"prog\"";
  for (const auto& argument : arguments) line += L" " + QuoteCommandLineArgument(argument);
  Args expected = {L"prog"};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(CommandLineToArgvW(line), expected);
}

}  // namespace
}  // namespace win32
