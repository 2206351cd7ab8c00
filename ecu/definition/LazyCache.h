#pragma once
// Room for what an object caches, made the first time it is asked for. A
// definition holds tens of thousands of objects and most never fill their
// caches: held inline, the caches made every object larger to build, walk
// and destroy. A copy holds a copy of the cached values, as an inline
// member would.

#include <memory>

namespace vorncom {

template <class T>
class LazyCache {
public:
    LazyCache() = default;
    LazyCache(const LazyCache& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    LazyCache& operator=(const LazyCache& other) {
        if (this != &other) m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }

    // The cache, made empty (T's defaults) on first use.
    T& get() const {
        if (!m_value) m_value = std::make_unique<T>();
        return *m_value;
    }
    // The cache when it was made, else null.
    T* find() const { return m_value.get(); }
    // Back to T's defaults, without making the room.
    void clear() const {
        if (m_value) *m_value = T();
    }

private:
    mutable std::unique_ptr<T> m_value;
};

}  // namespace vorncom
