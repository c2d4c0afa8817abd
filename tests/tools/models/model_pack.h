// Packs a game folder with the tools/ packer: the renderer's files in archive 6 and a model's files in
// archive 7, written into the test's root folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"

namespace model_pack {

// Returns false (with a test failure recorded) when a file cannot be written or the packer fails.
bool PackWithModel(const std::vector<std::pair<std::string, archive_builder::Bytes>>& model_files);

}  // namespace model_pack
