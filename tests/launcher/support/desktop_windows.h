#pragma once
// Finds a top-level window by its title on an X display and closes it as its close button
// would, for tests that check a program showed a window there.

#include <chrono>
#include <string>

namespace orvandel_test {

// Waits up to `timeout` for a window titled `title` on `display` made by process `pid`; sends it the window manager's
// close request (again while the window stays) and returns true once found.
bool CloseWindowTitled(const std::string& display, const std::string& title, long pid,
                       std::chrono::milliseconds timeout);

}  // namespace orvandel_test
