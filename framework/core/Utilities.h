#pragma once
// Small helpers: scratch buffers, bit and byte operations and lookups.

#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace vorn {

// A resizable buffer of T used as scratch space: growing replaces the block
// without copying the old contents (the new block is zero-filled); shrinking
// only lowers the size and keeps the block.
template <class T>
class ScratchArray {
public:
    ScratchArray() = default;
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    ~ScratchArray() { delete[] m_data; }

    // Throws std::bad_alloc for a negative count or a block of more than
    // 0xFFFFFFFF bytes; a failed resize leaves block, size and capacity as
    // they were.
    void resize(int n) {
        if (n < 0 || static_cast<std::size_t>(n) > kMaxBytes / sizeof(T)) throw std::bad_alloc();
        const uint32_t count = static_cast<uint32_t>(n);
        if (m_capacity < count) {
            T* block = new T[count]();
            delete[] m_data;
            m_data = block;
            m_capacity = count;
        }
        m_size = count;
    }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    uint32_t size() const { return m_size; }
    uint32_t capacity() const { return m_capacity; }
    T& operator[](uint32_t i) { return m_data[i]; }
    const T& operator[](uint32_t i) const { return m_data[i]; }

private:
    static constexpr std::size_t kMaxBytes = 0xFFFFFFFFu;

    T* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

class ByteArray : public ScratchArray<uint8_t> {};

// floor(log2 v); 0 for both 0 and 1.
uint32_t highestBit(uint32_t v);
uint32_t highestBit(uint64_t v);

// The n lowest bits set (n from 0 to 64).
uint64_t lowBitsMask64(uint32_t n);

// Reverses the byte order of a value of size bytes in place.
void swapBytes(void* value, std::size_t size);

// Case-sensitive linear search.
bool contains(const std::vector<String>& list, const String& value);

struct NamedPointer {
    std::string name;
    void* pointer = nullptr;
};

class NamedPointerList : public std::vector<NamedPointer> {
public:
    // The pointer of the first entry named exactly name, or null.
    void* find(const std::string& name) const;
};

// Whether two records of three 32-bit words are equal word for word.
bool compareTriple32(const void* a, const void* b);

// Sets a flag for the lifetime of the scope and restores its previous value.
class ScopedFlag {
public:
    ScopedFlag(bool& flag, bool value) : m_flag(&flag), m_previous(flag) { flag = value; }
    ~ScopedFlag() { *m_flag = m_previous; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool* m_flag;
    bool m_previous;
};

}  // namespace vorn
