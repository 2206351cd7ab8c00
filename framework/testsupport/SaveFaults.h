#pragma once
// The file calls a save makes, each with an error it may meet, for tests that
// fail every call of a save in turn and check that the old file survives.
// Only where the fault table exists (CALVIX_FAULT_INJECTION).

#include "framework/platform/FaultInjection.h"

#include <cerrno>

#if CALVIX_FAULT_INJECTION

namespace vorn::testing_support {

struct SaveFault {
    platform::FileCall call;
    int error;
    const char* name;
};

inline constexpr SaveFault kSaveFaults[] = {
    {platform::FileCall::Open, EMFILE, "open"},
    {platform::FileCall::Write, ENOSPC, "write"},
    {platform::FileCall::Fsync, EIO, "fsync"},
    {platform::FileCall::Rename, EIO, "rename"},
};

}  // namespace vorn::testing_support

#endif  // CALVIX_FAULT_INJECTION
