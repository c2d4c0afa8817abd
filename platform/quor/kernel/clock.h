#pragma once
// The kernel's one clock: the millisecond tick count and the C runtime's clock() both read it.

#include <cstdint>

// Milliseconds since the clock started (wraps after about 49 days, like the console's).
uint32_t KeGetTickCount();

namespace quor::kernel {

// Blocks until the display's next vertical blank: blanks come at the refresh rate of the current video
// mode (XGetVideoMode), counted on this clock from its start. Under the virtual clock it returns at once.
void WaitForVerticalBlank();

// Blocks until the tick count reaches `tick` (at once when it has, or under the virtual clock).
void WaitUntilTick(uint32_t tick);

}  // namespace quor::kernel
