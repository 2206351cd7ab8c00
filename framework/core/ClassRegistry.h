#pragma once
// Creation by class name: a registry maps a persistent class name to a
// creator and a class back to its name. Names are matched without regard to
// case unless the registry is made case-sensitive; the name given for a
// class keeps the case it was registered with.
// Registrations run as static initialisers (CALVIX_REGISTER,
// StaticRegistration.h), so the objects that hold them must be linked whole:
// their libraries are made with REGISTERS (calvix_library,
// cmake/CalvixTargets.cmake).
#include "framework/core/Exception.h"
#include "framework/core/StaticRegistration.h"
#include "framework/core/String.h"

#include <map>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn {

template <class Base, class Entry, bool IgnoreCase = true>
class ClassRegistry {
public:
    // Replaces an earlier name of the type and an earlier entry of the key.
    void registerClass(const std::type_info& type, const String& name, Entry entry) {
        m_names[std::type_index(type)] = name;
        m_entries[key(name)] = std::move(entry);
    }

    // The registered name of the object's dynamic type, or an empty string.
    String className(const Base& object) const { return nameOfType(typeid(object)); }
    String nameOfType(const std::type_info& type) const {
        const auto it = m_names.find(std::type_index(type));
        return it == m_names.end() ? String() : it->second;
    }
    // The name to write as the attribute "class"; a type without one cannot
    // be written.
    String classNameForWriting(const Base& object) const {
        String name = className(object);
        if (name.empty())
            throw InternalException(
                String(wxString::Format("Unrecognized type when writing, '%s'", typeid(object).name())));
        return name;
    }

    // Null when the name is not registered.
    const Entry* entry(const String& name) const {
        const auto it = m_entries.find(key(name));
        return it == m_entries.end() ? nullptr : &it->second;
    }
    // The creator of the name applied to args; null for an unknown name.
    template <class... Args>
    Base* create(const String& name, Args&&... args) const {
        const Entry* found = entry(name);
        return found && *found ? (*found)(std::forward<Args>(args)...) : nullptr;
    }
    size_t size() const { return m_entries.size(); }
    // The registered names as they were spelled, in no particular order.
    std::vector<String> names() const {
        std::vector<String> out;
        out.reserve(m_names.size());
        for (const auto& [type, name] : m_names) out.push_back(name);
        return out;
    }

private:
    static String key(const String& name) {
        if constexpr (IgnoreCase)
            return String(name.Lower());
        else
            return name;
    }

    std::unordered_map<std::type_index, String> m_names;
    std::map<String, Entry> m_entries;
};

}  // namespace vorn
