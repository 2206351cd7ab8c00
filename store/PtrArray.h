#pragma once
// The store's growable array of pointers: data, count and capacity in 16
// bytes, its storage taken from the session's arena. Calls that may grow or
// free the storage take the arena; the owner gives the storage back with
// release() before the array goes. Growing doubles the capacity, or takes
// the count needed when that is more.

#include "store/Arena.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace corvane {

template <class T>
class PtrArray {
public:
    using value_type = T*;
    using iterator = T**;
    using const_iterator = T* const*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    PtrArray() = default;
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T*& operator[](size_t i) { return m_data[i]; }
    T* operator[](size_t i) const { return m_data[i]; }
    T* front() const { return m_data[0]; }
    T* back() const { return m_data[m_size - 1]; }

    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    // Room for n elements; nothing changes when the arena cannot give it.
    void reserve(Arena& arena, size_t n) {
        if (n <= m_capacity)
            return;
        if (n > UINT32_MAX)
            throw std::bad_alloc();
        size_t bytes = 0;
        auto* data = static_cast<T**>(arena.allocate(n * sizeof(T*), &bytes));
        if (m_size)
            std::memcpy(data, m_data, m_size * sizeof(T*));
        if (m_data)
            arena.release(m_data, size_t(m_capacity) * sizeof(T*));
        m_data = data;
        m_capacity = uint32_t(bytes / sizeof(T*));
    }
    // Room for n more elements, grown as push_back grows (so that many
    // small appends cost no more than one large one); the push_backs that
    // follow cannot fail.
    void roomFor(Arena& arena, size_t n) { grow(arena, size_t(m_size) + n); }
    void roomForOne(Arena& arena) { grow(arena, size_t(m_size) + 1); }
    void push_back(Arena& arena, T* p) {
        grow(arena, size_t(m_size) + 1);
        m_data[m_size++] = p;
    }
    void insert(Arena& arena, size_t at, T* p) {
        grow(arena, size_t(m_size) + 1);
        std::memmove(m_data + at + 1, m_data + at, (m_size - at) * sizeof(T*));
        m_data[at] = p;
        ++m_size;
    }
    void erase(size_t at) {
        std::memmove(m_data + at, m_data + at + 1, (m_size - at - 1) * sizeof(T*));
        --m_size;
    }
    void erase(iterator it) { erase(size_t(it - m_data)); }
    // Removes the first occurrence of p; false when there is none.
    bool eraseOne(T* p) {
        for (uint32_t i = 0; i < m_size; ++i)
            if (m_data[i] == p) {
                erase(i);
                return true;
            }
        return false;
    }
    // The first position of p, or -1.
    int indexOf(const T* p) const {
        for (uint32_t i = 0; i < m_size; ++i)
            if (m_data[i] == p)
                return int(i);
        return -1;
    }
    void clear() { m_size = 0; }
    void swap(PtrArray& other) {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }
    // Gives the storage back; the array is then empty.
    void release(Arena& arena) {
        if (m_data)
            arena.release(m_data, size_t(m_capacity) * sizeof(T*));
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    // Takes storage of the arena filled elsewhere (the reader's exact-size
    // arrays); the array must be empty and hold no storage.
    void adopt(T** data, uint32_t size, uint32_t capacity) {
        m_data = data;
        m_size = size;
        m_capacity = capacity;
    }

private:
    void grow(Arena& arena, size_t needed) {
        if (needed > m_capacity)
            reserve(arena, std::max<size_t>(needed, size_t(m_capacity) * 2));
    }

    T** m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

} // namespace corvane
