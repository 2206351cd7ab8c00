/*
 * Lets a client add named values at run time and then use them like properties of the object. Each
 * new name gets the next dispatch id, and GetIDsOfNames and Invoke try the interface's own members
 * before these entries. Entries stay in order of creation, so an id leads straight to its entry,
 * while m_byName holds their indices sorted by name for binary search. Adding "b" and then "a"
 * leaves the entries as b, a and m_byName as 1, 0.
 */
#include "app/gui/automation/ComOptionsMap.h"

#include <algorithm>

namespace vorn::automation {

using namespace com;

ComOptionsMap::Entry* ComOptionsMap::byName(const std::u16string& name) {
    // Names compare by their UTF-16 code units: case matters.
    auto it = std::lower_bound(m_byName.begin(), m_byName.end(), name,
                               [&](std::size_t i, const std::u16string& n) { return m_entries[i].name < n; });
    return it != m_byName.end() && m_entries[*it].name == name ? &m_entries[*it] : nullptr;
}

// The offset from the first property id is the entry's index: kFirstPropertyId + 2 finds the third
// entry. Ids below the first wrap to large unsigned offsets and fail the same range check. This
// relies on entries never being removed or reordered.
ComOptionsMap::Entry* ComOptionsMap::byId(DispId dispid) {
    const uint32_t offset = uint32_t(dispid) - uint32_t(kFirstPropertyId);
    return offset < m_entries.size() ? &m_entries[offset] : nullptr;
}

HRESULT ComOptionsMap::GetProperty(const String& name, AutomationValue* value) {
    if (!value) return hresult::E_INVALIDARG;
    Entry* entry = byName(toUtf16(name));
    if (!entry) return hresult::DISP_E_MEMBERNOTFOUND;
    *value = entry->value;
    return hresult::S_OK;
}

HRESULT ComOptionsMap::SetProperty(const String& name, const AutomationValue& value) {
    const std::u16string key = toUtf16(name);
    // A known name keeps its id and only its value changes, so ids a client has already looked up
    // stay valid.
    if (Entry* entry = byName(key)) {
        entry->value = value;
        return hresult::S_OK;
    }
    // Taken before the push, while the size still equals the new entry's index.
    const DispId dispid = DispId(uint32_t(kFirstPropertyId) + uint32_t(m_entries.size()));
    m_entries.push_back({dispid, key, value});
    const std::size_t index = m_entries.size() - 1;
    auto at = std::lower_bound(m_byName.begin(), m_byName.end(), key,
                               [&](std::size_t i, const std::u16string& n) { return m_entries[i].name < n; });
    m_byName.insert(at, index);
    return hresult::S_OK;
}

HRESULT ComOptionsMap::GetIDsOfNames(const Guid& iid, const std::u16string* names, uint32_t count, uint32_t lcid,
                                     DispId* ids) {
    if (!(iid == IID_NULL)) return hresult::DISP_E_UNKNOWNINTERFACE;
    // Each name is looked up on its own, as a member and not as an argument of the first name.
    // Interface names match without regard to case, so a property called "getproperty" is hidden
    // here and can be reached only through GetProperty and SetProperty.
    for (uint32_t i = 0; i < count; ++i) {
        // The interface's own members first, then the properties.
        if (hresult::succeeded(ComDispatchObject::GetIDsOfNames(iid, &names[i], 1, lcid, &ids[i]))) continue;
        if (Entry* entry = byName(names[i])) {
            ids[i] = entry->dispid;
            continue;
        }
        ids[i] = DISPID_UNKNOWN;
        // Stops at the first unknown name; the ids after it are not written.
        return hresult::DISP_E_UNKNOWNNAME;
    }
    return hresult::S_OK;
}

HRESULT ComOptionsMap::Invoke(DispId member, const Guid& iid, uint32_t lcid, DispatchKind kind,
                              std::vector<AutomationValue>& arguments, AutomationValue* result,
                              ExcepInfo* exception, uint32_t* argumentError) {
    const TypeInfo* info = nullptr;
    GetTypeInfo(0, lcid, &info);
    // A member of the interface answers for itself, its failures included.
    if (info && info->hasDispId(member))
        return ComDispatchObject::Invoke(member, iid, lcid, kind, arguments, result, exception, argumentError);
    if (argumentError) *argumentError = 0;
    Entry* entry = byId(member);
    if (!entry) return hresult::DISP_E_MEMBERNOTFOUND;
    if (kind == DispatchKind::PropertyGet) {
        // A caller that wants no result succeeds at once, before the arguments are looked at.
        if (!result) return hresult::S_OK;
        if (!arguments.empty()) return hresult::E_INVALIDARG;
        *result = entry->value;
        return hresult::S_OK;
    }
    if (kind == DispatchKind::PropertyPut) {
        if (arguments.size() != 1) return hresult::DISP_E_PARAMNOTOPTIONAL;
        entry->value = arguments.front();
        return hresult::S_OK;
    }
    return hresult::DISP_E_MEMBERNOTFOUND;
}

const DispatchTable<ComOptionsMap>& ComOptionsMap::dispatchTable() {
    using C = ComOptionsMap;
    static const DispatchTable<C> table = {
        bind(1, kMethod, &C::GetProperty),
        bind(2, kMethod, &C::SetProperty),
    };
    return table;
}

}  // namespace vorn::automation
