#pragma once
// The names under which users see the classes of definition objects
// ("Table", "Channel", "Log Map Target" ...). Each class enters its row once,
// from a static registrar in its own source, before the program looks any
// name up; the lookup is by exact dynamic class, so a class derived from a
// registered one gets the fallback name.

#include "framework/core/String.h"

#include <typeinfo>

namespace vorncom {

class MetaObject;

// Enters the display name of a class; a class entered twice keeps its first
// name.
void registerTypeDisplayName(const std::type_info& type, const char* displayName);

// The registered name, or the implementation's (demangled) name of the type.
vorn::String typeDisplayName(const std::type_info& type);
vorn::String typeDisplayName(const MetaObject& object);

// Registers T under name at static initialisation.
template <class T>
struct TypeDisplayNameRegistrar {
    explicit TypeDisplayNameRegistrar(const char* name) { registerTypeDisplayName(typeid(T), name); }
};

}  // namespace vorncom
