#pragma once
// Waits until the work the GUI thread has been handed runs: a test that
// asserts what a posted delegate did, or that nothing was posted, waits for
// a marker posted after it, never for a fixed time.

#include "framework/core/MessageDelegate.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <chrono>
#include <memory>

namespace vorn::testing_support {

// Runs the loop until every delegate posted before the call has run: the
// server runs its delegates in the order they were posted, so a marker
// posted now runs after them. False when the limit passed first.
inline bool runPostedDelegates(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    // Shared: a marker left unrun at the limit runs later on its own.
    auto reached = std::make_shared<bool>(false);
    postDelegate([reached] { *reached = true; });
    return runLoopUntil([reached] { return *reached; }, limit);
}

}  // namespace vorn::testing_support
