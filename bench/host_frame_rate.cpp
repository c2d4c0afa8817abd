// The host program as a player runs it, and what its frames cost: every second, the presents of that second
// (counted at Gfx_Swap) and the processor time the whole process took in it (from /proc/self/stat), as a
// share of one core. bench/host_frame_rate.sh drives it through the title, the main menu and play.
//
//   host_frame_rate SECONDS [host options...]
//
// The host runs as `orvandel` would with the options given; after SECONDS it is asked to end.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/allocation_operators.h"
#include "host/host_main.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"

namespace {

// User and system time of the process so far, in seconds.
double ProcessorSeconds() {
  std::ifstream file("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name may hold spaces: the fields are counted from after its closing parenthesis.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  if (!host::AllocationOperatorsLinked()) return 1;
  if (argc < 2 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: host_frame_rate SECONDS [host options...]\n");
    return 2;
  }
  const int seconds = std::atoi(argv[1]);
  std::atomic<bool> done{false};
  std::thread monitor([&] {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    double cpu = ProcessorSeconds();
    uint64_t presents = gfx::control::PresentsInProcess();
    Clock::time_point last = start;
    for (int second = 1; second <= seconds && !done.load(); ++second) {
      std::this_thread::sleep_until(start + std::chrono::seconds(second));
      const Clock::time_point now = Clock::now();
      const double cpu_now = ProcessorSeconds();
      const uint64_t presents_now = gfx::control::PresentsInProcess();
      const double wall = std::chrono::duration<double>(now - last).count();
      std::printf("second %d presents %.1f cpu %.3f\n", second, static_cast<double>(presents_now - presents) / wall,
                  (cpu_now - cpu) / wall);
      std::fflush(stdout);
      cpu = cpu_now;
      presents = presents_now;
      last = now;
    }
    quor::app::RequestTitleExit(0);
  });
  // The host's own command line: the program name, then the options after SECONDS.
  std::vector<const char*> host_args = {"orvandel"};
  for (int i = 2; i < argc; ++i) host_args.push_back(argv[i]);
  const int code = host::RunFromArgv(static_cast<int>(host_args.size()), host_args.data());
  done.store(true);
  monitor.join();
  return code;
}
