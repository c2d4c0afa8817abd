// Stands in for the host in the launcher's tests: records where it ran and what it was given,
// then ends the way the test asked.
//   ORVANDEL_TEST_HOST_RECORD  file to write: the current directory, then each argument, each
//                              ended by a NUL byte
//   ORVANDEL_TEST_HOST_EXIT    exit code (default 0)
//   ORVANDEL_TEST_HOST_SLEEP_MS  time to wait before ending
//   ORVANDEL_TEST_HOST_CHECK_FD  a descriptor number; "fd-open" or "fd-closed" is recorded last
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const char* record = std::getenv("ORVANDEL_TEST_HOST_RECORD");
  if (record != nullptr) {
    std::ofstream out(record, std::ios::binary | std::ios::trunc);
    char cwd[4096];
    out << (getcwd(cwd, sizeof cwd) ? cwd : "?") << '\0';
    for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
    if (const char* fd = std::getenv("ORVANDEL_TEST_HOST_CHECK_FD")) {
      out << (fcntl(std::atoi(fd), F_GETFD) != -1 ? "fd-open" : "fd-closed") << '\0';
    }
  }
  if (const char* sleep = std::getenv("ORVANDEL_TEST_HOST_SLEEP_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
  }
  const char* code = std::getenv("ORVANDEL_TEST_HOST_EXIT");
  return code != nullptr ? std::atoi(code) : 0;
}
