#pragma once
// Per-session pool of records of one type: records are carved from the
// session's arena in blocks that grow from 64 to 1024 records, records given
// back are kept on a free list linked through their first word, and the
// blocks go with the arena. Building a large tree thus costs one carving per
// thousand records and no initialisation of records not yet used.

#include "store/Arena.h"
#include "store/Poison.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

namespace corvane {

template <class T>
class ObjectPool {
public:
    explicit ObjectPool(Arena& arena) : m_arena(arena) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    // Records still alive are the owner's to destroy first.
    ~ObjectPool() = default;

    template <class... Args>
    T* make(Args&&... args) {
        Slot* slot;
        if (m_free) {
            slot = m_free;
            unpoison(slot, sizeof(Slot));
            m_free = slot->next;
        } else {
            if (m_next == m_end)
                grow();
            slot = m_next++;
            unpoison(slot, sizeof(Slot));
        }
        try {
            return new (slot->storage) T(std::forward<Args>(args)...);
        } catch (...) {  // rethrown with the slot back in the free list
            slot->next = m_free;
            m_free = slot;
            poison(slot, sizeof(Slot));
            throw;
        }
    }

    void release(T* record) {
        if (!record)
            return;
        record->~T();
        auto* slot = reinterpret_cast<Slot*>(record);
        slot->next = m_free;
        m_free = slot;
        poison(slot, sizeof(Slot));
    }

private:
    union Slot {
        Slot* next;
        alignas(T) unsigned char storage[sizeof(T)];
    };

    void grow() {
        auto* block = static_cast<Slot*>(m_arena.carve(m_blockRecords * sizeof(Slot)));
        poison(block, m_blockRecords * sizeof(Slot));
        m_next = block;
        m_end = block + m_blockRecords;
        m_blockRecords = std::min<size_t>(m_blockRecords * 2, 1024);
    }

    Arena& m_arena;
    Slot* m_free = nullptr;
    Slot* m_next = nullptr;
    Slot* m_end = nullptr;
    size_t m_blockRecords = 64;
};

} // namespace corvane
