/*
 * Items live in separate heap blocks and the vector holds only their owning pointers, so growth,
 * insertion and erasure move pointers and leave the items in place. Iterator wraps an iterator
 * over these slots and dereferences twice, so callers see T instead of the pointer. Copies go
 * through copyFrom, which duplicates each item, while moves hand over the slots. Each slot must
 * hold an item, since access and copying read through it unchecked.
 */
#pragma once
// A vector that owns each of its items through a pointer of its own, so that
// an item keeps its address while rows are inserted and removed around it.
// It reads like a vector of values: indexing and iteration give the items,
// insertion stores a copy, copying the vector copies every item. List models
// use it for items that are themselves models (the units model's quantities).

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace vorn {

template <class T>
class UniqueVector {
    using Slots = std::vector<std::unique_ptr<T>>;

    // Base is the iterator over the slots and Value the item type seen by the caller. Constness
    // has to come from Value: a const unique_ptr still gives a mutable T. Pointers to items
    // outlast a reallocation, but these iterators follow the invalidation rules of std::vector.
    template <class Base, class Value>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = std::remove_const_t<Value>;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        explicit Iterator(Base base) : m_base(base) {}
        // Lets an iterator turn into a const_iterator, which insert and erase take. The constraint
        // blocks the opposite direction.
        template <class B2, class V2>
            requires std::is_convertible_v<B2, Base>
        Iterator(const Iterator<B2, V2>& other) : m_base(other.base()) {}

        reference operator*() const { return **m_base; }
        pointer operator->() const { return m_base->get(); }
        reference operator[](difference_type n) const { return *m_base[n]; }
        Iterator& operator++() { ++m_base; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++m_base; return old; }
        Iterator& operator--() { --m_base; return *this; }
        Iterator operator--(int) { Iterator old = *this; --m_base; return old; }
        Iterator& operator+=(difference_type n) { m_base += n; return *this; }
        Iterator& operator-=(difference_type n) { m_base -= n; return *this; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.m_base - b.m_base; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_base == b.m_base; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.m_base <=> b.m_base; }

        const Base& base() const { return m_base; }

    private:
        Base m_base{};
    };

public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = Iterator<typename Slots::iterator, T>;
    using const_iterator = Iterator<typename Slots::const_iterator, const T>;

    UniqueVector() = default;
    UniqueVector(const UniqueVector& other) { copyFrom(other); }
    // The slots change owner as a block, so addresses of items stay valid in the target.
    UniqueVector(UniqueVector&&) noexcept = default;
    UniqueVector& operator=(const UniqueVector& other) {
        if (this != &other) {
            // The copy is finished before the swap, so an item whose copying throws leaves this
            // vector as it was. The old items die with the local copy.
            UniqueVector copy(other);
            m_items.swap(copy.m_items);
        }
        return *this;
    }
    UniqueVector& operator=(UniqueVector&&) noexcept = default;

    size_type size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void reserve(size_type n) { m_items.reserve(n); }
    void clear() { m_items.clear(); }

    T& operator[](size_type i) { return *m_items[i]; }
    const T& operator[](size_type i) const { return *m_items[i]; }
    T& front() { return *m_items.front(); }
    T& back() { return *m_items.back(); }
    const T& back() const { return *m_items.back(); }

    iterator begin() { return iterator(m_items.begin()); }
    iterator end() { return iterator(m_items.end()); }
    const_iterator begin() const { return const_iterator(m_items.begin()); }
    const_iterator end() const { return const_iterator(m_items.end()); }

    // The new item is built before the slots shift, so item may refer to an element of this same
    // vector. T must be copyable and exactly T, as a derived object would be sliced.
    iterator insert(const_iterator at, const T& item) {
        return iterator(m_items.insert(at.base(), std::make_unique<T>(item)));
    }
    // Takes over an item made elsewhere.
    iterator insert(const_iterator at, std::unique_ptr<T> item) {
        return iterator(m_items.insert(at.base(), std::move(item)));
    }
    void push_back(const T& item) { m_items.push_back(std::make_unique<T>(item)); }
    // Ownership passes to the vector. The pointer must not be null.
    void push_back(std::unique_ptr<T> item) { m_items.push_back(std::move(item)); }
    // Destroys the item, which ends pointers to it, and returns the position of the item that
    // followed.
    iterator erase(const_iterator at) { return iterator(m_items.erase(at.base())); }

private:
    void copyFrom(const UniqueVector& other) {
        m_items.reserve(other.m_items.size());
        for (const auto& item : other.m_items) m_items.push_back(std::make_unique<T>(*item));
    }

    Slots m_items;
};

}  // namespace vorn
