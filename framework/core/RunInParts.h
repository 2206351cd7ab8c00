#pragma once
// A loop over many independent items cut into runs, each on a thread of its
// own, for work a user waits on that the items share nothing of (a wide
// log's records, its channels' cached statistics). The calling thread takes
// the first run; a count too small to pay for a thread runs there alone.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace vorn {

// How many runs runInParts cuts count items into: at most maxParts and the
// processors there are, and never so many that a run holds fewer than
// minimum items.
inline std::size_t partsFor(std::size_t count, std::size_t minimum, std::size_t maxParts) {
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t run = std::max<std::size_t>(minimum, 1);
    return std::max<std::size_t>(1, std::min({hardware, maxParts, (count + run - 1) / run}));
}

// work(from, to) for consecutive runs [from, to) that together cover
// [0, count), in partsFor(count, minimum, maxParts) runs. Every run has
// ended when this returns; the failure of the lowest run that failed is
// then rethrown. Returns the number of runs.
template <class Work>
std::size_t runInParts(std::size_t count, std::size_t minimum, std::size_t maxParts, Work&& work) {
    const std::size_t parts = partsFor(count, minimum, maxParts);
    auto run = [&](std::size_t part) { work(count * part / parts, count * (part + 1) / parts); };
    if (parts <= 1) {
        run(0);
        return 1;
    }
    std::vector<std::exception_ptr> errors(parts);
    auto guarded = [&run, &errors](std::size_t part) {
        try {
            run(part);
        } catch (...) {
            errors[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    try {
        for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(guarded, part);
    } catch (const std::system_error&) {
        // No more threads to be had: this thread takes the runs left.
    }
    guarded(0);
    for (std::size_t part = helpers.size() + 1; part < parts; ++part) guarded(part);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
    return parts;
}

}  // namespace vorn
