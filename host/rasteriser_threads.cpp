/*
 * Passes a bounded core count to Mesa through an environment variable.
 */
#include "host/rasteriser_threads.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace host {

void LimitRasteriserThreads() {
  // hardware_concurrency may return 0 for unknown, which becomes 1; 16 cores become 8.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kRasteriserThreads);
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

}  // namespace host
