/*
 * Writes the renderer's files and the caller's files loose into numbered folders under `source` in
 * the test's root, then runs the packer program over them to make the archives in that root.
 */
#include "tests/tools/models/model_pack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/game/data/game_folder.h"
#include "tests/support/renderer_files.h"

namespace model_pack {

bool PackWithModel(const std::vector<std::pair<std::string, archive_builder::Bytes>>& model_files) {
  namespace fs = std::filesystem;
  const fs::path source = fs::path(data_test::Root()) / "source";
  fs::create_directories(source / "6");
  fs::create_directories(source / "7");
  // Once a write fails, `written` stays false and the `&&` skips the later writes. The packer
  // still runs, but the function returns false.
  bool written = archive_builder::WriteFile((source / "6" / "renderer.cfg").string(),
                                            renderer_files::ConfigBytes({renderer_files::ConfigEntry{}}));
  for (const auto& [name, text] : renderer_files::EffectFiles())
    written = written && archive_builder::WriteFile((source / "6" / name).string(),
                                                    archive_builder::Bytes(text.begin(), text.end()));
  for (const auto& [name, bytes] : renderer_files::ScreenFiles())
    written = written && archive_builder::WriteFile((source / "6" / name).string(), bytes);
  for (const auto& [name, bytes] : model_files)
    written = written && archive_builder::WriteFile((source / "7" / name).string(), bytes);
  EXPECT_TRUE(written) << "the source folder could not be written";
  // Appended piece by piece: g++ 12 warns wrongly about this concatenation written with "+".
  std::string command = PACK_ARCHIVES_PROGRAM;
  command.append(" --lzma-files ").append(source.string()).append(" ").append(data_test::Root());
  command.append(" >/dev/null 2>&1");
  // The packer's own output is discarded, so a non-zero status is the only sign of its failure and
  // the command line serves as the message.
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  return written && status == 0;
}

}  // namespace model_pack
