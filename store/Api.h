#pragma once
// Helpers shared by the files that implement the C interface.

#include "store/Session.h"
#include "store/corvane5.h"

#include <cstdint>
#include <new>

namespace corvane {

// Only the low 16 bits of an id count.
inline uint16_t id16(int id) { return uint16_t(id); }

inline int record(SessionImpl* s, int code) {
    s->setError(code);
    return code;
}

// Runs an operation that may run out of memory; that failure becomes
// QX5_INSUFFICIENT_BUFFER instead of an exception escaping into C code.
template <class R, class F>
R guarded(SessionImpl* s, R failed, F&& operation) {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        if (s)
            s->setError(QX5_INSUFFICIENT_BUFFER);
        return failed;
    }
}

// Copies a list of ids when the buffer holds them all.
template <class List, class Id>
uint16_t listIds(SessionImpl* s, const List& list, Id id, uint16_t* buffer, uint32_t capacity) {
    auto n = uint16_t(list.size());
    if (buffer && capacity >= n) {
        for (size_t i = 0; i < list.size(); ++i)
            buffer[i] = id(list[i]);
        s->setError(0);
    } else {
        s->setError(QX5_INSUFFICIENT_BUFFER);
    }
    return n;
}

} // namespace corvane
