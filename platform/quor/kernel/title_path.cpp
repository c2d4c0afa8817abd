#include "platform/quor/kernel/title_path.h"

namespace quor::kernel {

bool AppendTitleComponents(std::string_view rest, std::string* relative) {
  // Each component is checked: file names come from the game's files and saves, which are outside input.
  while (!rest.empty()) {
    const size_t end = rest.find_first_of("\\/");
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") return false;
    if (!relative->empty()) *relative += '/';
    *relative += part;
  }
  return true;
}

}  // namespace quor::kernel
