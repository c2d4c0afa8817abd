#pragma once
// Test control of the PPC binding: what ResolveFunction was asked for.

#include <cstdint>
#include <vector>

namespace quor::ppc::control {

std::vector<uint32_t> ResolvedAddresses();
void ClearResolvedAddresses();

}  // namespace quor::ppc::control
