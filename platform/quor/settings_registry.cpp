/*
 * Holds settings as text in layers and carries the configuration-file layer to and from a TOML
 * file. Loading flattens nested tables into dotted keys and records what the file held; saving
 * compares the layer with that record, edits only the differences into the file's text, and parses
 * the result again before writing it. The mutex guards the declarations, layers and file record.
 * It is not recursive, so code that holds it must not call the public methods that lock. Settings
 * have to be declared before loading if their file values are to be validated then.
 */
#include "platform/quor/settings_registry.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include <toml++/toml.h>

#include "platform/quor/log.h"
#include "platform/quor/toml_text_editor.h"

namespace quor {
namespace {

bool IsBoolText(std::string_view value) { return value == "true" || value == "false"; }

// The whole text must be consumed and fit a long long: "12" and "-3" pass, while "+3", " 3" and
// "12a" fail.
bool IsIntText(std::string_view value) {
  long long parsed = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, parsed);
  return !value.empty() && ec == std::errc() && ptr == end;
}

// Empty parts are kept, so "a..b" gives "a", "" and "b". For the last part the length computed
// from npos is too large, and substr cuts it to what remains.
std::vector<std::string> SplitKey(std::string_view key) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = key.find('.', start);
    parts.emplace_back(key.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Exact type matches keep a number from being read as a bool or the reverse. An array joins its
// elements with commas, [1, 2] giving "1,2"; one element without a text form, such as a date,
// leaves the whole array without one.
std::optional<std::string> NodeText(const toml::node& node) {
  if (auto v = node.value_exact<std::string>()) return *v;
  if (auto v = node.value_exact<bool>()) return *v ? "true" : "false";
  if (auto v = node.value_exact<int64_t>()) return std::to_string(*v);
  if (auto v = node.value_exact<double>()) {
    // The stream's default of six significant digits applies: 3.14159265 reads as "3.14159".
    std::ostringstream out;
    out << *v;
    return out.str();
  }
  if (const toml::array* array = node.as_array()) {
    std::string joined;
    for (const toml::node& element : *array) {
      auto text = NodeText(element);
      if (!text) return std::nullopt;
      if (!joined.empty()) joined += ",";
      joined += *text;
    }
    return joined;
  }
  return std::nullopt;
}

// The path is kept beside the dotted key because the key cannot be split back reliably: a quoted
// "a.b" is one name, a table a holding b is two.
struct FileValue {
  std::string text;
  int64_t line = 0;
  std::vector<std::string> path;  // the names of the tables and the key, as the file has them
};

// Every value the file holds that reads as a setting's text, by dotted key.
void Flatten(const toml::table& table, const std::vector<std::string>& path,
             std::map<std::string, FileValue, std::less<>>& out) {
  for (const auto& [name, node] : table) {
    // Each entry extends its own copy of the path, so siblings do not see each other's names.
    std::vector<std::string> inner_path = path;
    inner_path.emplace_back(name.str());
    std::string key;
    for (const std::string& part : inner_path) key += (key.empty() ? "" : ".") + part;
    if (const toml::table* inner = node.as_table()) {
      Flatten(*inner, inner_path, out);
    } else if (auto text = NodeText(node)) {
      // A key written twice over (a quoted "a.b" and a table a with b) counts once, the first.
      out.try_emplace(key, FileValue{*text, static_cast<int64_t>(node.source().begin.line), inner_path});
    }
  }
}

// Removes the value at a dotted key, and the tables it leaves empty.
void EraseNode(toml::table& table, const std::vector<std::string>& parts, size_t depth = 0) {
  // The parts must not be empty. For a.b.c the recursion erases c, then on the way back b if that
  // left it empty, then a likewise. A missing table on the way changes nothing below it.
  if (depth + 1 == parts.size()) {
    table.erase(parts[depth]);
    return;
  }
  toml::node* inner = table.get(parts[depth]);
  toml::table* inner_table = inner ? inner->as_table() : nullptr;
  if (!inner_table) return;
  EraseNode(*inner_table, parts, depth + 1);
  if (inner_table->empty()) table.erase(parts[depth]);
}

std::string WithFullStop(std::string text) {
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

// Lets different spellings of one file compare equal, such as "settings.toml" and
// "./settings.toml". The cleaning is purely textual, so symbolic links are not followed.
std::filesystem::path Normalised(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal();
}

}  // namespace

// The default goes into the built-in layer without validation. A value already loaded for this key
// is not checked again either; it stays in its layer as it was read.
void SettingsRegistry::Declare(std::string_view key, SettingKind kind, std::string_view default_value,
                               std::string_view description, IntRange range, Check check) {
  std::lock_guard lock(mutex_);
  if (declarations_.contains(key)) return;
  declarations_.emplace(std::string(key),
                        Declaration{std::string(key), kind, std::string(description), range, std::move(check)});
  layers_[kLayerBuiltIn][std::string(key)] = std::string(default_value);
}

bool SettingsRegistry::IsDeclared(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return declarations_.contains(key);
}

// Hands out a copy, which stays usable after the lock is released.
std::optional<SettingsRegistry::Declaration> SettingsRegistry::GetDeclaration(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = declarations_.find(key);
  if (it == declarations_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> SettingsRegistry::DeclaredKeys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [key, declaration] : declarations_) keys.push_back(key);
  return keys;
}

// The caller must hold the mutex, since this reads the declarations without locking. The kind is
// tested before the setting's own check, so that check sees only well-formed bools and numbers.
// The check runs under the lock and must not call back into the registry's locking methods.
Result<void> SettingsRegistry::Validate(std::string_view key, std::string_view value) const {
  auto it = declarations_.find(key);
  if (it == declarations_.end()) return MakeError("Unknown setting \"" + std::string(key) + "\".");
  switch (it->second.kind) {
    case SettingKind::kBool:
      if (!IsBoolText(value))
        return MakeError("Setting \"" + std::string(key) + "\" must be true or false, not \"" + std::string(value) + "\".");
      break;
    case SettingKind::kInt:
      if (!IsIntText(value))
        return MakeError("Setting \"" + std::string(key) + "\" must be a whole number, not \"" + std::string(value) + "\".");
      // The text has already passed as a number, so this parse cannot fail. Both ends count as
      // inside: a range of 1 to 4 takes 4 and refuses 5.
      if (const IntRange& range = it->second.range; [&] {
            long long number = 0;
            std::from_chars(value.data(), value.data() + value.size(), number);
            return number < range.min || number > range.max;
          }())
        return MakeError("Setting \"" + std::string(key) + "\" must be from " + std::to_string(it->second.range.min) +
                         " to " + std::to_string(it->second.range.max) + ", not " + std::string(value) + ".");
      break;
    default:
      break;
  }
  if (it->second.check) {
    if (auto checked = it->second.check(value); !checked)
      return MakeError("Setting \"" + std::string(key) + "\" " + checked.error().message);
  }
  return {};
}

// Validation comes first, so a refused value leaves both the file layer and the command-line layer
// untouched.
Result<void> SettingsRegistry::SetText(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  if (auto valid = Validate(key, value); !valid) return valid;
  layers_[kLayerConfigFile][std::string(key)] = std::string(value);
  if (auto it = layers_[kLayerCommandLine].find(key); it != layers_[kLayerCommandLine].end())
    layers_[kLayerCommandLine].erase(it);
  return {};
}

// Unlike the overload without a layer, this leaves higher layers alone, so a value set here can
// stay hidden behind one of them.
Result<void> SettingsRegistry::SetText(int layer, std::string_view key, std::string_view value) {
  if (layer < 0 || layer >= kLayerCount) return MakeError("No settings layer " + std::to_string(layer) + ".");
  std::lock_guard lock(mutex_);
  if (auto valid = Validate(key, value); !valid) return valid;
  layers_[layer][std::string(key)] = std::string(value);
  return {};
}

void SettingsRegistry::ClearLayerValue(int layer, std::string_view key) {
  if (layer < 0 || layer >= kLayerCount) return;
  std::lock_guard lock(mutex_);
  if (auto it = layers_[layer].find(key); it != layers_[layer].end()) layers_[layer].erase(it);
}

// Searches from the highest layer down: with "a" in layer 0 and "b" in layer 3 the result is "b".
// An empty string counts as a value and ends the search.
std::optional<std::string> SettingsRegistry::GetText(std::string_view key) const {
  std::lock_guard lock(mutex_);
  for (int layer = kLayerCount - 1; layer >= 0; --layer)
    if (auto it = layers_[layer].find(key); it != layers_[layer].end()) return it->second;
  return std::nullopt;
}

std::string SettingsRegistry::GetTextOr(std::string_view key, std::string_view fallback) const {
  auto text = GetText(key);
  return text ? *text : std::string(fallback);
}

// The fallback also serves when the text is neither "true" nor "false", which can happen for a
// setting of another kind or one not declared.
bool SettingsRegistry::GetBool(std::string_view key, bool fallback) const {
  auto text = GetText(key);
  if (!text || !IsBoolText(*text)) return fallback;
  return *text == "true";
}

long long SettingsRegistry::GetInt(std::string_view key, long long fallback) const {
  auto text = GetText(key);
  if (!text || !IsIntText(*text)) return fallback;
  long long value = 0;
  std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

std::optional<std::string> SettingsRegistry::GetLayerText(int layer, std::string_view key) const {
  if (layer < 0 || layer >= kLayerCount) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (auto it = layers_[layer].find(key); it != layers_[layer].end()) return it->second;
  return std::nullopt;
}

// Each outcome records the path and clears the record of file values; only a successful parse
// fills it again. Loading adds to the layer and overwrites keys it finds, but does not remove
// values the file lacks.
Result<void> SettingsRegistry::Load(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    std::lock_guard lock(mutex_);
    file_texts_.clear();
    file_ = Normalised(path);
    return {};
  }
  toml::table table;
  try {
    table = toml::parse_file(path.string());
  } catch (const toml::parse_error& error) {
    std::lock_guard lock(mutex_);
    file_texts_.clear();
    file_ = Normalised(path);
    return MakeError("Configuration file " + path.string() + ", line " +
                     std::to_string(error.source().begin.line) + ": " +
                     WithFullStop(std::string(error.description())));
  }
  // Parsing and flattening work on locals before the lock is taken, so other threads wait only for
  // the merge.
  std::map<std::string, FileValue, std::less<>> values;
  Flatten(table, {}, values);
  std::lock_guard lock(mutex_);
  file_texts_.clear();
  file_ = Normalised(path);
  for (const auto& [key, value] : values) {
    // A value the setting cannot take is not used, but stays in the file for the player to mend.
    if (declarations_.contains(key)) {
      if (auto valid = Validate(key, value.text); !valid) {
        log::Write("core", log::kWarning, "Configuration file {}, line {}: {} It is not used.", path.string(),
                   value.line, valid.error().message);
        // A refused value enters neither the layer nor the record, so by itself it does not look
        // like a change when saving.
        continue;
      }
    }
    // Keys nothing declares yet still count: a setting may be declared after the file is read.
    layers_[kLayerConfigFile][key] = value.text;
    file_texts_[key] = value.text;
  }
  return {};
}

Result<void> SettingsRegistry::KeepUnparsedFile(const std::filesystem::path& path) {
  // An older copy is never written over: the next free name serves.
  std::error_code ec;
  std::filesystem::path kept = path;
  kept += ".bak";
  // Tries ".bak", then ".bak1" up to ".bak99". If all are taken, the copy below fails because it
  // does not overwrite, and the save is given up.
  for (int n = 1; std::filesystem::exists(kept, ec) && n < 100; ++n) {
    kept = path;
    kept += ".bak" + std::to_string(n);
  }
  if (!std::filesystem::copy_file(path, kept, std::filesystem::copy_options::none, ec))
    return MakeError("Could not keep the configuration file " + path.string() + ", which did not parse, as " +
                     kept.string() + "; nothing was saved.");
  log::Write("core", log::kWarning, "The configuration file {} did not parse; it is kept as {}.", path.string(),
             kept.string());
  return {};
}

namespace {

// A value as the file writes it, and as it reads back.
struct WrittenValue {
  // The two forms differ for text: the TOML form is quoted and escaped, the other is what a parse
  // gives back and is used for comparing.
  std::string toml;
  std::string text;
};

// Numbers are normalised because TOML forbids leading zeros: "007" is written as 7. A value that
// does not fit its kind is written as a string.
WrittenValue ValueForFile(SettingKind kind, const std::string& value) {
  if (kind == SettingKind::kBool && IsBoolText(value)) return {value, value};
  if (kind == SettingKind::kInt && IsIntText(value)) {
    const std::string number = std::to_string(std::stoll(value));
    return {number, number};
  }
  return {TomlTextEditor::StringText(value), value};
}

struct Change {
  std::string key;
  std::vector<std::string> path;
  std::optional<WrittenValue> value;  // nothing: the key goes
  SettingKind kind = SettingKind::kText;
};

// The file written anew from its values, when the changes have no place in its text.
Result<std::string> RewrittenFile(const std::string& text, const std::vector<Change>& changes) {
  toml::table root;
  // The text must already have parsed or be empty, because a parse error is not caught here.
  if (!text.empty()) root = toml::parse(text);
  for (const Change& change : changes) {
    if (!change.value) {
      EraseNode(root, change.path);
      continue;
    }
    toml::table* table = &root;
    for (size_t i = 0; i + 1 < change.path.size(); ++i) {
      // The insert leaves an existing entry in place, so this one call either finds the table or
      // creates it. An entry that is a plain value gives a null table and ends the rewrite.
      auto [it, inserted] = table->insert(change.path[i], toml::table{});
      table = it->second.as_table();
      if (table == nullptr) return MakeError("\"" + change.path[i] + "\" is not a table");
    }
    const std::string& value = change.value->text;
    // Bools and numbers are stored with their own type, so the file shows true or 8 rather than
    // quoted strings.
    if (change.kind == SettingKind::kBool && IsBoolText(value)) {
      table->insert_or_assign(change.path.back(), value == "true");
    } else if (change.kind == SettingKind::kInt && IsIntText(value)) {
      table->insert_or_assign(change.path.back(), static_cast<int64_t>(std::stoll(value)));
    } else {
      table->insert_or_assign(change.path.back(), value);
    }
  }
  std::ostringstream out;
  if (!root.empty()) out << root << "\n";
  return out.str();
}

// Whether the edited text reads as the old one with the changes made, and nothing else.
bool ReadsAsChanged(const std::string& edited, std::map<std::string, FileValue, std::less<>> expected,
                    const std::vector<Change>& changes) {
  // The expected values are a copy, so the caller's map stays as it was. Indexing adds an entry
  // for a key that is new to the file.
  for (const Change& change : changes) {
    if (change.value) {
      expected[change.key].text = change.value->text;
    } else {
      expected.erase(change.key);
    }
  }
  std::map<std::string, FileValue, std::less<>> values;
  try {
    Flatten(toml::parse(edited), {}, values);
  } catch (const toml::parse_error&) {
    return false;
  }
  // With equal sizes, finding each key with the same text in the other map proves the two sets
  // match. Types and line numbers are not compared.
  if (values.size() != expected.size()) return false;
  for (const auto& [key, value] : values) {
    auto it = expected.find(key);
    if (it == expected.end() || it->second.text != value.text) return false;
  }
  return true;
}

}  // namespace

// Works in steps: read and parse the present file, collect the changes under the lock, edit and
// write without it, then record what was saved. The record is the snapshot taken at the start, so
// a value set while the file is being written still counts as changed at the next save.
Result<void> SettingsRegistry::Save(const std::filesystem::path& path) {
  if (path.empty()) return MakeError("No configuration file is set.");
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  std::string text;
  if (exists && !std::filesystem::is_regular_file(path, ec))
    return MakeError("Could not write " + path.string() + ": it is not a file.");
  if (exists) {
    std::ifstream in(path, std::ios::binary);
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in || in.bad()) return MakeError("Could not read " + path.string() + "; nothing was saved.");
  }
  std::map<std::string, FileValue, std::less<>> old_values;
  bool broken = false;
  try {
    if (!text.empty()) Flatten(toml::parse(text), {}, old_values);
  } catch (const toml::parse_error&) {
    broken = true;
  }
  // The copy has to succeed before the text is dropped, since the file is overwritten further
  // down.
  if (broken) {
    if (auto kept = KeepUnparsedFile(path); !kept) return kept;
    text.clear();
  }

  std::vector<Change> changes;
  std::map<std::string, std::string, std::less<>> layer;
  {
    std::lock_guard lock(mutex_);
    layer = layers_[kLayerConfigFile];
    // Against another file, or one written anew, every value is a change.
    static const std::map<std::string, std::string, std::less<>> kNone;
    // This refers to the member map itself when the path matches, so it may be used only while the
    // lock is held.
    const auto& before = !broken && file_ == Normalised(path) ? file_texts_ : kNone;
    for (const auto& [key, value] : layer) {
      // A value unchanged since the last load or save is passed over even if the file now holds
      // another, which keeps edits made to the file in the meantime.
      if (auto it = before.find(key); it != before.end() && it->second == value) continue;
      auto declared = declarations_.find(key);
      const SettingKind kind = declared == declarations_.end() ? SettingKind::kText : declared->second.kind;
      WrittenValue written = ValueForFile(kind, value);
      auto old = old_values.find(key);
      // A file that already reads this way keeps its spelling: 0x10 reads as "16", so setting "16"
      // makes no change.
      if (old != old_values.end() && old->second.text == written.text) continue;
      // A key the file already has is edited under the names found there; only a new key is split
      // at its dots.
      changes.push_back({key, old != old_values.end() ? old->second.path : SplitKey(key), std::move(written), kind});
    }
    // A key that was recorded but has left the layer was cleared, so it is removed from the file
    // if it is still there.
    for (const auto& [key, value] : before)
      if (!layer.contains(key) && old_values.contains(key))
        changes.push_back({key, old_values[key].path, std::nullopt, SettingKind::kText});
  }

  // A file that did not parse is replaced even when the layer holds nothing to write.
  if (!changes.empty() || broken) {
    TomlTextEditor editor(text);
    bool in_place = true;
    for (const Change& change : changes) {
      // Edits gather in the editor's text, so an error return from this loop leaves the file on
      // disk untouched.
      auto edited = change.value ? editor.Set(change.path, change.value->toml) : editor.Remove(change.path);
      if (edited) continue;
      // The file holds a value where the setting's table would go, or a table where its value
      // would: saving without the setting would report it saved and lose it.
      if (edited.error().code == TomlTextEditor::kNotATable)
        return MakeError("Setting \"" + change.key + "\" cannot be saved: " + edited.error().message + " in " +
                         path.string() + "; nothing was saved.");
      in_place = false;
      break;
    }
    std::string written = editor.text();
    // The edited text is used only if it parses to the old values plus the changes; otherwise the
    // file is rebuilt from values.
    if (!in_place || !ReadsAsChanged(written, old_values, changes)) {
      // Starts again from the original text, not from the partly edited one.
      auto rewritten = RewrittenFile(text, changes);
      if (!rewritten)
        return MakeError("Settings cannot be saved: " + rewritten.error().message + " in " + path.string() +
                         "; nothing was saved.");
      log::Write("core", log::kWarning, "Configuration file {}: the changes have no place in its text as written; "
                 "it is written anew, without its comments.", path.string());
      written = std::move(*rewritten);
    }
    // The error code is not looked at here: a folder that could not be made shows when the file
    // fails to open.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return MakeError("Could not write " + path.string() + ".");
    out << written;
    // Closing flushes the buffer, so the test that follows also catches a write that failed late,
    // before the record is updated.
    out.close();
    if (!out) return MakeError("Could not write " + path.string() + ".");
  }

  // Also reached when nothing needed writing. From here on, saves to this path compare against the
  // values just saved.
  std::lock_guard lock(mutex_);
  file_ = Normalised(path);
  file_texts_ = std::move(layer);
  return {};
}

// Options are applied in order and the first error stops the run, leaving those before it set.
// Each is validated like any other value.
Result<void> SettingsRegistry::ApplyCommandLine(const CLIArgList& args) {
  for (const CLIArgList::Option& option : args.options()) {
    const auto declaration = GetDeclaration(option.name);
    if (!declaration) return MakeError("Unknown command-line option --" + option.name + ".");
    // Only a yes-or-no setting reads a bare option as "true".
    if (!option.has_value && declaration->kind != SettingKind::kBool)
      return MakeError("Command-line option --" + option.name + " needs a value.");
    if (auto set = SetText(kLayerCommandLine, option.name, option.value); !set)
      return MakeError("Command-line option --" + option.name + ": " + set.error().message);
  }
  return {};
}

// The local static is built on first use, and the language makes that initialisation thread-safe.
SettingsRegistry& GetSettingsRegistry() {
  static SettingsRegistry registry;
  return registry;
}

// The defaults other than the game folder are relative, so they resolve against the working
// folder. The game folder starts empty, meaning no path is set.
void DeclarePathSettings(SettingsRegistry& registry) {
  registry.Declare("game_data_root", SettingKind::kPath, "", "Folder of the game's files");
  registry.Declare("app.config_file", SettingKind::kPath, "settings.toml", "Configuration file");
  registry.Declare("user_data_root", SettingKind::kPath, "profile", "Folder of the player's data");
  registry.Declare("cache_root", SettingKind::kPath, "cache", "Folder of cached data");
}

std::filesystem::path ResolveSettingPath(std::string_view key) {
  std::filesystem::path path = GetSettingsRegistry().GetTextOr(key, "");
  // An empty value is returned before being made absolute, so callers can still tell that no path
  // is set.
  if (path.empty()) return path;
  std::error_code ec;
  // With /opt/game as the working folder, "cache" becomes /opt/game/cache. If the working folder
  // cannot be determined, the path is returned as it was given.
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal();
}

// The paths are read one after another, each under its own lock, not as a single snapshot.
PathSettings GetPathSettings() {
  return PathSettings{ResolveSettingPath("game_data_root"), ResolveSettingPath("app.config_file"),
                      ResolveSettingPath("user_data_root"), ResolveSettingPath("cache_root")};
}

}  // namespace quor
