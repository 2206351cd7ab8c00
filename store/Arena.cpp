/*
 * Serves small requests from free lists or by moving a pointer through chunks, and passes large
 * ones to operator new. A released small block joins the list of the largest power of two it can
 * fill, where a later request finds it. Chunks are freed only by the destructor, so carved memory
 * must not outlive the arena.
 */
#include "store/Arena.h"

#include "store/Poison.h"

#include <algorithm>
#include <new>

namespace corvane {
namespace {

constexpr size_t kAlign = 8;
// Sanitizer builds leave an unaddressable gap after every block, as separate
// allocations would have, so that running past a value is caught.
#if CORVANE_ASAN
constexpr size_t kRedZone = 16;
#else
constexpr size_t kRedZone = 0;
#endif
constexpr size_t kLargestChunk = size_t(2) << 20;

size_t roundUp(size_t n) {
    return (n + kAlign - 1) & ~(kAlign - 1);
}

int floorLog2(size_t n) {
    return 63 - __builtin_clzll(n);
}

int ceilLog2(size_t n) {
    return n <= 1 ? 0 : 64 - __builtin_clzll(n - 1);
}

} // namespace

Arena::~Arena() {
    for (auto [chunk, size] : m_chunks) {
        unpoison(chunk, size);
        ::operator delete(chunk);
    }
}

void* Arena::allocate(size_t n, size_t* capacity) {
    n = std::max(roundUp(n), sizeof(FreeBlock));
    if (n >= kLarge) {
        *capacity = n;
        return ::operator new(n);
    }
    const int c = ceilLog2(n);
    // Lists are searched by the rounded-up power but filled by the rounded-down one, so a listed
    // block is big enough: a 20-byte request becomes 24 and looks in list 5 (32 bytes), while a
    // carved 24-byte block is released to list 4 and serves up to 16.
    if (c < kClasses && m_free[c]) {
        FreeBlock* block = m_free[c];
        *capacity = size_t(1) << c;
        // The link lies inside the block, so it is readable only after this.
        unpoison(block, *capacity);
        m_free[c] = block->next;
        return block;
    }
    *capacity = n;
    return carve(n);
}

void Arena::release(void* block, size_t capacity) {
    if (!block)
        return;
    if (capacity >= kLarge) {
        ::operator delete(block);
        return;
    }
    const int c = std::min(floorLog2(std::max(capacity, sizeof(FreeBlock))), kClasses - 1);
    auto* free = static_cast<FreeBlock*>(block);
    free->next = m_free[c];
    m_free[c] = free;
    poison(block, size_t(1) << c);
}

void* Arena::carve(size_t n) {
    n = roundUp(n);
    const size_t taken = n + kRedZone;
    if (size_t(m_end - m_next) < taken) {
        // A block too large to share a chunk gets one of its own, and the
        // rest of the running chunk stays in use.
        if (taken > m_chunkSize / 4) {
            // Room is made first so that emplace_back cannot throw and leak the new block.
            m_chunks.reserve(m_chunks.size() + 1);
            char* own = static_cast<char*>(::operator new(taken));
            m_chunks.emplace_back(own, taken);
            poison(own + n, kRedZone);
            return own;
        }
        newChunk(taken);
    }
    char* block = m_next;
    m_next += taken;
    unpoison(block, n);
    return block;
}

void Arena::newChunk(size_t atLeast) {
    const size_t size = std::max(m_chunkSize, roundUp(atLeast));
    m_chunks.reserve(m_chunks.size() + 1);
    char* chunk = static_cast<char*>(::operator new(size));
    m_chunks.emplace_back(chunk, size);
    poison(chunk, size);
    m_next = chunk;
    m_end = chunk + size;
    // Chunk sizes double from 64 KB up to 2 MB.
    m_chunkSize = std::min(m_chunkSize * 2, kLargestChunk);
}

} // namespace corvane
