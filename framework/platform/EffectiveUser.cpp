/*
 * Each answer is a fresh query of the process's user ids; nothing is cached between calls.
 */
#include "framework/platform/EffectiveUser.h"

#include <unistd.h>

namespace vorn::platform {

bool effectiveUserIsRoot() { return ::geteuid() == 0; }

uint32_t effectiveUserId() { return static_cast<uint32_t>(::geteuid()); }

uint32_t realUserId() { return static_cast<uint32_t>(::getuid()); }

}  // namespace vorn::platform
