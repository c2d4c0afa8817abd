#pragma once
// How many threads Mesa's software rasteriser draws with, when the player has not said.

namespace host {

// Mesa's software rasteriser starts a thread for every core, and every thread is woken for every scene a
// frame draws, whether it has a part of it to draw or not. On a machine of 15 cores the menus take 1.8 cores
// with all of them and 1.4 with eight, while the multisampled scene of play keeps the display's rate with
// eight and falls to a third of it with three.
inline constexpr unsigned kRasteriserThreads = 8;

// Sets LP_NUM_THREADS to the machine's cores, at most kRasteriserThreads, unless it is set already (the
// player's own value stays, 0 included). Called before any GL context is made.
void LimitRasteriserThreads();

}  // namespace host
