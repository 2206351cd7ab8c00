#pragma once
// Running code over a mapped view of a file that may shrink under it. When
// another program cuts the file short, touching a page past its new end
// raises SIGBUS; inside the guard that fault ends the work early instead of
// the process. A fault outside the view goes on to the handler that was
// installed before (or kills the process, as it would have).

#include <cstddef>

namespace vorn::platform {

// Runs work(context); false when a page of [view, view + length) faulted
// meanwhile, in which case work was abandoned part-way: it must hold no
// resources (no destructors run) and its results are not to be used.
bool runOverMappedView(const void* view, std::size_t length, void (*work)(void* context), void* context);

// The lambda form: the callable is run as the work above.
template <class Work>
bool runOverMappedView(const void* view, std::size_t length, Work& work) {
    return runOverMappedView(view, length, [](void* c) { (*static_cast<Work*>(c))(); }, &work);
}

}  // namespace vorn::platform
