#pragma once
// Object lifetime: guarded objects that non-owning pointers can outlive,
// reference-counted guarded objects, and plain intrusively counted objects.
//
// A guarded object gets one heap word, the guard word, the first time a
// guarded pointer asks for it. Bit 31 says the object is alive; bits 0 to 30
// count the pointers that hold the word. The word outlives the object for as
// long as one pointer holds it, so a pointer reads null once its object died,
// whoever destroyed it. Every change of a guard word or a count is atomic:
// pointers may be copied and dropped on any thread. The alive test and the use
// that follows are not one step, so an object is destroyed only on the thread
// that uses it through its pointers.

#include "framework/core/Exception.h"

#include <atomic>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace vorn {

namespace thread {
template <class T>
using Atomic = std::atomic<T>;
}  // namespace thread

using GuardWord = std::atomic<uint32_t>;

inline constexpr uint32_t kGuardAlive = 0x80000000u;
inline constexpr uint32_t kGuardRefMask = 0x7FFFFFFFu;

// A guard-word pointer that is no word: its pointer is permanently alive and
// is never counted or freed (slots without receiver use it).
inline GuardWord* unguardedMarker() noexcept {
    return reinterpret_cast<GuardWord*>(~std::uintptr_t(0));
}

// One more reference; throws EBadGuardedPtr, changing nothing, when the word
// already holds the most references it can count.
void addGuardRef(GuardWord* word);
// One reference less; frees the word when it was the last of a dead object.
void releaseGuard(GuardWord* word) noexcept;

inline bool guardIsAlive(const GuardWord* word) noexcept {
    return (word->load(std::memory_order_acquire) & kGuardAlive) != 0;
}

class GuardedObject {
public:
    GuardedObject() noexcept = default;
    // A copy is a new object: it shares no guard word with its original.
    GuardedObject(const GuardedObject&) noexcept {}
    GuardedObject& operator=(const GuardedObject&) noexcept { return *this; }
    virtual ~GuardedObject();

    // The object's guard word, created on first use; adds no reference.
    GuardWord* guard() const;

private:
    mutable std::atomic<GuardWord*> m_guard{nullptr};
};

template <class T>
class RefCountedGuardedPtr;
template <class T>
class RCPtr;

class RefCountedGuardedObject : public GuardedObject {
public:
    RefCountedGuardedObject() noexcept { m_count.exchange(0); }
    RefCountedGuardedObject(const RefCountedGuardedObject& other) noexcept
        : GuardedObject(other) {}
    RefCountedGuardedObject& operator=(const RefCountedGuardedObject&) noexcept { return *this; }
    ~RefCountedGuardedObject() override = default;

    // Drops one strong reference; the last one deletes the object.
    void release() noexcept {
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    int refCount() const noexcept { return m_count.load(std::memory_order_relaxed); }

private:
    template <class T>
    friend class RefCountedGuardedPtr;
    template <class T>
    friend class RCPtr;

    void addRef() const noexcept { m_count.fetch_add(1, std::memory_order_relaxed); }

    mutable std::atomic<int> m_count{0};
};

// Plain intrusively counted object, without guard word.
template <class Counter>
class RCObjectBase {
public:
    RCObjectBase() noexcept = default;
    RCObjectBase(const RCObjectBase&) noexcept {}
    RCObjectBase& operator=(const RCObjectBase&) noexcept { return *this; }
    virtual ~RCObjectBase() = 0;

    // Called once, just before the object deletes itself.
    virtual void onFinalRelease() {}

    void release() {
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            onFinalRelease();
            delete this;
        }
    }

    int refCount() const noexcept { return m_count.load(std::memory_order_relaxed); }

private:
    template <class T>
    friend class RCPtr;

    void addRef() const noexcept { m_count.fetch_add(1, std::memory_order_relaxed); }

    mutable Counter m_count{0};
};

template <class Counter>
RCObjectBase<Counter>::~RCObjectBase() = default;

class RCObject : public RCObjectBase<thread::Atomic<int>> {};

namespace detail {
template <class T>
GuardWord* guardOf(T* object) {
    static_assert(std::is_base_of_v<GuardedObject, std::remove_cv_t<T>>,
                  "the target must derive from vorn::GuardedObject");
    return static_cast<const GuardedObject*>(object)->guard();
}
}  // namespace detail

// Non-owning pointer that reads null once its object has been destroyed.
template <class T>
class GuardedPtr {
public:
    GuardedPtr() noexcept = default;
    GuardedPtr(T* object) {
        if (object) {
            GuardWord* word = detail::guardOf(object);
            addGuardRef(word);
            m_guard = word;
            m_target = object;
        }
    }
    GuardedPtr(const GuardedPtr& other) : m_guard(other.m_guard), m_target(other.m_target) { acquire(); }
    GuardedPtr(GuardedPtr&& other) noexcept
        : m_guard(std::exchange(other.m_guard, nullptr)), m_target(std::exchange(other.m_target, nullptr)) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    GuardedPtr(const GuardedPtr<U>& other) : m_guard(other.guardWord()), m_target(other.target()) {
        acquire();
    }
    ~GuardedPtr() { drop(); }

    GuardedPtr& operator=(const GuardedPtr& other) {
        if (this != &other) {
            GuardedPtr copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    GuardedPtr& operator=(GuardedPtr&& other) noexcept {
        if (this != &other) {
            drop();
            m_guard = std::exchange(other.m_guard, nullptr);
            m_target = std::exchange(other.m_target, nullptr);
        }
        return *this;
    }
    GuardedPtr& operator=(T* object) {
        if (object && object == m_target && isAlive()) return *this;
        *this = GuardedPtr(object);
        return *this;
    }

    // A pointer that always reads alive, for targets without guard.
    static GuardedPtr unguarded(T* target) noexcept {
        GuardedPtr p;
        p.m_guard = unguardedMarker();
        p.m_target = target;
        return p;
    }

    void reset() noexcept {
        drop();
        m_guard = nullptr;
        m_target = nullptr;
    }

    T* get() const noexcept { return isAlive() ? m_target : nullptr; }
    bool isAlive() const noexcept {
        if (m_guard == unguardedMarker()) return true;
        return m_guard && guardIsAlive(m_guard);
    }
    bool isNull() const noexcept { return !isAlive(); }

    T* operator->() const noexcept { return get(); }
    T& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }

    GuardWord* guardWord() const noexcept { return m_guard; }
    T* target() const noexcept { return m_target; }

private:
    void acquire() {
        if (m_guard && m_guard != unguardedMarker()) {
            try {
                addGuardRef(m_guard);
            } catch (...) {  // rethrown with the pointer emptied
                m_guard = nullptr;
                m_target = nullptr;
                throw;
            }
        }
    }
    void drop() noexcept {
        if (m_guard && m_guard != unguardedMarker()) releaseGuard(m_guard);
    }

    GuardWord* m_guard = nullptr;
    T* m_target = nullptr;
};

// Guarded pointer that also owns one unit of its object's count while the
// object lives. An object deleted directly while strong pointers exist is not
// released again: dead objects are never touched through the count.
template <class T>
class RefCountedGuardedPtr {
public:
    RefCountedGuardedPtr() noexcept = default;
    RefCountedGuardedPtr(T* object) : m_weak(object) { addCount(); }
    explicit RefCountedGuardedPtr(const GuardedPtr<T>& weak) : m_weak(weak.get()) { addCount(); }
    RefCountedGuardedPtr(const RefCountedGuardedPtr& other) : m_weak(other.m_weak) { addCount(); }
    RefCountedGuardedPtr(RefCountedGuardedPtr&& other) noexcept : m_weak(std::move(other.m_weak)) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    RefCountedGuardedPtr(const RefCountedGuardedPtr<U>& other) : m_weak(other.weak()) {
        addCount();
    }
    ~RefCountedGuardedPtr() { releaseCount(); }

    RefCountedGuardedPtr& operator=(const RefCountedGuardedPtr& other) {
        if (this != &other) *this = RefCountedGuardedPtr(other);
        return *this;
    }
    RefCountedGuardedPtr& operator=(RefCountedGuardedPtr&& other) noexcept {
        if (this != &other) {
            RefCountedGuardedPtr old;
            old.m_weak = std::move(m_weak);
            m_weak = std::move(other.m_weak);
            // old releases its count unit, then its guard word
        }
        return *this;
    }
    RefCountedGuardedPtr& operator=(T* object) {
        if (object && object == m_weak.target() && m_weak.isAlive()) return *this;
        *this = RefCountedGuardedPtr(object);
        return *this;
    }

    void reset() noexcept {
        releaseCount();
        m_weak.reset();
    }

    T* get() const noexcept { return m_weak.get(); }
    bool isAlive() const noexcept { return m_weak.isAlive(); }
    bool isNull() const noexcept { return m_weak.isNull(); }
    T* operator->() const noexcept { return get(); }
    T& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }

    const GuardedPtr<T>& weak() const noexcept { return m_weak; }

private:
    void addCount() noexcept {
        if (T* object = m_weak.get()) object->addRef();
    }
    void releaseCount() noexcept {
        if (T* object = m_weak.get()) object->release();
    }

    GuardedPtr<T> m_weak;
};

// Owning pointer to an intrusively counted object (RCObject or
// RefCountedGuardedObject).
template <class T>
class RCPtr {
public:
    RCPtr() noexcept = default;
    RCPtr(T* object) noexcept : m_object(object) { addRef(m_object); }
    RCPtr(const RCPtr& other) noexcept : m_object(other.m_object) { addRef(m_object); }
    RCPtr(RCPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    RCPtr(const RCPtr<U>& other) noexcept : m_object(other.get()) {
        addRef(m_object);
    }
    ~RCPtr() { release(m_object); }

    RCPtr& operator=(const RCPtr& other) noexcept { return *this = other.m_object; }
    RCPtr& operator=(RCPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            release(old);
        }
        return *this;
    }
    RCPtr& operator=(T* object) noexcept {
        addRef(object);
        T* old = std::exchange(m_object, object);
        release(old);
        return *this;
    }

    void reset() noexcept { *this = nullptr; }
    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

private:
    using Mutable = std::remove_const_t<T>;
    static void addRef(T* object) noexcept {
        if (object) const_cast<Mutable*>(object)->addRef();
    }
    static void release(T* object) noexcept {
        if (object) const_cast<Mutable*>(object)->release();
    }

    T* m_object = nullptr;
};

template <class T>
using RCPtrConst = RCPtr<const T>;

// What BatchScope needs of its target: a nesting pair of batch calls, and a
// guard so that a target destroyed inside the scope is not touched again.
// Calibrations (vorncom::ICalibration) are the program's targets.
template <class T>
concept BatchTarget = std::is_base_of_v<GuardedObject, T> && requires(T& t) {
    t.beginBatch();
    t.endBatch();
};

// Brackets a batch of changes of one target for the length of a scope.
template <BatchTarget T>
class BatchScope {
public:
    explicit BatchScope(T* target) : m_target(target) {
        if (T* t = m_target.get()) t->beginBatch();
    }
    ~BatchScope() {
        if (T* t = m_target.get()) t->endBatch();
    }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

private:
    GuardedPtr<T> m_target;
};

}  // namespace vorn
