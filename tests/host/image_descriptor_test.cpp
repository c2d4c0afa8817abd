/*
 * Checks the constant descriptor of the guest image, then uses a copy of it to drive indirect
 * calls. The first two tests read the table and the code section in place. The last one swaps in
 * its own mappings, fills the function table in guest memory from them and calls through that
 * table, so FillFunctionTable has to run before CallIndirect.
 */
#include "host/image_descriptor.h"

#include <gtest/gtest.h>

#include "host/guest_entry.h"
#include "platform/quor/ppc/guest_memory.h"
#include "platform/quor/ppc/ppc_control.h"

namespace host {
namespace {

TEST(ImageDescriptor, MappingTableIsAscendingInsideTheCodeAndEndsWithAZeroPair) {
  EXPECT_EQ(kImageDescriptor.code_base, 0x820A0000u);
  EXPECT_EQ(kImageDescriptor.code_size, 0x4D5C1Cu);
  EXPECT_EQ(kImageDescriptor.image_base, 0x82000000u);
  EXPECT_EQ(kImageDescriptor.image_size, 0x5E0000u);
  EXPECT_EQ(kImageDescriptor.mappings, kFunctionMappings);
  EXPECT_EQ(kImageDescriptor.argument_registers, ArgumentRegisterTable);
  size_t count = 0;
  // Only a pair with both halves zero ends the walk; a pair with one zero half is still visited
  // and fails a check below.
  for (; kFunctionMappings[count].guest != 0 || kFunctionMappings[count].host != 0; ++count) {
    const auto& mapping = kFunctionMappings[count];
    EXPECT_GE(mapping.guest, kCodeBase);
    // Added in 64 bits so that the end cannot wrap; here it is 0x820A0000 + 0x4D5C1C = 0x82575C1C.
    EXPECT_LT(mapping.guest, uint64_t(kCodeBase) + kCodeSize);
    EXPECT_EQ(mapping.guest % 4, 0u);
    EXPECT_NE(mapping.host, 0u);
    if (count > 0) {
      EXPECT_GT(mapping.guest, kFunctionMappings[count - 1].guest);
    }
  }
  ASSERT_GE(count, 1u);
  EXPECT_EQ(kFunctionMappings[0].guest, kGuestEntryAddress);
  EXPECT_EQ(kFunctionMappings[0].host, reinterpret_cast<uint64_t>(&GuestEntry));
}

TEST(ImageDescriptor, GuestCodeSectionHoldsTheEntry) {
  const auto section = FindGuestCodeSection();
  ASSERT_FALSE(section.empty());
  const auto* entry = reinterpret_cast<const std::byte*>(&GuestEntry);
  EXPECT_GE(entry, section.data());
  EXPECT_LT(entry, section.data() + section.size());
  EXPECT_EQ(kImageDescriptor.find_code_section, &FindGuestCodeSection);
}

// Leaves a recognisable value in r[4], which shows that the call arrived here.
void Marks(quor::ppc::PPCContext& ctx, uint8_t*) { ctx.r[4] = 0x5151; }

TEST(IndirectCall, FilledSlotIsCalledAndEmptyOrWrappedTargetsGoToResolveFunction) {
  // A descriptor like the program's, with one more function past the entry.
  const quor::ppc::FunctionMapping mappings[] = {
      {kCodeBase + 0x20, reinterpret_cast<uint64_t>(&Marks)},
      {kCodeBase + (kIndirectCallBound & ~3u), reinterpret_cast<uint64_t>(&Marks)},
      {0, 0},
  };
  quor::ppc::PPCImage image = kImageDescriptor;
  image.mappings = mappings;
  ASSERT_TRUE(quor::ppc::FillFunctionTable(image));
  uint8_t* base = quor::ppc::GuestBase();

  uint64_t slot = 0;
  std::memcpy(&slot, base + FunctionTableSlot(kCodeBase + 0x20), sizeof slot);
  EXPECT_EQ(slot, reinterpret_cast<uint64_t>(&Marks));

  quor::ppc::PPCContext ctx;
  // Offset 0x23 has no mapping of its own: its two low bits are dropped, which leads to the slot
  // of 0x20.
  for (uint32_t target : {kCodeBase + 0x20, kCodeBase + 0x23, kCodeBase + (kIndirectCallBound & ~3u)}) {
    ctx.r[4] = 0;
    quor::ppc::control::ClearResolvedAddresses();
    CallIndirect(ctx, base, target);
    EXPECT_EQ(ctx.r[4], 0x5151u);
    EXPECT_TRUE(quor::ppc::control::ResolvedAddresses().empty());
  }
  // Offset 0x24 is unmapped, the others lie outside the table; each must throw and be recorded
  // once, unrounded.
  for (uint32_t target : {kCodeBase + 0x24, kCodeBase - 4, kCodeBase + kIndirectCallBound + 1, 0u}) {
    quor::ppc::control::ClearResolvedAddresses();
    EXPECT_THROW(CallIndirect(ctx, base, target), quor::ppc::GuestFault);
    EXPECT_EQ(ctx.indirect_target, target);
    EXPECT_EQ(quor::ppc::control::ResolvedAddresses(), std::vector<uint32_t>{target});
  }
}

}  // namespace
}  // namespace host
