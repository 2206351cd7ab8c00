#pragma once
// Waits for a condition that another thread makes true (a folder watcher, a
// worker): asked again every few milliseconds until it holds or the bound,
// which a loaded machine reaches only when the condition never comes, runs out.

#include <chrono>
#include <functional>
#include <thread>

namespace vorn::testing_support {

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace vorn::testing_support
