/*
 * Each edit parses the current text with toml++, turns the parser's source positions into byte
 * offsets and splices the stored string once, instead of writing the parsed tree back out.
 * Document holds the tree and a Lines index over the same string. Set walks to the deepest
 * existing table, then replaces a value, extends an inline table, adds a line or appends a
 * section; Remove erases whole lines. Offsets describe the text before the splice, so they must
 * not be used after it. A failed edit leaves the text unchanged.
 */
#include "platform/quor/toml_text_editor.h"

#include <cstdio>
#include <optional>

#include <toml++/toml.h>

namespace quor {
namespace {

using Position = toml::source_position;

bool Before(const Position& a, const Position& b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Byte offsets of the text's lines; the parser counts lines from 1 and columns in code points.
class Lines {
 public:
  // Text ending in a newline gets an empty last line: "a\n" yields starts 0 and 2, so count() is
  // 2.
  explicit Lines(const std::string& text) : text_(text) {
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts_.push_back(i + 1);
  }
  size_t count() const { return starts_.size(); }
  size_t Start(size_t line) const { return line >= 1 && line <= count() ? starts_[line - 1] : text_.size(); }
  // Where the line after `line` starts (the text's end after the last line).
  size_t NextStart(size_t line) const { return line < count() ? starts_[line] : text_.size(); }
  // Steps over UTF-8 continuation bytes, since a column is a code point. In "é = 1" the value is
  // at column 5, which would be byte 4 in ASCII, but é takes two bytes and the result is 5. A
  // column past the line's end stops at its newline.
  size_t Offset(const Position& position) const {
    size_t at = Start(position.line);
    for (uint32_t column = 1; column < position.column && at < text_.size() && text_[at] != '\n'; ++column) {
      ++at;
      while (at < text_.size() && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
  }
  std::string_view Line(size_t line) const {
    const size_t start = Start(line), end = NextStart(line);
    return std::string_view(text_).substr(start, end - start);
  }

 private:
  const std::string& text_;
  std::vector<size_t> starts_;
};

std::string_view TrimStart(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\n')) text.remove_prefix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  text = TrimStart(text);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

std::string DottedKey(const std::vector<std::string>& parts, size_t from, size_t to) {
  std::string key;
  for (size_t i = from; i < to; ++i) key.append(key.empty() ? "" : ".").append(TomlTextEditor::KeyText(parts[i]));
  return key;
}

class Document {
 public:
  explicit Document(const std::string& text) : text_(text), lines_(text) {}

  Result<void> Parse() {
    try {
      root_ = toml::parse(text_);
    } catch (const toml::parse_error& error) {
      return MakeError(std::string(error.description()));
    }
    return {};
  }
  const toml::table& root() const { return root_; }
  const Lines& lines() const { return lines_; }

  // Whether the table's text is a "[...]" header of its own or of a table inside it, rather than a
  // dotted key or an inline table.
  bool StartsSection(const toml::node& table) const {
    if (const toml::table* t = table.as_table(); t != nullptr && t->is_inline()) return false;
    const size_t at = lines_.Offset(table.source().begin);
    return at < text_.size() && text_[at] == '[';
  }

  // The path of the header that begins at the table's text, when the table has one.
  std::optional<std::vector<std::string>> HeaderPath(const toml::node& table) const {
    // Parses the header line alone and walks down its single chain of tables, so [a.b] gives a, b.
    // A [[...]] header ends in an array, which stops the walk before its last name.
    if (!StartsSection(table)) return std::nullopt;
    const size_t line = table.source().begin.line;
    toml::table header;
    try {
      header = toml::parse(std::string(lines_.Line(line)));
    } catch (const toml::parse_error&) {
      return std::nullopt;
    }
    std::vector<std::string> path;
    for (const toml::table* t = &header; t->size() == 1 && t->begin()->second.is_table();
         t = t->begin()->second.as_table())
      path.emplace_back(t->begin()->first.str());
    return path;
  }

  // The end of the last value written in the table's own section: its key-value lines and those of
  // dotted keys under it, not the sections of the tables inside it.
  std::optional<Position> LastValueEnd(const toml::table& table) const {
    // Tables iterate in key order, not file order, so the latest end is found by comparing
    // positions.
    std::optional<Position> last;
    auto consider = [&](const Position& end) {
      if (!last || Before(*last, end)) last = end;
    };
    for (const auto& [name, node] : table) {
      if (const toml::table* inner = node.as_table()) {
        if (inner->is_inline()) {
          consider(inner->source().end);
        } else if (!StartsSection(*inner)) {
          if (auto end = LastValueEnd(*inner)) consider(*end);
        }
      } else if (const toml::array* array = node.as_array();
                 array != nullptr && array->is_array_of_tables() && !array->empty() &&
                 !array->front().as_table()->is_inline()) {
        continue;  // a "[[...]]" section
      } else {
        // An array of inline tables, a = [{x = 1}], also comes here, as it is written as a value
        // after its key.
        consider(node.source().end);
      }
    }
    return last;
  }

 private:
  const std::string& text_;
  Lines lines_;
  toml::table root_;
};

}  // namespace

// One CRLF anywhere makes added lines end in CRLF; existing line ends stay as they are.
TomlTextEditor::TomlTextEditor(std::string text)
    : text_(std::move(text)), newline_(text_.find("\r\n") != std::string::npos ? "\r\n" : "\n") {}

std::string TomlTextEditor::KeyText(std::string_view part) {
  bool bare = !part.empty();
  for (char c : part)
    bare = bare && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
  return bare ? std::string(part) : StringText(part);
}

std::string TomlTextEditor::StringText(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

Result<void> TomlTextEditor::Set(const std::vector<std::string>& path, std::string_view value) {
  if (path.empty()) return MakeError("No key to set.", kNotInPlace);
  Document document(text_);
  if (auto parsed = document.Parse(); !parsed) return parsed;
  const Lines& lines = document.lines();

  // The deepest table of the path the file has, and the first inline one on the way.
  const toml::table* table = &document.root();
  size_t depth = 0;
  const toml::table* inline_table = nullptr;
  size_t inline_depth = 0;
  // Leaves depth as the number of leading names that exist as tables: for path a, b, k in a file
  // with only [a], depth is 1.
  for (; depth + 1 < path.size(); ++depth) {
    const toml::node* inner = table->get(path[depth]);
    if (inner == nullptr) break;
    if (!inner->is_table()) return MakeError("\"" + path[depth] + "\" is not a table", kNotATable);
    table = inner->as_table();
    if (table->is_inline() && inline_table == nullptr) {
      inline_table = table;
      inline_depth = depth + 1;
    }
  }

  if (depth + 1 == path.size()) {
    if (const toml::node* old = table->get(path.back())) {
      if (old->is_table() || (old->is_array() && old->as_array()->is_array_of_tables()))
        return MakeError("\"" + path.back() + "\" is a table", kNotATable);
      const size_t begin = lines.Offset(old->source().begin), end = lines.Offset(old->source().end);
      if (end < begin || end > text_.size()) return MakeError("The value has no place in the text.", kNotInPlace);
      text_.replace(begin, end - begin, value);
      return {};
    }
  }

  if (inline_table != nullptr) {
    // Inside braces, on the same line, after the last value there.
    const std::string entry = DottedKey(path, inline_depth, path.size()) + " = " + std::string(value);
    if (auto last = document.LastValueEnd(*inline_table)) {
      text_.insert(lines.Offset(*last), ", " + entry);
    } else {
      text_.insert(lines.Offset(inline_table->source().begin) + 1, " " + entry + " ");
    }
    return {};
  }

  // The section the new line goes in, and the table the key is written from there.
  std::vector<const toml::table*> chain = {&document.root()};
  // chain[i] is the table named by the first i path parts, with the root at 0; the lookups succeed
  // because the walk above found each one.
  for (size_t i = 0; i < depth; ++i) chain.push_back(chain.back()->get(path[i])->as_table());
  // Moves outward past tables made by dotted keys. With b.x = 1 under [a], setting a.b.y has depth
  // 2 but section 1, so b.y is written after b.x.
  size_t section = depth;
  while (section > 0 && !document.StartsSection(*chain[section])) --section;
  // With only [a.b] in the file, table a also begins at that header, whose path a, b differs from
  // a; a line added there would land in a.b.
  const bool own_header = section > 0 && [&] {
    auto header = document.HeaderPath(*chain[section]);
    return header && *header == std::vector<std::string>(path.begin(), path.begin() + long(section));
  }();

  auto insert_line = [&](size_t at, const std::string& line) {
    std::string inserted = line + newline_;
    // A last line without a newline is closed first, or the new line would join it.
    if (at == text_.size() && !text_.empty() && text_.back() != '\n') inserted = newline_ + inserted;
    text_.insert(at, inserted);
  };
  auto new_section = [&] {
    std::string added;
    // Leaves a blank line before the header: "x = 1\n" with a.k set to 2 becomes "x = 1\n\n[a]\nk
    // = 2\n".
    if (!text_.empty()) added = text_.back() == '\n' ? newline_ : newline_ + newline_;
    added.append("[").append(DottedKey(path, 0, path.size() - 1)).append("]").append(newline_);
    added.append(KeyText(path.back())).append(" = ").append(value).append(newline_);
    text_ += added;
  };

  if (section > 0 && !own_header) {
    // A table made only by the header of a table inside it has no lines of its own.
    new_section();
    return {};
  }
  const std::string line = DottedKey(path, section, path.size()) + " = " + std::string(value);
  const std::optional<Position> last = document.LastValueEnd(*chain[depth]);
  // A top-level table the file lacks gets its own section; a root-level a.x = 1 gives depth 1
  // instead, and a.y follows it as a dotted key.
  if (section == 0 && depth == 0 && path.size() > 1) {
    new_section();
  } else if (last) {
    // The value's end line counts, so one spanning several lines is passed whole, along with a
    // comment after it.
    insert_line(lines.NextStart(last->line), line);
  } else if (section > 0) {
    insert_line(lines.NextStart(chain[section]->source().end.line), line);
  } else {
    // The top of the file holds no value yet: before the first header and the comments above it.
    size_t at = text_.size();
    // With no root value, the first line starting with [ is a header. A blank line stops the climb
    // through comments, so with "# top", a blank line, "# a" and "[a]" the key goes just above "#
    // a".
    for (size_t n = 1; n <= lines.count(); ++n) {
      if (TrimStart(lines.Line(n)).starts_with('[')) {
        size_t first = n;
        while (first > 1 && TrimStart(lines.Line(first - 1)).starts_with('#')) --first;
        at = lines.Start(first);
        break;
      }
    }
    insert_line(at, line);
  }
  return {};
}

Result<void> TomlTextEditor::Remove(const std::vector<std::string>& path) {
  if (path.empty()) return {};
  Document document(text_);
  if (auto parsed = document.Parse(); !parsed) return parsed;
  const Lines& lines = document.lines();
  const toml::table* table = &document.root();
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const toml::node* inner = table->get(path[i]);
    if (inner == nullptr || !inner->is_table()) return {};
    table = inner->as_table();
    if (table->is_inline()) return MakeError("The value is inside braces.", kNotInPlace);
  }
  const toml::node* old = table->get(path.back());
  if (old == nullptr) return {};
  if (old->is_table() || (old->is_array() && old->as_array()->is_array_of_tables()))
    return MakeError("\"" + path.back() + "\" is a table", kNotATable);
  // Only a whole "key = value" line, with at most a comment after it, goes.
  const size_t first = old->source().begin.line, last = old->source().end.line;
  const size_t begin = lines.Offset(old->source().begin), end = lines.Offset(old->source().end);
  const std::string_view before = std::string_view(text_).substr(lines.Start(first), begin - lines.Start(first));
  const std::string_view after = Trim(std::string_view(text_).substr(end, lines.NextStart(last) - end));
  const std::string_view key = Trim(before);
  // Whole lines are erased, so the text before the value must be just its key and =, with nothing
  // but a comment after it. An array begun after k = and closed on the next line passes, and both
  // lines go.
  if (!key.ends_with('=') || key.starts_with('[') || key.find_first_of("{,") != std::string_view::npos ||
      !(after.empty() || after.starts_with('#')))
    return MakeError("The value shares its line.", kNotInPlace);
  text_.erase(lines.Start(first), lines.NextStart(last) - lines.Start(first));
  return {};
}

}  // namespace quor
