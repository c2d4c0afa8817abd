#include "platform/quor/kernel/title_exit.h"

namespace quor::kernel {

bool RunGuestThread(const std::function<void()>& entry) {
  try {
    entry();
  } catch (const TitleExitUnwind&) {
    return true;
  }
  return false;
}

}  // namespace quor::kernel
