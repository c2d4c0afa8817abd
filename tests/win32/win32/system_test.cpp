/*
 * Checks the calls that answer from the state around the program: current directory, executable
 * path, environment, key state and COM initialisation. Much of that state outlives a single test,
 * so the tests put it back through control::Reset, ScopedEnv or an explicit restore. The two path
 * calls report a short buffer differently, one with the size needed and the other with a cut
 * result.
 */
#include <gtest/gtest.h>

#include "platform/win32/win32.h"
#include "platform/win32/win32_control.h"
#include "tests/launcher/support/test_host.h"

namespace win32 {
namespace {

namespace fs = std::filesystem;
using orvandel_test::ScopedEnv;

// On success the count leaves out the terminating NUL. A count of 512 or more is a size request
// and the buffer holds no result, so it is treated like 0 and gives a text that equals no expected
// path.
std::wstring FullPath(const std::wstring& name) {
  wchar_t buffer[512];
  const Dword n = GetFullPathNameW(name.c_str(), 512, buffer);
  return n == 0 || n >= 512 ? L"<failed>" : std::wstring(buffer, n);
}

TEST(FullPathTest, ResolvesAgainstTheCurrentDirectoryByName) {
  orvandel_test::TempFolder temp;
  const fs::path old = fs::current_path();
  fs::current_path(temp.path());
  // Read back after the change, since the current directory may be spelled differently from
  // temp.path() when a symbolic link is involved.
  const std::wstring cwd = WideFromUtf8(fs::current_path().native()).value();
  struct Case {
    std::wstring name, full;
  };
  // Resolution works on the text alone, as none of these folders are made. In "./a/../b//c" the
  // dot goes, "a/.." cancels out and the double slash becomes one, leaving "/b/c" under the
  // current directory. A trailing slash stays, and ".." at the root remains at the root.
  const Case cases[] = {
      {L"game", cwd + L"/game"},
      {L"./a/../b//c", cwd + L"/b/c"},
      {L"game/", cwd + L"/game/"},
      {L"/x/./y/../z", L"/x/z"},
      {L"/../..", L"/"},
      {L"/", L"/"},
  };
  for (const auto& c : cases) EXPECT_EQ(FullPath(c.name), c.full) << c.name;
  fs::current_path(old);

  SetLastError(kErrorSuccess);
  wchar_t buffer[4];
  EXPECT_EQ(GetFullPathNameW(L"", 4, buffer), 0u);
  EXPECT_EQ(GetLastError(), kErrorInvalidName);
}

TEST(FullPathTest, ShortBufferGetsTheSizeNeeded) {
  const std::wstring name = L"/orvandel/a/rather/long/folder/name";
  std::vector<wchar_t> buffer(8, L'#');
  const Dword needed = GetFullPathNameW(name.c_str(), 8, buffer.data());
  // The name has 35 characters, so the short call asks for 36, counting the NUL, while the call
  // that fits returns 35.
  EXPECT_EQ(needed, name.size() + 1);
  EXPECT_EQ(buffer[0], L'#');  // nothing written
  buffer.resize(needed);
  EXPECT_EQ(GetFullPathNameW(name.c_str(), needed, buffer.data()), name.size());
  EXPECT_EQ(std::wstring(buffer.data()), name);
}

TEST(ModuleFileNameTest, ReportsOwnPathAndShortBuffers) {
  control::Reset();
  wchar_t buffer[4096];
  const Dword n = GetModuleFileNameW(buffer, 4096);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(fs::path(std::wstring(buffer, n)), fs::read_symlink("/proc/self/exe"));

  wchar_t small[4];
  // Here a short buffer is filled: three characters and a NUL, with the buffer size 4 returned.
  EXPECT_EQ(GetModuleFileNameW(small, 4), 4u);
  EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
  EXPECT_EQ(small[3], L'\0');

  control::SetModuleFileName(L"");
  EXPECT_EQ(GetModuleFileNameW(buffer, 4096), 0u);
  control::Reset();
}

TEST(LocalAppDataTest, PrefersLocalAppDataThenXdgThenHome) {
  struct Case {
    const char* local;
    const char* xdg;
    const char* home;
    std::optional<std::wstring> folder;
  };
  // An empty LOCALAPPDATA counts as unset, and a relative XDG_DATA_HOME is passed over for HOME.
  const Case cases[] = {
      {"/l", "/x", "/h", L"/l"},
      {nullptr, "/x", "/h", L"/x"},
      {"", "/x", "/h", L"/x"},
      {nullptr, "relative", "/h", L"/h/.local/share"},
      {nullptr, nullptr, "/h", L"/h/.local/share"},
      {nullptr, nullptr, nullptr, std::nullopt},
  };
  auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
  for (const auto& c : cases) {
    ScopedEnv local("LOCALAPPDATA", value(c.local));
    ScopedEnv xdg("XDG_DATA_HOME", value(c.xdg));
    ScopedEnv home("HOME", value(c.home));
    EXPECT_EQ(GetLocalAppDataFolder(), c.folder) << (c.local ? c.local : "-") << (c.xdg ? c.xdg : "-");
  }
  control::SetLocalAppDataFolderFails(true);
  EXPECT_EQ(GetLocalAppDataFolder(), std::nullopt);
  control::Reset();
}

TEST(KeyStateTest, ShiftOnlyWhenATestHoldsIt) {
  control::Reset();
  EXPECT_EQ(GetAsyncKeyState(kVkShift) & 0x8000, 0);
  control::SetShiftHeld(true);
  EXPECT_NE(GetAsyncKeyState(kVkShift) & 0x8000, 0);
  EXPECT_EQ(GetAsyncKeyState(0x41) & 0x8000, 0);
  control::Reset();
}

TEST(ComTest, InitialisationIsCountedPerThread) {
  EXPECT_EQ(control::ComInitializationDepth(), 0);
  EXPECT_EQ(CoCreateFileOpenDialog(), nullptr);  // needs COM
  EXPECT_EQ(CoInitializeEx(ComApartment::kSingleThreaded), ComResult::kOk);
  // The repeated call still counts, so the depth is 2 here and two CoUninitialize calls are needed
  // to reach 0.
  EXPECT_EQ(CoInitializeEx(ComApartment::kSingleThreaded), ComResult::kAlreadyInitialized);
  CoUninitialize();
  EXPECT_EQ(control::ComInitializationDepth(), 1);
  CoUninitialize();
  EXPECT_EQ(control::ComInitializationDepth(), 0);
}

}  // namespace
}  // namespace win32
