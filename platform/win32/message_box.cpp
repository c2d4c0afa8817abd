#include <cstdio>

#include "platform/win32/stand_in_state.h"
#include "platform/win32/win32.h"

namespace win32 {
namespace {

const char* IconKind(unsigned type) {
  switch (type & 0xF0) {
    case kMbIconError: return "error";
    case kMbIconQuestion: return "question";
    case kMbIconWarning: return "warning";
    case kMbIconInformation: return "information";
    default: return "none";
  }
}

}  // namespace

int MessageBoxW(Window owner, std::wstring_view text, std::wstring_view caption, unsigned type) {
  {
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    s.message_boxes.push_back({owner, std::wstring(text), std::wstring(caption), type});
  }
  const std::string line = Utf8FromWide(caption).value_or("?") + " [" + IconKind(type) +
                           "]: " + Utf8FromWide(text).value_or("?") + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return kIdOk;
}

}  // namespace win32
