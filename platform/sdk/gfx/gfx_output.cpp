#include "platform/sdk/gfx/gfx_output.h"

#include <atomic>

namespace gfx::output {
namespace {
std::atomic<bool> g_drawing{false};
}  // namespace

void SetDrawing(bool on) { g_drawing.store(on); }
bool Drawing() { return g_drawing.load(); }

}  // namespace gfx::output
