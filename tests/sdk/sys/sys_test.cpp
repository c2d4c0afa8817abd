/*
 * Checks the Sys layer and title start-up against a kernel the tests steer by hand: they set the
 * command line, complete an overlapped request, make an allocation fail and fix the clock. The
 * start-up test works through globals, because SdkStartUp takes a plain function pointer and
 * clean-ups are plain functions too. State set in the kernel outlasts a test, so a test that
 * changes the command line or clock puts it back at its end.
 */
#include "platform/sdk/sys/sys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/quor/kernel/kernel_control.h"
#include "platform/sdk/sys/startup.h"
#include "platform/sdk/sys/sys_control.h"

namespace {

TEST(SdkStartUp, SplitsTheCommandLine) {
  struct Case {
    const char* line;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"default.xex", {"default.xex"}},
      {"  a\tb  ", {"a", "b"}},
      {"a \"b c\" d", {"a", "b c", "d"}},
      {"\"\"", {""}},
      {"a \"unclosed b", {"a", "unclosed b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SdkSplitCommandLine(c.line), c.expected) << c.line;
}

std::vector<std::string> g_seen;
int g_cleanups = 0;
void CountCleanUp() { ++g_cleanups; }
void RegisterCleanUp() { Sys_AtExit(&CountCleanUp); }
// Built before any test runs. SdkStartUp later calls RegisterCleanUp, which queues CountCleanUp,
// so g_cleanups rises only if both stages work.
const SdkInitialiserEntry kTestInit(&RegisterCleanUp);

int RecordMain(int argc, char** argv) {
  g_seen.assign(argv, argv + argc);
  EXPECT_EQ(argv[argc], nullptr);
  EXPECT_EQ(g_cleanups, 0) << "clean-ups run after main";
  return 5;
}

TEST(SdkStartUp, RunsInitialisersKeepsSixteenArgumentsAndCleansUp) {
  std::string line = "default.xex";
  // Makes 20 words, default.xex and a1 to a19. The first 16 are kept, so the last one seen is a15.
  for (int i = 1; i < 20; ++i) line += " a" + std::to_string(i);
  quor::kernel::SetTitleCommandLine(line);
  g_cleanups = 0;
  EXPECT_EQ(SdkStartUp(&RecordMain), 5);
  ASSERT_EQ(g_seen.size(), kSdkMaxArguments);
  EXPECT_EQ(g_seen.front(), "default.xex");
  EXPECT_EQ(g_seen.back(), "a15");
  EXPECT_EQ(g_cleanups, 1);
  quor::kernel::SetTitleCommandLine("default.xex");
}

TEST(SdkMemory, DefaultAllocationHonoursAlignmentZeroFillAndPhysical) {
  const uint32_t align256 = 8u << 24;
  auto* block = static_cast<uint8_t*>(Sys_MemAllocDefault(100, align256 | kSysAllocZeroFill));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 256, 0u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], 0);
  // The free is given the alignment attributes again; the physical block below is likewise freed
  // with the flag it was allocated with.
  Sys_MemFreeDefault(block, align256);
  const int before = sdk::sys::PhysicalBlocksInUse();
  void* physical = Sys_MemAllocDefault(64, kSysAllocPhysical);
  EXPECT_EQ(sdk::sys::PhysicalBlocksInUse(), before + 1);
  Sys_MemFreeDefault(physical, kSysAllocPhysical);
  EXPECT_EQ(sdk::sys::PhysicalBlocksInUse(), before);
  EXPECT_EQ(Sys_PhysicalAlloc(64, 0xFFFFFFFF, 48, kSysPageReadWrite), nullptr) << "not a power of two";
}

TEST(SdkMemory, VirtualAllocMapsAndFails) {
  void* base = Sys_VirtualAlloc(nullptr, 1 << 20, kSysMemCommit, kSysPageReadWrite);
  ASSERT_NE(base, nullptr);
  std::memset(base, 1, 1 << 20);
  EXPECT_TRUE(Sys_VirtualFree(base));
  EXPECT_FALSE(Sys_VirtualFree(base));
  // Arms one failure only: the next call gives null and the one after it succeeds.
  sdk::sys::FailNextVirtualAllocs(1);
  EXPECT_EQ(Sys_VirtualAlloc(nullptr, 4096, kSysMemCommit, kSysPageReadWrite), nullptr);
  void* again = Sys_VirtualAlloc(nullptr, 4096, kSysMemCommit, kSysPageReadWrite);
  EXPECT_NE(again, nullptr);
  Sys_VirtualFree(again);
}

TEST(SdkSync, OverlappedResultReportsIncompleteThenSuccess) {
  SysOverlapped overlapped;
  quor::kernel::BeginOverlapped(&overlapped);
  uint32_t length = 0;
  // With false as the last argument the call returns at once while the request is pending, and the
  // last error tells that apart from a real failure.
  EXPECT_FALSE(Sys_GetOverlappedResult(&overlapped, &length, false));
  EXPECT_EQ(Sys_GetLastError(), kSysErrorIoIncomplete);
  quor::kernel::CompleteOverlapped(&overlapped, 0, 8);
  EXPECT_TRUE(Sys_GetOverlappedResult(&overlapped, &length, true));
  EXPECT_EQ(length, 8u);
}

TEST(SdkTime, TickAndClockReadTheKernelClock) {
  quor::kernel::UseVirtualClock(500);
  EXPECT_EQ(Sys_GetTickCount(), 500u);
  EXPECT_EQ(Sys_Clock(), 500);
  quor::kernel::UseRealClock();
}

}  // namespace
