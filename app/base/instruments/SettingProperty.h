#pragma once
// A property over one field of a view's settings record, reached through
// the view's accessor: reading takes the field, setting hands the view the
// record with that field changed. The owner guards the accessor.

#include "framework/core/FunctionProperty.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

template <class Settings, class T, class Policy, class Get, class Put>
vorn::RCPtr<vorn::Property> makeSettingProperty(const char* key, const vorn::String& label, const vorn::String& help,
                                                const Policy& policy, T Settings::*field, Get get, Put put,
                                                vorn::GuardedObject* owner) {
    vorn::GuardedPtr<vorn::GuardedObject> alive(owner);
    return vorn::makeFunctionProperty<T, Policy>(
        key, label, help, policy,
        [alive, get, field]() -> T {
            if (!alive) return Settings().*field;
            return get().*field;
        },
        [alive, get, put, field](const T& value) {
            if (!alive) return;
            Settings changed = get();
            changed.*field = value;
            put(changed);
        });
}
