#include <fstream>
#include <iterator>

#include "platform/win32/stand_in_state.h"
#include "platform/win32/win32.h"

namespace win32 {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The arguments this process got, as Linux keeps them.
std::vector<std::string> ProcessArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    arguments.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

}  // namespace

std::wstring QuoteCommandLineArgument(std::wstring_view argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only in front of a quote: double those, then escape it.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote must not be escaped by trailing backslashes.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring GetCommandLineW() {
  {
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    if (s.command_line) return *s.command_line;
  }
  const auto arguments = ProcessArguments();
  std::wstring line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring argument = WideFromUtf8Lossy(arguments[i]);
    if (i == 0) {
      // The program name is read up to the next quote, without escapes; a Windows name never
      // holds one, so one here is dropped rather than misread.
      line += L'"';
      for (wchar_t c : argument) {
        if (c != L'"') line += c;
      }
      line += L'"';
    } else {
      line += L' ';
      line += QuoteCommandLineArgument(argument);
    }
  }
  return line;
}

std::optional<std::vector<std::wstring>> CommandLineToArgvW(std::wstring_view line) {
  std::vector<std::wstring> arguments;
  std::size_t i = 0;
  if (line.empty()) {
    std::vector<wchar_t> buffer(32768);
    const Dword n = GetModuleFileNameW(buffer.data(), static_cast<Dword>(buffer.size()));
    if (n == 0 || n >= buffer.size()) return std::nullopt;
    arguments.emplace_back(buffer.data(), n);
    return arguments;
  }

  // The program name: quoted up to the next quote, or up to the first blank.
  std::wstring program;
  if (line[0] == L'"') {
    for (i = 1; i < line.size() && line[i] != L'"'; ++i) program += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && !IsBlank(line[i]); ++i) program += line[i];
  }
  arguments.push_back(std::move(program));

  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::wstring argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == L'\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == L'"') {
        argument.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          argument += L'"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
          argument += L'"';  // "" inside quotes is a literal quote
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, L'\\');
        if (i < line.size() && (quoted || !IsBlank(line[i]))) argument += line[i++];
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace win32
