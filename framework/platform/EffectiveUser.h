#pragma once
// Who the process acts as. A process "runs elevated" here when its
// effective user is root, the counterpart of an elevated Windows token.
// Nothing here can fail.

#include <cstdint>

namespace vorn::platform {

bool effectiveUserIsRoot();
// The effective user id, which owns what the process creates.
uint32_t effectiveUserId();
// The real user id: who started the process.
uint32_t realUserId();

}  // namespace vorn::platform
