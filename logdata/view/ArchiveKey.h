#pragma once
// One key of the log view's archive: an element holding its value. On load
// a value that is absent, does not read or is refused by the check leaves
// the field as it was, so a damaged layout keeps the defaults of the keys it
// spoils and loads the rest.

#include "framework/core/Archive.h"
#include "framework/core/Exception.h"

#include <utility>

namespace yev {

template <class T, class Check>
void archiveKey(vorn::Archive& archive, const wchar_t* name, T& field, Check check) {
    vorn::ArchiveElement element(archive, name);
    if (!element) return;
    if (!archive.isLoading()) {
        archive.writeValue(field);
        return;
    }
    T value = field;
    try {
        archive.readValue(value);
    } catch (const vorn::Exception&) {
        return;
    }
    if (check(value)) field = std::move(value);
}

template <class T>
void archiveKey(vorn::Archive& archive, const wchar_t* name, T& field) {
    archiveKey(archive, name, field, [](const T&) { return true; });
}

}  // namespace yev
