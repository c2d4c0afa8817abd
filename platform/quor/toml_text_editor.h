#pragma once
// Edits the text of a TOML file one value at a time, leaving every other byte (comments, order,
// spacing, how the other values are spelled) as it was.

#include <string>
#include <string_view>
#include <vector>

#include "platform/quor/error.h"

namespace quor {

class TomlTextEditor {
 public:
  // Error codes; any other failure is a text that does not parse.
  static constexpr int kNotATable = 2;   // a value or table stands where the path needs the other
  static constexpr int kNotInPlace = 3;  // the edit has no place in the text as written

  explicit TomlTextEditor(std::string text);

  // Replaces the value at `path` (table names, then the key) with `value`, TOML text; a value the
  // file does not hold yet is written after the last line of its table, or of the nearest table
  // the file has, or in a new table at the end.
  Result<void> Set(const std::vector<std::string>& path, std::string_view value);
  // Removes the line that holds the value at `path`; nothing to remove is no error.
  Result<void> Remove(const std::vector<std::string>& path);

  const std::string& text() const { return text_; }

  // `part` as a key: bare when it can be, else quoted.
  static std::string KeyText(std::string_view part);
  // `value` as a TOML basic string.
  static std::string StringText(std::string_view value);

 private:
  std::string text_;
  std::string newline_;
};

}  // namespace quor
