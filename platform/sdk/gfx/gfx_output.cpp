/*
 * A single atomic mode backs the setters and getters here, so threads can switch or query drawing
 * without a lock.
 */
#include "platform/sdk/gfx/gfx_output.h"

#include <atomic>

namespace gfx::output {
namespace {
std::atomic<Mode> g_mode{Mode::kOff};
}  // namespace

void SetDrawing(Mode mode) { g_mode.store(mode); }
void SetDrawing(bool on) { SetDrawing(on ? Mode::kEveryFrame : Mode::kOff); }
Mode DrawingMode() { return g_mode.load(); }
bool Drawing() { return DrawingMode() != Mode::kOff; }

}  // namespace gfx::output
