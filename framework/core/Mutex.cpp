#include "framework/core/Mutex.h"

namespace vorn {

uint32_t currentThreadId() {
    static std::atomic<uint32_t> next{1};
    thread_local uint32_t id = next.fetch_add(1);
    return id;
}

void Mutex::lock() {
    m_section.lock();
    m_recursion.fetch_add(1, std::memory_order_relaxed);
    m_owner.store(currentThreadId(), std::memory_order_relaxed);
}

bool Mutex::tryLock() {
    if (!m_section.try_lock()) return false;
    m_recursion.fetch_add(1, std::memory_order_relaxed);
    m_owner.store(currentThreadId(), std::memory_order_relaxed);
    return true;
}

void Mutex::unlock() {
    if (m_recursion.fetch_sub(1, std::memory_order_relaxed) == 1) m_owner.store(0, std::memory_order_relaxed);
    m_section.unlock();
}

bool Mutex::isLockedByCurrentThread() const { return owner() == currentThreadId(); }

}  // namespace vorn
