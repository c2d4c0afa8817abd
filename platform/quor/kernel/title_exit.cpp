/*
 * Stops a title's exit unwind at the guest entry, lets other exceptions through, and forwards
 * fault reports.
 */
#include "platform/quor/kernel/title_exit.h"

#include "platform/quor/title_state.h"

namespace quor::kernel {

bool RunGuestThread(const std::function<void()>& entry) {
  try {
    entry();
  } catch (const TitleExitUnwind&) {
    return true;
  }
  return false;
}

void ReportTitleFault() { quor::app::MarkTitleFault(); }

}  // namespace quor::kernel
