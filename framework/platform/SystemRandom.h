#pragma once
// Random bytes from the kernel's generator (getrandom), for identifiers that
// must not repeat across machines and runs.

#include <cstddef>

namespace vorn::platform {

// Fills the buffer; false when the kernel could not supply every byte.
bool systemRandomBytes(void* buffer, std::size_t count);

}  // namespace vorn::platform
