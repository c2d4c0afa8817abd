// Packs a folder of files into a game folder's index, names file and archives.
//
//   pack_archives [--lzma-archive=N]... [--lzma-files] SOURCE GAME_DIR
//
// Each subfolder of SOURCE named by a number 0 to 127 is that archive; its files, taken in name
// order, become its blobs, named by their path inside the subfolder.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tools/tool_usage.h"

namespace fs = std::filesystem;

namespace {

// Accepts one to three digits with a value up to 127. The length limit keeps std::stoi within
// range, and the digit test rules out signs and spaces. For "128" the number is already stored
// when false is returned, so callers must use it only on true.
bool ParseArchiveNumber(const std::string& text, int* number) {
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  *number = std::stoi(text);
  return *number <= 127;
}

constexpr const char* kUsage =
    "usage: pack_archives [--lzma-archive=N]... [--lzma-files] SOURCE GAME_DIR\n"
    "\n"
    "Packs the files of SOURCE into GAME_DIR's index (\"info.bar\"), names file (\"names.bar\") and numbered\n"
    "archives. Each subfolder of SOURCE named by a number 0 to 127 is that archive; its files, taken in name\n"
    "order, become its blobs, named by their path inside the subfolder.\n"
    "\n"
    "  --lzma-archive=N  keep archive N LZMA-compressed as a whole (may be given again)\n"
    "  --lzma-files      keep each file LZMA-compressed\n"
    "  -h, --help        show this and exit\n";

int Usage(const std::string& what = {}) { return tools::RefuseCommandLine("pack_archives", what, kUsage); }

}  // namespace

int main(int argc, char** argv) {
  // Comes before the option loop, which would refuse -h as an unknown option.
  if (tools::AsksForHelp(argc, argv)) return tools::ShowUsage(kUsage);
  std::set<int> lzma_archives;
  bool lzma_files = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int number = 0;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // 15 is the prefix's length.
    if (arg.rfind("--lzma-archive=", 0) == 0) {
      if (!ParseArchiveNumber(arg.substr(15), &number)) {
        std::fprintf(stderr, "pack_archives: bad archive number in \"%s\"\n", arg.c_str());
        return 2;
      }
      lzma_archives.insert(number);
    } else if (arg == "--lzma-files") {
      lzma_files = true;
    } else if (arg.rfind("-", 0) == 0) {
      return Usage("unknown option " + arg);
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return Usage();
  const fs::path source = paths[0];
  std::error_code error;
  if (!fs::is_directory(source, error)) {
    std::fprintf(stderr, "pack_archives: \"%s\" is not a folder\n", source.c_str());
    return 1;
  }

  // Archive number -> its files, in name order.
  std::vector<std::vector<fs::path>> archives;
  for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
    int number = 0;
    // Loose files and folders with other names are passed over without an error.
    if (!entry.is_directory() || !ParseArchiveNumber(entry.path().filename().string(), &number)) continue;
    // The index is the archive number, so gaps become empty archives: folders 0 and 3 alone give
    // four entries, with 1 and 2 empty.
    if (archives.size() <= static_cast<size_t>(number)) archives.resize(static_cast<size_t>(number) + 1);
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(entry.path(), error)) {
      if (file.is_regular_file()) archives[static_cast<size_t>(number)].push_back(file.path());
    }
    // Directory iteration has no set order. Sorting keeps the blob order the same from one file
    // system to another.
    std::sort(archives[static_cast<size_t>(number)].begin(), archives[static_cast<size_t>(number)].end());
  }
  // An archive named only by the option gets an entry too, so that SetStorageKind below stays
  // within the builder's count. With --lzma-archive=2 and no numbered folders there are three
  // empty archives, and the check for none does not trigger.
  for (int a : lzma_archives) {
    if (archives.size() <= static_cast<size_t>(a)) archives.resize(static_cast<size_t>(a) + 1);
  }
  if (archives.empty()) {
    std::fprintf(stderr, "pack_archives: no archive folders (0 to 127) in \"%s\"\n", source.c_str());
    return 1;
  }

  archive_builder::ArchiveBuilder builder(static_cast<int>(archives.size()));
  for (int a : lzma_archives) builder.SetStorageKind(a, archive_builder::kLzmaArchive);
  for (size_t a = 0; a < archives.size(); ++a) {
    const fs::path folder = source / std::to_string(a);
    for (const fs::path& file : archives[a]) {
      // The name is relative to the archive's folder, with forward slashes: SOURCE/3/gfx/a.bin
      // becomes "gfx/a.bin" in archive 3.
      const std::string name = fs::relative(file, folder).generic_string();
      // The limit counts bytes, not characters, and a name of exactly 127 passes. A longer one
      // ends the run before Write is reached.
      if (name.size() > 127) {
        std::fprintf(stderr, "pack_archives: name \"%s\" is longer than 127 bytes\n", name.c_str());
        return 1;
      }
      // Compression per file is chosen independently of the archive's storage kind, so both
      // options can apply to the same file.
      builder.Add(name, archive_builder::ReadFile(file.string()),
                  lzma_files ? archive_builder::kLzma : archive_builder::kStored, static_cast<int>(a));
    }
  }
  if (!builder.Write(paths[1])) {
    std::fprintf(stderr, "pack_archives: cannot write the game folder \"%s\"\n", paths[1].c_str());
    return 1;
  }
  std::printf("packed %d files into %zu archives in %s\n", builder.file_count(), archives.size(), paths[1].c_str());
  return 0;
}
