#pragma once
// What the storage device keeps to tell a content file changed outside the title: beside each file a title
// writes in a mounted package, a digest file (".<name>.digest" in the same folder) naming the byte images
// it accepts, one line each ("<FNV-1a 64 of the bytes, in hex> <size>"). Normally it names one; while a
// rename puts a new file in place of an old one it names both, so that a power cut between the rename
// and the digest's own update leaves whichever file is there readable. A file whose bytes it does not
// name reads as corrupt; a file without one (written before digests were kept) reads as it stands.

#include <optional>
#include <string>
#include <vector>

namespace quor::kernel {

std::string DigestFilePath(const std::string& host_path);
// False when the file has a digest file that does not name its bytes as they are (or they cannot be read).
bool MatchesDigest(const std::string& host_path);
// After the title wrote the file: its digest file names its bytes as they are now. When that cannot be
// written, the file is left without one rather than with a stale one.
void RecordDigest(const std::string& host_path);
void ForgetDigest(const std::string& host_path);

// A rename of a package file over another, in two steps around the rename itself.
struct DigestMove {
  std::optional<std::vector<std::string>> moved;  // what `from`'s digest file named; none: it had none
  std::optional<std::vector<std::string>> old;    // what `to`'s named before
};
// Before: `to`'s digest file names both files' bytes (or, when `from` has none, `to` is left without one).
DigestMove PrepareDigestMove(const std::string& from, const std::string& to);
// After: `to`'s names `from`'s bytes alone and `from`'s goes; after a rename that failed, `to`'s is put back.
void FinishDigestMove(const DigestMove& move, const std::string& from, const std::string& to, bool renamed);

}  // namespace quor::kernel
