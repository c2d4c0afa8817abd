#pragma once
// The kernel's one clock: the millisecond tick count and the C runtime's clock() both read it.

#include <cstdint>

// Milliseconds since the clock started (wraps after about 49 days, like the console's).
uint32_t KeGetTickCount();
