#pragma once
// An optional value held apart from its owner: the room of one pointer while
// there is none. For members that most of a definition's tens of thousands
// of objects never set, so that the objects are smaller to make, walk and
// destroy. Copies hold a copy of the value, as an inline member would.

#include <memory>
#include <utility>

namespace vorncom {

template <class T>
class OptionalBox {
public:
    OptionalBox() = default;
    OptionalBox(const OptionalBox& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    OptionalBox(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(const OptionalBox& other) {
        if (this != &other) m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    OptionalBox& operator=(OptionalBox&&) noexcept = default;

    explicit operator bool() const { return m_value != nullptr; }
    bool has_value() const { return m_value != nullptr; }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return m_value.get(); }
    const T* operator->() const { return m_value.get(); }

    template <class... Args>
    T& emplace(Args&&... args) {
        m_value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_value;
    }
    void reset() { m_value.reset(); }

private:
    std::unique_ptr<T> m_value;
};

}  // namespace vorncom
