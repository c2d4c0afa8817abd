#include "platform/quor/settings_registry.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <toml++/toml.h>

namespace quor {
namespace {

bool IsBoolText(std::string_view value) { return value == "true" || value == "false"; }

bool IsIntText(std::string_view value) {
  long long parsed = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, parsed);
  return !value.empty() && ec == std::errc() && ptr == end;
}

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

std::optional<std::string> NodeText(const toml::node& node) {
  if (auto v = node.value_exact<std::string>()) return *v;
  if (auto v = node.value_exact<bool>()) return *v ? "true" : "false";
  if (auto v = node.value_exact<int64_t>()) return std::to_string(*v);
  if (auto v = node.value_exact<double>()) {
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

void Flatten(const toml::table& table, const std::string& prefix, std::map<std::string, std::string, std::less<>>& out) {
  for (const auto& [name, node] : table) {
    std::string key = prefix.empty() ? std::string(name.str()) : prefix + "." + std::string(name.str());
    if (const toml::table* inner = node.as_table()) {
      Flatten(*inner, key, out);
    } else if (auto text = NodeText(node)) {
      out[key] = *text;
    }
  }
}

}  // namespace

void SettingsRegistry::Declare(std::string_view key, SettingKind kind, std::string_view default_value,
                               std::string_view description) {
  std::lock_guard lock(mutex_);
  if (declarations_.contains(key)) return;
  declarations_.emplace(std::string(key), Declaration{std::string(key), kind, std::string(description)});
  layers_[kLayerBuiltIn][std::string(key)] = std::string(default_value);
}

bool SettingsRegistry::IsDeclared(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return declarations_.contains(key);
}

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
      break;
    default:
      break;
  }
  return {};
}

Result<void> SettingsRegistry::SetText(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  if (auto valid = Validate(key, value); !valid) return valid;
  layers_[kLayerConfigFile][std::string(key)] = std::string(value);
  if (auto it = layers_[kLayerCommandLine].find(key); it != layers_[kLayerCommandLine].end())
    layers_[kLayerCommandLine].erase(it);
  return {};
}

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

Result<void> SettingsRegistry::Load(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  toml::table table;
  try {
    table = toml::parse_file(path.string());
  } catch (const toml::parse_error& error) {
    return MakeError("Configuration file " + path.string() + ", line " +
                     std::to_string(error.source().begin.line) + ": " + std::string(error.description()));
  }
  std::map<std::string, std::string, std::less<>> values;
  Flatten(table, "", values);
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : values) {
    // A value that the setting cannot take is dropped; the rest of the file still counts.
    if (declarations_.contains(key) && !Validate(key, value)) continue;
    layers_[kLayerConfigFile][key] = value;
  }
  return {};
}

Result<void> SettingsRegistry::Save(const std::filesystem::path& path) const {
  if (path.empty()) return MakeError("No configuration file is set.");
  toml::table root;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : layers_[kLayerConfigFile]) {
      std::vector<std::string> parts = SplitKey(key);
      toml::table* table = &root;
      bool clash = false;
      for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto [it, inserted] = table->insert(parts[i], toml::table{});
        table = it->second.as_table();
        if (!table) {
          clash = true;
          break;
        }
      }
      if (clash) continue;
      auto declared = declarations_.find(key);
      const SettingKind kind = declared == declarations_.end() ? SettingKind::kText : declared->second.kind;
      if (kind == SettingKind::kBool && IsBoolText(value)) {
        table->insert_or_assign(parts.back(), value == "true");
      } else if (kind == SettingKind::kInt && IsIntText(value)) {
        table->insert_or_assign(parts.back(), static_cast<int64_t>(std::stoll(value)));
      } else {
        table->insert_or_assign(parts.back(), value);
      }
    }
  }
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return MakeError("Could not write " + path.string() + ".");
  out << root << "\n";
  out.close();
  if (!out) return MakeError("Could not write " + path.string() + ".");
  return {};
}

Result<void> SettingsRegistry::ApplyCommandLine(const CLIArgList& args) {
  for (const CLIArgList::Option& option : args.options()) {
    if (!IsDeclared(option.name)) return MakeError("Unknown command-line option --" + option.name + ".");
    if (auto set = SetText(kLayerCommandLine, option.name, option.value); !set)
      return MakeError("Command-line option --" + option.name + ": " + set.error().message);
  }
  return {};
}

SettingsRegistry& GetSettingsRegistry() {
  static SettingsRegistry registry;
  return registry;
}

void DeclarePathSettings(SettingsRegistry& registry) {
  registry.Declare("game_data_root", SettingKind::kPath, "", "Folder of the game's files");
  registry.Declare("app.config_file", SettingKind::kPath, "settings.toml", "Configuration file");
  registry.Declare("user_data_root", SettingKind::kPath, "profile", "Folder of the player's data");
  registry.Declare("cache_root", SettingKind::kPath, "cache", "Folder of cached data");
}

std::filesystem::path ResolveSettingPath(std::string_view key) {
  std::filesystem::path path = GetSettingsRegistry().GetTextOr(key, "");
  if (path.empty()) return path;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal();
}

PathSettings GetPathSettings() {
  return PathSettings{ResolveSettingPath("game_data_root"), ResolveSettingPath("app.config_file"),
                      ResolveSettingPath("user_data_root"), ResolveSettingPath("cache_root")};
}

}  // namespace quor
