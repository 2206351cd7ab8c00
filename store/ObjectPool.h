#pragma once
// Per-session pool of records: blocks of 128, a free list linked through the
// first word of each free record, blocks released with the pool. Building a
// large tree thus costs one allocation per 128 records.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace corvane {

template <class T>
class ObjectPool {
public:
    static constexpr size_t kBlock = 128;

    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    // Records still alive are the owner's to destroy first.
    ~ObjectPool() = default;

    template <class... Args>
    T* make(Args&&... args) {
        if (!m_free)
            grow();
        Slot* slot = m_free;
        m_free = slot->next;
        try {
            return new (slot->storage) T(std::forward<Args>(args)...);
        } catch (...) {
            slot->next = m_free;
            m_free = slot;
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
    }

private:
    union Slot {
        Slot* next;
        alignas(T) unsigned char storage[sizeof(T)];
    };

    void grow() {
        auto block = std::make_unique<Slot[]>(kBlock);
        for (size_t i = 0; i + 1 < kBlock; ++i)
            block[i].next = &block[i + 1];
        block[kBlock - 1].next = m_free;
        m_free = &block[0];
        m_blocks.push_back(std::move(block));
    }

    Slot* m_free = nullptr;
    std::vector<std::unique_ptr<Slot[]>> m_blocks;
};

} // namespace corvane
