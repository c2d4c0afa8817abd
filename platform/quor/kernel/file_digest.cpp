#include "platform/quor/kernel/file_digest.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace quor::kernel {
namespace {

constexpr const char* kDigestSuffix = ".digest";

// "<FNV-1a 64 in hex> <size>" of the file's bytes; nothing when it cannot be read.
std::optional<std::string> DigestOf(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) return std::nullopt;
  uint64_t hash = 0xCBF29CE484222325ull;
  uint64_t size = 0;
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    const std::streamsize got = in.gcount();
    for (std::streamsize i = 0; i < got; ++i) {
      hash ^= static_cast<unsigned char>(block[i]);
      hash *= 0x100000001B3ull;
    }
    size += static_cast<uint64_t>(got);
  }
  if (in.bad()) return std::nullopt;
  char text[48];
  std::snprintf(text, sizeof text, "%016" PRIx64 " %" PRIu64, hash, size);
  return std::string(text);
}

// The lines of the file's digest file; nothing when it has none.
std::optional<std::vector<std::string>> KeptDigests(const std::string& host_path) {
  std::ifstream in(DigestFilePath(host_path));
  if (!in) return std::nullopt;
  std::vector<std::string> digests;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) digests.push_back(line);
  return digests;
}

// Replaces the digest file in one rename, its bytes on the disk first; false when it could not.
bool Keep(const std::string& host_path, const std::vector<std::string>& digests) {
  const std::string path = DigestFilePath(host_path);
  const std::string temporary = path + ".new";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = true;
  for (const std::string& digest : digests) ok = std::fprintf(file, "%s\n", digest.c_str()) > 0 && ok;
  ok = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(temporary, path, ec);
  if (!ok || ec) {
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace

std::string DigestFilePath(const std::string& host_path) {
  const fs::path path(host_path);
  // Appended piece by piece: g++ 12 warns falsely on a literal put before a string.
  std::string name(1, '.');
  name += path.filename().string();
  name += kDigestSuffix;
  return (path.parent_path() / name).string();
}

bool MatchesDigest(const std::string& host_path) {
  const std::optional<std::vector<std::string>> kept = KeptDigests(host_path);
  if (!kept) return true;
  const std::optional<std::string> now = DigestOf(host_path);
  return now && std::find(kept->begin(), kept->end(), *now) != kept->end();
}

void RecordDigest(const std::string& host_path) {
  const std::optional<std::string> digest = DigestOf(host_path);
  if (!digest || !Keep(host_path, {*digest})) ForgetDigest(host_path);
}

void ForgetDigest(const std::string& host_path) {
  std::error_code ec;
  fs::remove(DigestFilePath(host_path), ec);
}

DigestMove PrepareDigestMove(const std::string& from, const std::string& to) {
  DigestMove move{KeptDigests(from), KeptDigests(to)};
  if (!move.moved) {
    ForgetDigest(to);
    return move;
  }
  std::vector<std::string> both = *move.moved;
  if (move.old) {
    both.insert(both.end(), move.old->begin(), move.old->end());
  } else if (const std::optional<std::string> present = DigestOf(to)) {
    both.push_back(*present);  // a file written before digests were kept reads as it stands until replaced
  }
  if (!Keep(to, both)) ForgetDigest(to);
  return move;
}

void FinishDigestMove(const DigestMove& move, const std::string& from, const std::string& to, bool renamed) {
  if (!move.moved) return;
  if (!renamed) {
    if (!move.old || !Keep(to, *move.old)) ForgetDigest(to);
    return;
  }
  if (!Keep(to, *move.moved)) ForgetDigest(to);
  ForgetDigest(from);
}

}  // namespace quor::kernel
