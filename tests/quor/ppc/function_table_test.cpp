/*
 * Fills the table that leads from guest code addresses to host functions, then makes indirect
 * calls through it. A target within the bound whose slot is filled runs its host function; the
 * other targets tried end in a recorded address and a GuestFault. The table lives in guest memory
 * shared by the tests, so the fixture refills it before each of its own. The last tests cover the
 * trap and the lookup of a section in a loaded module.
 */
#include "platform/quor/ppc/function_table.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/quor/ppc/guest_memory.h"
#include "platform/quor/ppc/image_section.h"
#include "platform/quor/ppc/ppc_control.h"

namespace quor::ppc {
namespace {

constexpr uint32_t kCode = 0x820A0000;
constexpr uint32_t kCodeSize = 0x4D5C1C;
// Rounded down to an instruction, the bound gives 0x4E5C18, the last offset with a slot. One past
// the bound, 0x4E5C1C, is a multiple of four too, so it is refused for its range and not its
// alignment.
constexpr uint32_t kBound = kCodeSize + 0xFFFF;  // 0x4E5C1B

void SetsR3To1(PPCContext& ctx, uint8_t*) { ctx.r[3] = 1; }
void SetsR3To2(PPCContext& ctx, uint8_t*) { ctx.r[3] = 2; }
void SetsR3To3(PPCContext& ctx, uint8_t*) { ctx.r[3] = 3; }

uint64_t Host(PPCFunc* function) { return reinterpret_cast<uint64_t>(function); }

// The last slot the bound reaches lies past the code: the table must still cover it.
const FunctionMapping kMappings[] = {
    {kCode, Host(&SetsR3To1)},
    {kCode + 0x100, Host(&SetsR3To2)},
    {kCode + (kBound & ~3u), Host(&SetsR3To3)},
    {0, 0},
};
const PPCImage kImage{kCode, kCodeSize, 0x82000000, 0x5E0000, kMappings, {}, nullptr, nullptr};

class FunctionTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FillFunctionTable(kImage));
    control::ClearResolvedAddresses();
  }
  uint64_t Call(uint32_t target) {
    // Cleared first, so a 1, 2 or 3 can only come from the function this call reached.
    ctx_.r[3] = 0;
    CallIndirect(ctx_, GuestBase(), target, BoundsOf(kImage));
    return ctx_.r[3];
  }
  PPCContext ctx_;
};

TEST_F(FunctionTableTest, FilledSlotsAreCalledWithoutResolving) {
  EXPECT_EQ(Call(kCode), 1u);
  EXPECT_EQ(Call(kCode + 0x100), 2u);
  EXPECT_EQ(Call(kCode + 0x102), 2u);  // the offset is rounded down to the instruction
  EXPECT_EQ(Call(kCode + (kBound & ~3u)), 3u);
  EXPECT_TRUE(control::ResolvedAddresses().empty());
}

TEST_F(FunctionTableTest, UnboundTargetsGoToResolveFunctionAndFault) {
  const uint32_t targets[] = {
      kCode + 0x104,          // empty slot inside the code
      kCode - 4,              // below the code base: wraps to a huge offset
      0x00000010,             // far below
      kCode + kBound + 1,     // just past the bound
      0xFFFFFFFC,             // top of the address space
  };
  for (uint32_t target : targets) {
    SCOPED_TRACE(target);
    control::ClearResolvedAddresses();
    EXPECT_THROW(Call(target), GuestFault);
    EXPECT_EQ(ctx_.indirect_target, target);
    EXPECT_EQ(control::ResolvedAddresses(), std::vector<uint32_t>{target});
  }
}

TEST_F(FunctionTableTest, RefillingForgetsEarlierMappings) {
  // The zero pair ends the list, since the image carries no count.
  const FunctionMapping only_second[] = {{kCode + 0x100, Host(&SetsR3To2)}, {0, 0}};
  PPCImage image = kImage;
  image.mappings = only_second;
  ASSERT_TRUE(FillFunctionTable(image));
  EXPECT_THROW(Call(kCode), GuestFault);
  EXPECT_EQ(Call(kCode + 0x100), 2u);
}

TEST_F(FunctionTableTest, ResolveFunctionReturnsFilledSlots) {
  PPCFunc* function = ResolveFunction(kCode + 0x100);
  ASSERT_NE(function, nullptr);
  function(ctx_, GuestBase());
  EXPECT_EQ(ctx_.r[3], 2u);
}

TEST(FunctionTableErrors, MalformedMappingsAreRejectedAndLeaveNoSlots) {
  // In order: below the code, past the bound, not on an instruction, and a guest address without a
  // host function. The last has a nonzero address, so it is an error and not the end of the list.
  const FunctionMapping cases[][2] = {
      {{kCode - 4, Host(&SetsR3To1)}, {0, 0}},
      {{kCode + kBound + 1, Host(&SetsR3To1)}, {0, 0}},
      {{kCode + 2, Host(&SetsR3To1)}, {0, 0}},
      {{kCode + 8, 0}, {0, 0}},
  };
  for (const auto& mappings : cases) {
    PPCImage image = kImage;
    image.mappings = mappings;
    EXPECT_FALSE(FillFunctionTable(image));
  }
  uint64_t slot = 1;
  // The table starts at 0x825E0000, the sum of kImage's 0x82000000 and 0x5E0000. A slot takes 8
  // bytes for each 4-byte instruction, so code offset 8 lies at 8 * 2. The slot variable starts at
  // 1 so that the zero must come from memory.
  std::memcpy(&slot, GuestBase() + 0x825E0000 + 8 * 2, sizeof slot);
  EXPECT_EQ(slot, 0u);
}

TEST(Trap, EndsTheGuestThreadWithAFault) {
  PPCContext ctx;
  ctx.lr = 0x820A1234;
  try {
    Trap(ctx, GuestBase());
    FAIL();
  } catch (const GuestFault& fault) {
    // The fault names the link register, which tells where the trap was called from.
    EXPECT_NE(std::string(fault.what()).find("0x820A1234"), std::string::npos);
  }
}

// It must exist as a real function for its address to lie in the section: "used" keeps it in the
// binary and "noinline" keeps its body out of callers.
__attribute__((section("qtestsec"), used, noinline)) void FunctionInTestSection(PPCContext& ctx, uint8_t*) {
  ctx.r[3] = 9;
}

TEST(FindImageSection, FindsALoadedSectionOfTheModule) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<const void*>(&FunctionInTestSection), &info), 0);
  const auto section = platform::FindImageSection(info.dli_fbase, "qtestsec");
  ASSERT_FALSE(section.empty());
  const auto* address = reinterpret_cast<const std::byte*>(&FunctionInTestSection);
  EXPECT_GE(address, section.data());
  EXPECT_LT(address, section.data() + section.size());
  EXPECT_TRUE(platform::FindImageSection(info.dli_fbase, "nosuchsc").empty());
  EXPECT_TRUE(platform::FindImageSection(nullptr, "qtestsec").empty());
}

}  // namespace
}  // namespace quor::ppc
