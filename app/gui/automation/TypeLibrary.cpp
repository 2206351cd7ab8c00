/*
 * Finds an interface's type information by walking the compiled-in table for an equal IID or name;
 * the first match wins, none gives null.
 */
#include "app/gui/automation/TypeLibrary.h"

namespace vorn::automation {

const com::TypeInfo* interfaceTypeInfo(const com::Guid& iid) {
    for (const com::TypeInfo& info : typeLibraryInterfaces())
        if (info.iid == iid) return &info;
    return nullptr;
}

const com::TypeInfo* interfaceTypeInfo(std::string_view name) {
    for (const com::TypeInfo& info : typeLibraryInterfaces())
        if (name == info.name) return &info;
    return nullptr;
}

}  // namespace vorn::automation
