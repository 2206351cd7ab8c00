#pragma once
// Runs the pieces of one large job (reading a big file, checking a big
// document) on a few threads: the caller's thread and up to seven more,
// no more than the process may run on. Small jobs stay on the caller's
// thread, where starting threads would cost more than it saves.

#include "framework/platform/CurrentProcess.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane {

// The threads a job may use, the caller's included.
inline unsigned workerCount() {
    static const unsigned count = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
        return unsigned(std::clamp(cpus, 1, 8));
    }();
    return count;
}

// Documents from this size on are read and checked in pieces on several
// threads. CORVANE_SPLIT_OPEN_BYTES sets another bound (0 splits every
// document), so that tests can take the split path with small files.
inline uint64_t splitOpenBytes() {
    if (const auto text = vorn::platform::environmentVariable("CORVANE_SPLIT_OPEN_BYTES"); text && !text->empty()) {
        char* end = nullptr;
        const unsigned long long v = std::strtoull(text->c_str(), &end, 10);
        if (end && *end == '\0')
            return v;
    }
    return uint64_t(4) << 20;
}

// Calls work(i) for every i below count, spread over the threads; returns
// once all have run. The first exception a call throws is rethrown here
// after the others finished; the calls not yet begun are then skipped.
template <class Work>
void runParallel(size_t count, unsigned threads, Work&& work) {
    threads = unsigned(std::min<size_t>(threads, count));
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::atomic_flag errorTaken = ATOMIC_FLAG_INIT;
    auto loop = [&] {
        for (;;) {
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count || failed.load(std::memory_order_relaxed))
                return;
            try {
                work(i);
            } catch (...) {
                if (!errorTaken.test_and_set())
                    error = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    try {
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(loop);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and this one do it all.
    }
    loop();
    for (std::thread& helper : helpers)
        helper.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace corvane
