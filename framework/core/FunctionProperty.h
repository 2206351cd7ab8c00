#pragma once
// A property whose value is read and written through two functions: the
// form most of the views' own properties take, with the lambdas over the
// view that owns them.

#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/String.h"

#include <functional>
#include <utility>

namespace vorn {

template <class T, class Policy>
RCPtr<Property> makeFunctionProperty(const char* key, const String& label, const String& help, const Policy& policy,
                                     std::function<T()> getter, std::function<void(const T&)> setter) {
    using Accessor = PropertyAccessor<std::function<T()>, std::function<void(const T&)>>;
    return RCPtr<Property>(new Property2<Accessor, Policy>(makePropertyDescription(String(key), label, help), policy,
                                                           Accessor{std::move(getter), std::move(setter)}));
}

}  // namespace vorn
