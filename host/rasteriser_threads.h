#pragma once
// How many threads Mesa's software rasteriser draws with, when the player has not said.

namespace host {

// Mesa's software rasteriser starts a thread for every core. Past about six, a frame of play is drawn no
// sooner and the threads only share its work out at a higher cost: on a machine of 15 cores, play takes a
// fifth more processor time with all of them than with six, and the menus half as much again as with two.
inline constexpr unsigned kRasteriserThreads = 6;

// Sets LP_NUM_THREADS to the machine's cores, at most kRasteriserThreads, unless it is set already (the
// player's own value stays, 0 included). Called before any GL context is made.
void LimitRasteriserThreads();

}  // namespace host
