// The launcher's own windows on a real display: an idle one draws no frames.
#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/win32/dialog_window.h"
#include "tests/launcher/support/desktop_windows.h"

namespace {

using namespace std::chrono_literals;

TEST(DialogWindowTest, AnIdleWindowWaitsForEventsInsteadOfDrawing) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
  const std::string title = "Idle window " + std::to_string(getpid());
  std::atomic<int> frames{0};
  std::atomic<bool> opened{true};
  bool closed = false;
  std::thread window([&] {
#ifdef __SANITIZE_ADDRESS__
    // The desktop's libraries keep allocations until the process ends.
    __lsan::ScopedDisabler system_libraries_leak;
#endif
    opened = win32::detail::RunDialogWindow(
        title, 320, 200,
        [&] {
          ++frames;
          win32::detail::BeginWholeDisplayWindow("Idle");
          ImGui::TextUnformatted("Nothing happens here.");
          ImGui::End();
          return true;
        },
        &closed);
  });
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (frames == 0 && opened && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  // The window is mapped, exposed and focused: it has settled once a quarter second passes without a frame
  // (on a loaded machine that can take a while; a window that draws on its own never settles).
  const auto settle_deadline = std::chrono::steady_clock::now() + 10s;
  for (int before = -1; before != frames && std::chrono::steady_clock::now() < settle_deadline;) {
    before = frames;
    std::this_thread::sleep_for(250ms);
  }
  const int settled = frames;
  std::this_thread::sleep_for(1s);
  const int idle = frames - settled;
  const bool found = orvandel_test::CloseWindowTitled(display, title, getpid(), 20s);
  window.join();
  ASSERT_TRUE(opened) << "no window could be opened";
  EXPECT_TRUE(found);
  EXPECT_TRUE(closed);
  EXPECT_GT(settled, 0);
  // A window drawing on its own draws 60 frames a second or more; the few allowed here are those that
  // other tests' windows on a shared display may cause (focus and pointer moves, exposure).
  EXPECT_LE(idle, 15) << "frames drawn in a second with nothing happening";
}

}  // namespace
