#pragma once
// How a Property2 reaches the value it publishes: a field, a getter and
// setter pair of callables, or a guarded object's member functions.

#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"

#include <type_traits>
#include <utility>

namespace vorn {

// Reads and writes a field.
template <class T>
struct FieldGetterObj {
    T* field;
    const T& operator()() const { return *field; }
};

template <class T>
struct FieldSetterObj {
    T* field;
    void operator()(const T& value) const { *field = value; }
};

// Writes a field, then calls the delegate.
template <class T, class Delegate>
struct FieldSetterNotifyObj {
    T* field;
    Delegate notify;
    void operator()(const T& value) const {
        *field = value;
        notify();
    }
};

template <class Getter, class Setter>
struct PropertyAccessor {
    using ValueType = std::invoke_result_t<const Getter&>;
    Getter getter;
    Setter setter;
    ValueType get() const { return getter(); }
    template <class V>
    void set(V&& value) const {
        setter(std::forward<V>(value));
    }
};

template <class Getter, class Setter>
PropertyAccessor<Getter, Setter> makePropertyAccessor(Getter getter, Setter setter) {
    return {std::move(getter), std::move(setter)};
}

// A guarded object with a getter and a setter member function.
template <class Object, class T>
struct PropertyAccessorMfn {
    using ValueType = T;
    GuardedPtr<Object> object;
    T (Object::*getter)() const;
    void (Object::*setter)(T);

    T get() const {
        Object* target = object.get();
        if (!target) throw ObjectExpiredException();
        return (target->*getter)();
    }
    template <class V>
    void set(V&& value) const {
        if (Object* target = object.get()) (target->*setter)(std::forward<V>(value));
    }
};

}  // namespace vorn
