#pragma once
// Intrusively reference-counted objects shared between the threads of an
// open log: the plain reference, and a cell from which any thread takes a
// reference without a lock while another thread replaces what it holds.

#include <atomic>
#include <cstdint>
#include <utility>

namespace vorn {

class RCObject {
public:
    RCObject() = default;
    // A copy is a new object with references of its own.
    RCObject(const RCObject&) noexcept {}
    RCObject& operator=(const RCObject&) noexcept { return *this; }
    virtual ~RCObject() = default;

    void addRef() const noexcept { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    uint32_t refCount() const noexcept { return m_refs.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<uint32_t> m_refs{0};
};

template <class T>
class RCPtr {
public:
    RCPtr() noexcept = default;
    RCPtr(std::nullptr_t) noexcept {}
    RCPtr(T* object) noexcept : m_object(object) {
        if (m_object) m_object->addRef();
    }
    RCPtr(const RCPtr& other) noexcept : RCPtr(other.m_object) {}
    RCPtr(RCPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
    RCPtr(const RCPtr<U>& other) noexcept : RCPtr(other.get()) {}
    ~RCPtr() {
        if (m_object) m_object->release();
    }
    RCPtr& operator=(RCPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }

    // Takes over a reference already counted for it.
    static RCPtr adopt(T* object) noexcept {
        RCPtr p;
        p.m_object = object;
        return p;
    }
    // Gives up its reference without releasing it.
    T* detach() noexcept { return std::exchange(m_object, nullptr); }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    friend bool operator==(const RCPtr& a, const RCPtr& b) noexcept { return a.m_object == b.m_object; }
    friend bool operator==(const RCPtr& a, std::nullptr_t) noexcept { return a.m_object == nullptr; }

private:
    T* m_object = nullptr;
};

template <class T, class... Args>
RCPtr<T> makeRC(Args&&... args) {
    return RCPtr<T>(new T(std::forward<Args>(args)...));
}

// One pointer-sized cell holding a reference or null. A reader marks the
// cell busy (its lowest bit) for the few instructions it takes to count its
// reference; a writer swaps only a cell that is not busy. So the object in
// the cell still holds the cell's reference while a reader counts one more,
// and no reader ever touches an object that has been released.
template <class T>
class AtomicRCPtr {
public:
    AtomicRCPtr() noexcept = default;
    explicit AtomicRCPtr(RCPtr<T> value) noexcept : m_cell(toBits(value.detach())) {}
    AtomicRCPtr(const AtomicRCPtr&) = delete;
    AtomicRCPtr& operator=(const AtomicRCPtr&) = delete;
    ~AtomicRCPtr() { reset(); }

    // A new reference to the object in the cell, or null.
    RCPtr<T> load() const noexcept {
        for (;;) {
            uintptr_t bits = m_cell.load(std::memory_order_acquire);
            if (bits == 0) return RCPtr<T>();
            if (bits & kBusy) continue;
            if (!m_cell.compare_exchange_weak(bits, bits | kBusy, std::memory_order_acquire)) continue;
            T* object = fromBits(bits);
            object->addRef();
            m_cell.store(bits, std::memory_order_release);
            return RCPtr<T>::adopt(object);
        }
    }

    // Puts value in the cell and releases what was there, after the swap.
    void store(RCPtr<T> value) noexcept { exchange(std::move(value)); }
    // Empties the cell and releases what was in it.
    void reset() noexcept { exchange(RCPtr<T>()); }

    RCPtr<T> exchange(RCPtr<T> value) noexcept {
        const uintptr_t next = toBits(value.detach());
        uintptr_t bits = m_cell.load(std::memory_order_relaxed);
        for (;;) {
            bits &= ~kBusy;
            if (m_cell.compare_exchange_weak(bits, next, std::memory_order_acq_rel)) break;
        }
        return RCPtr<T>::adopt(fromBits(bits));
    }

private:
    static constexpr uintptr_t kBusy = 1;
    static uintptr_t toBits(T* p) noexcept { return reinterpret_cast<uintptr_t>(p); }
    static T* fromBits(uintptr_t bits) noexcept { return reinterpret_cast<T*>(bits & ~kBusy); }

    mutable std::atomic<uintptr_t> m_cell{0};
};

}  // namespace vorn
