#include "host/image_descriptor.h"

#include <dlfcn.h>

#include "host/guest_entry.h"
#include "platform/quor/ppc/image_section.h"

namespace host {

// This build translates only the title's entry; the table lists what it provides.
const quor::ppc::FunctionMapping kFunctionMappings[] = {
    {kGuestEntryAddress, reinterpret_cast<uint64_t>(&GuestEntry)},
    {0, 0},
};

// No function of this build takes register arguments.
const quor::ppc::ArgumentRegisters ArgumentRegisterTable[] = {
    {0, 0},
};

const quor::ppc::PPCImage kImageDescriptor{
    kCodeBase, kCodeSize, kImageBase, kImageSize, kFunctionMappings, {nullptr, nullptr, nullptr},
    &FindGuestCodeSection, ArgumentRegisterTable,
};

std::span<const std::byte> FindGuestCodeSection() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&FindGuestCodeSection), &info) == 0) return {};
  return quor::platform::FindImageSection(info.dli_fbase, kGuestCodeSectionName);
}

}  // namespace host
