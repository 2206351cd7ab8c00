#pragma once
// The memory of one session: records, pointer arrays and value bytes are
// carved from large chunks instead of being allocated one by one, blocks
// given back are reused through free lists by size, and everything goes
// when the session ends. Opening a document of a million items thus costs a
// few hundred chunk allocations, not several million small ones.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvane {

class Arena {
public:
    // Blocks of this size and more are allocated on their own and freed as
    // soon as they are given back.
    static constexpr size_t kLarge = 32768;

    Arena() = default;
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // A block of at least n bytes (n > 0), aligned for pointers; *capacity
    // receives how many bytes it holds.
    void* allocate(size_t n, size_t* capacity);
    // Gives back a block of allocate; capacity is what allocate reported or
    // any smaller number that is not below the size asked for.
    void release(void* block, size_t capacity);
    // n bytes for good (n > 0), aligned for pointers: given back only with
    // the arena. For blocks of records that a pool then manages.
    void* carve(size_t n);

private:
    static constexpr int kClasses = 15; // free lists of 2^3 .. 2^14 bytes
    struct FreeBlock {
        FreeBlock* next;
    };

    void newChunk(size_t atLeast);

    FreeBlock* m_free[kClasses] = {};
    char* m_next = nullptr;
    char* m_end = nullptr;
    size_t m_chunkSize = 64 * 1024;
    std::vector<std::pair<void*, size_t>> m_chunks;
};

} // namespace corvane
