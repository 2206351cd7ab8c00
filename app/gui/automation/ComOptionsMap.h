#pragma once
// A bag of named values a client fills and passes as the options argument
// of other members. Besides GetProperty and SetProperty, every property is
// reachable late-bound under its own name (case matters), so the option
// readers read it as any options object's property. Properties get the
// DISPIDs 0x80000000, 0x80000001, ... in the order they were first set;
// none is ever removed. A property not set yet has no DISPID, so a late-bound
// put cannot create it.

#include "app/gui/automation/CalvixInterfaces.h"
#include "app/gui/automation/ComObject.h"

#include <string>
#include <vector>

namespace vorn::automation {

class ComOptionsMap final : public ComDispatchObject<ICalvixOptionsMap, ComOptionsMap> {
public:
    static constexpr com::DispId kFirstPropertyId = com::DispId(0x80000000u);

    HRESULT GetProperty(const String& name, AutomationValue* value) override;
    HRESULT SetProperty(const String& name, const AutomationValue& value) override;

    HRESULT GetIDsOfNames(const com::Guid& iid, const std::u16string* names, uint32_t count, uint32_t lcid,
                          com::DispId* ids) override;
    HRESULT Invoke(com::DispId member, const com::Guid& iid, uint32_t lcid, com::DispatchKind kind,
                   std::vector<AutomationValue>& arguments, AutomationValue* result, com::ExcepInfo* exception,
                   uint32_t* argumentError) override;

    static const DispatchTable<ComOptionsMap>& dispatchTable();

private:
    struct Entry {
        com::DispId dispid;
        std::u16string name;
        AutomationValue value;
    };
    Entry* byName(const std::u16string& name);
    Entry* byId(com::DispId dispid);

    std::vector<Entry> m_entries;        // in creation order
    std::vector<std::size_t> m_byName;   // indices into m_entries, sorted by name
};

}  // namespace vorn::automation
