#pragma once
// Parse-tree nodes allocated in fixed blocks and freed all at once with the
// pool, so a tree never needs a walk to be released.

#include "framework/services/threads/PointerArray.h"

#include <cstdint>
#include <memory>

namespace vorn::parsers {

template <class Node, uint32_t BlockSize = 32>
class NodePool {
    static_assert(BlockSize > 0);

public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool() {
        for (uint32_t i = 0; i < m_blocks.count(); ++i) delete[] m_blocks[i];
    }

    // Makes room for at least n nodes in all.
    void reserveNodes(uint32_t n) {
        const uint32_t blocks = n / BlockSize + (n % BlockSize ? 1 : 0);
        while (m_blocks.count() < blocks) {
            std::unique_ptr<Node[]> block(new Node[BlockSize]());
            m_blocks.pushBack(block.get());
            block.release();
        }
    }

    // A fresh, value-initialised node that lives as long as the pool.
    Node* allocate() {
        reserveNodes(m_used + 1);
        Node* node = &m_blocks[m_used / BlockSize][m_used % BlockSize];
        ++m_used;
        return node;
    }

    uint32_t used() const { return m_used; }
    uint32_t capacity() const { return m_blocks.count() * BlockSize; }

private:
    PtrArray<Node*> m_blocks;
    uint32_t m_used = 0;
};

}  // namespace vorn::parsers
