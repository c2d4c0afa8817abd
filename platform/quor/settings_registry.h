#pragma once
// The layered settings registry. Settings are keyed by lower-case dotted names and held as
// text; each layer may hold a value, and the highest layer that does gives the setting's value.

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/quor/cli_arg_list.h"
#include "platform/quor/error.h"

namespace quor {

enum class SettingKind { kText, kBool, kInt, kPath };

// The values a whole-number setting takes, both ends included.
struct SettingRange {
  long long min = std::numeric_limits<long long>::min();
  long long max = std::numeric_limits<long long>::max();
};

class SettingsRegistry {
 public:
  enum Layer : int {
    kLayerBuiltIn = 0,      // the declared defaults
    kLayerApplication = 1,  // defaults an application sets in OnConfigure
    kLayerConfigFile = 2,   // the configuration file, and what the player changes
    kLayerCommandLine = 3,  // options given on the command line
    kLayerCount = 4,
  };

  using IntRange = SettingRange;
  // A further test of a value beyond its kind: the error's message completes "Setting "<key>" ...".
  using Check = std::function<Result<void>(std::string_view value)>;

  struct Declaration {
    std::string key;
    SettingKind kind = SettingKind::kText;
    std::string description;
    IntRange range;
    Check check;
  };

  // Makes a setting known, with its built-in default (layer 0). Declaring twice keeps the first.
  void Declare(std::string_view key, SettingKind kind, std::string_view default_value,
               std::string_view description = {}, IntRange range = {}, Check check = {});
  bool IsDeclared(std::string_view key) const;
  std::optional<Declaration> GetDeclaration(std::string_view key) const;
  std::vector<std::string> DeclaredKeys() const;

  // Sets the player's value (the configuration-file layer). A command-line value of the same
  // key is dropped, so the change takes effect at once.
  Result<void> SetText(std::string_view key, std::string_view value);
  Result<void> SetText(int layer, std::string_view key, std::string_view value);
  void ClearLayerValue(int layer, std::string_view key);

  std::optional<std::string> GetText(std::string_view key) const;
  std::string GetTextOr(std::string_view key, std::string_view fallback) const;
  bool GetBool(std::string_view key, bool fallback = false) const;
  long long GetInt(std::string_view key, long long fallback = 0) const;
  std::optional<std::string> GetLayerText(int layer, std::string_view key) const;

  // Reads a TOML configuration file into the configuration-file layer. A missing file is not an
  // error. A file that does not parse gives an error naming the path and line; the layer stays
  // as it was. A value a setting cannot take is logged with its key and line and not used.
  Result<void> Load(const std::filesystem::path& path);
  // Writes what changed in the configuration-file layer since the file was loaded or saved into
  // the file, in place: every other line (comments, unknown keys, refused values, the spelling of
  // the values) stays as it was, and a new key goes into its table. Nothing changed, nothing is
  // written. A save over a file that does not parse first keeps that file beside itself
  // ("<name>.bak"), then writes the layer anew; when it cannot keep it, nothing is written.
  Result<void> Save(const std::filesystem::path& path);
  // Puts every option into the command-line layer; an option no setting declares is an error.
  Result<void> ApplyCommandLine(const CLIArgList& args);

 private:
  Result<void> Validate(std::string_view key, std::string_view value) const;

  Result<void> KeepUnparsedFile(const std::filesystem::path& path);

  mutable std::mutex mutex_;
  std::map<std::string, Declaration, std::less<>> declarations_;
  std::map<std::string, std::string, std::less<>> layers_[kLayerCount];
  // The configuration-file layer as `file_` holds it since the last load or save: what a save
  // compares the layer with to find what changed.
  std::map<std::string, std::string, std::less<>> file_texts_;
  std::filesystem::path file_;
};

// The process-wide registry.
SettingsRegistry& GetSettingsRegistry();

// The paths the runtime works with, read from the process-wide registry.
struct PathSettings {
  std::filesystem::path game_data_root;  // "game_data_root"
  std::filesystem::path config_file;     // "app.config_file"
  std::filesystem::path user_data_root;  // "user_data_root"
  std::filesystem::path cache_root;      // "cache_root"
};
PathSettings GetPathSettings();
// A path setting as an absolute path (relative values are taken from the working folder).
std::filesystem::path ResolveSettingPath(std::string_view key);

// Declares the runtime's own settings (the four paths).
void DeclarePathSettings(SettingsRegistry& registry);

}  // namespace quor
