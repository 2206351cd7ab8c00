#pragma once
// Memory the arena and the pools hold but have not handed out is marked
// unaddressable in sanitizer builds, so that a read or write past a value or
// a record is caught as it would be with one allocation per value.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_ASAN 1
#endif
#endif

#if CORVANE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace corvane {

inline void poison([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#if CORVANE_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
}

inline void unpoison([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#if CORVANE_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

} // namespace corvane
