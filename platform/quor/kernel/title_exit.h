#pragma once
// How a title ends itself. XamLoaderLaunchTitle records the exit request and then unwinds the calling
// guest thread with a TitleExitUnwind, which must not be caught by game code (it is not a
// std::exception). The runtime's title-thread entry runs the guest entry inside RunGuestThread, which
// stops the unwinding, and calls quor::app::MarkTitleEnded afterwards.

#include <functional>

namespace quor::kernel {

struct TitleExitUnwind {};

// Runs `entry`; returns true when it ended the title by unwinding, false when it returned.
bool RunGuestThread(const std::function<void()>& entry);

// Called by a title that ends because of a fault (a malformed or missing game file, a start-up that
// failed): it still ends through its own path, but the host then exits with code 1, not 0.
void ReportTitleFault();

}  // namespace quor::kernel
