#pragma once
// Who the process acts as. A process "runs elevated" here when its
// effective user is root, the counterpart of an elevated Windows token.
// Nothing here can fail.

namespace vorn::platform {

bool effectiveUserIsRoot();

}  // namespace vorn::platform
