/*
 * Points the game's data root at a test folder, which is either given, written once per process as
 * a minimal set of archives, or filled by an external builder program run through the shell.
 */
#include "tests/support/game_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "game/framework/game_globals.h"
#include "game/framework/guest_data.h"
#include "platform/quor/kernel/kernel_control.h"
#include "tests/support/archive_builder.h"
#include "tests/support/renderer_files.h"

namespace test_support {

void UseGameFolder(const std::string& folder) {
  quor::kernel::SetGameDataRoot(folder);
  if (GetSearchRootList().roots.empty()) AddFileSearchRoot(GetSearchRootList(), guest_data::kFileSearchRoot);
}

std::string UseMinimalGameFolder() {
  static const std::string folder =
      (std::filesystem::temp_directory_path() / ("orvandel-game-" + std::to_string(getpid()))).string();
  // Written on the first call; later calls just select the folder again. `folder` is constructed
  // before the exit handler is registered, so it still exists when the handler runs.
  static const bool written = [] {
    archive_builder::ArchiveBuilder builder(9);
    builder.Add("texts.txt", archive_builder::TextFileBytes(std::vector<std::string>{"text"}));
    renderer_files::AddRendererFiles(builder, {renderer_files::ConfigEntry{}}, 6);
    builder.Write(folder);
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(folder, error);
    });
    return true;
  }();
  (void)written;
  UseGameFolder(folder);
  return folder;
}

bool MakeSampleGame(const std::string& program, const std::string& folder) {
  // (Built by appending: g++ 12 sees a false overflow in a chain of string additions.)
  std::string command = program;
  // The quotes let `folder` contain spaces; it must contain no single quote itself.
  command.append(" '").append(folder).append("' >/dev/null 2>&1");
  return std::system(command.c_str()) == 0;
}

}  // namespace test_support
