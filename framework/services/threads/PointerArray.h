#pragma once
// The minimal growable array of plain elements (pointers or 32-bit values)
// behind node pools, request records and image lists. Elements are not
// owned: owners of pointed-to objects delete them before releasing the array.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vorn {

template <class T = void*>
class PtrArray {
    static_assert(std::is_trivially_copyable_v<T>, "PtrArray holds plain values");

public:
    // Requests of this many elements or more fail as an allocation failure.
    static constexpr uint32_t kMaxCapacity = 1u << 30;

    PtrArray() noexcept = default;
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;
    PtrArray(PtrArray&& other) noexcept { swap(other); }
    PtrArray& operator=(PtrArray&& other) noexcept {
        PtrArray(std::move(other)).swap(*this);
        return *this;
    }
    ~PtrArray() { release(); }

    // Grows the block to n elements; on failure nothing changes and the
    // allocation error propagates.
    void reserve(uint32_t n) {
        if (m_capacity >= n) return;
        if (n >= kMaxCapacity) throw std::bad_alloc();
        T* block = new T[n];
        if (m_count) std::memcpy(block, m_items, sizeof(T) * m_count);
        delete[] m_items;
        m_items = block;
        m_capacity = n;
    }

    void pushBack(T value) {
        if (m_count + 1 > m_capacity) reserve(std::max(2 * m_capacity, m_count + 1));
        m_items[m_count++] = value;
    }

    void release() noexcept {
        delete[] m_items;
        m_items = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    void swap(PtrArray& other) noexcept {
        std::swap(m_items, other.m_items);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
    }

    uint32_t count() const noexcept { return m_count; }
    uint32_t capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_count == 0; }
    T* items() noexcept { return m_items; }
    const T* items() const noexcept { return m_items; }

    T& operator[](uint32_t i) noexcept {
        assert(i < m_count);
        return m_items[i];
    }
    const T& operator[](uint32_t i) const noexcept {
        assert(i < m_count);
        return m_items[i];
    }

private:
    T* m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

}  // namespace vorn
