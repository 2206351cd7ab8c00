/*
 * Keeps one process-wide table from class to display name, guarded by a mutex, and falls back to
 * the demangled class name for a class without a row.
 */
#include "ecu/definition/TypeDisplayName.h"

#include "ecu/definition/MetaObject.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

namespace vorncom {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::type_index, vorn::String> names;
};

Registry& registry() {
    // Created on first use, so registrars in other sources can run in any order during static
    // initialisation.
    static Registry instance;
    return instance;
}

vorn::String demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return vorn::String(status == 0 && name ? name.get() : type.name());
}

}  // namespace

void registerTypeDisplayName(const std::type_info& type, const char* displayName) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.names.emplace(std::type_index(type), vorn::String(displayName));
}

vorn::String typeDisplayName(const std::type_info& type) {
    Registry& r = registry();
    {
        // The lock covers only the search and the copying of the name; demangling needs no shared
        // state.
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.names.find(std::type_index(type));
        if (it != r.names.end()) return it->second;
    }
    return demangled(type);
}

// typeid on a reference to a polymorphic object gives its dynamic class.
vorn::String typeDisplayName(const MetaObject& object) { return typeDisplayName(typeid(object)); }

}  // namespace vorncom
