#include "framework/platform/EffectiveUser.h"

#include <unistd.h>

namespace vorn::platform {

bool effectiveUserIsRoot() { return ::geteuid() == 0; }

}  // namespace vorn::platform
