/*
 * Holds one display mode behind a mutex and copies it whole in and out, so a reader does not see a
 * half-written mode.
 */
#include "platform/quor/kernel/video_mode.h"

#include <mutex>

#include "platform/quor/kernel/kernel_control.h"

namespace {

// The program's output: 1280 x 720 progressive widescreen high definition at 60 Hz.
constexpr XVideoMode kProgramMode{1280, 720, 0, 1, 1, 60.0f, 1, {0, 0}};

std::mutex& ModeLock() {
  static std::mutex lock;
  return lock;
}

// Callers hold ModeLock while they use the reference.
XVideoMode& CurrentMode() {
  static XVideoMode mode = kProgramMode;
  return mode;
}

}  // namespace

void XGetVideoMode(XVideoMode* mode) {
  if (mode == nullptr) return;
  std::lock_guard<std::mutex> hold(ModeLock());
  *mode = CurrentMode();
}

namespace quor::kernel {

void SetVideoMode(const XVideoMode& mode) {
  std::lock_guard<std::mutex> hold(ModeLock());
  CurrentMode() = mode;
}

// Must be called without ModeLock held, as SetVideoMode takes it.
void ResetVideoMode() { SetVideoMode(kProgramMode); }

}  // namespace quor::kernel
