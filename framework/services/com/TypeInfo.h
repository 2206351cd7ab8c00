#pragma once
// Type information as a type library describes an interface: its IID, its
// members in virtual-table order with their DISPIDs, kinds, parameters and
// help strings. The automation server's IDispatch runs on it: names are
// found without regard to case, and a call is checked against the member's
// kind and parameter count before it runs.

#include "framework/services/com/ComInterfaces.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorn::com {

// How a parameter's value crosses a late-bound call.
enum class ParamType : uint8_t {
    Long,       // long
    Int,        // int, or an enumeration's 32-bit constant
    UInt,       // unsigned int
    Double,
    Text,       // BSTR
    Value,      // VARIANT
    Array,      // SAFEARRAY(VARIANT)
    Object,     // an interface pointer
    ValueRef,   // VARIANT* given by the caller
    LongOut,
    IntOut,
    UIntOut,
    UInt64Out,
    DoubleOut,
    BoolOut,    // VARIANT_BOOL*
    TextOut,
    ValueOut,
    ObjectOut,
};

enum ParamFlags : uint8_t { kIn = 1, kOut = 2, kRetval = 4, kOptional = 8 };

struct ParamInfo {
    const char* name;  // empty for a property's put value
    const char* declaration;
    ParamType type;
    uint8_t flags;
};

struct MemberInfo {
    const char* name;
    DispId dispid;
    DispatchKind kind;
    std::span<const ParamInfo> params;
    const char* help;  // empty when the member has none

    // Arguments a caller passes (all but the [out,retval] one), and how many
    // of them may be left out.
    std::size_t argumentCount() const;
    std::size_t optionalCount() const;
    bool hasResult() const;
};

struct TypeInfo {
    const char* name;
    Guid iid;
    std::span<const MemberInfo> members;

    // DispGetIDsOfNames: the first name is a member (any case), the others
    // its parameters; unknown names get DISPID_UNKNOWN and the answer is
    // DISP_E_UNKNOWNNAME.
    HRESULT idsOfNames(const std::u16string* names, uint32_t count, DispId* ids) const;
    // The member of that DISPID and kind; null when there is none.
    const MemberInfo* member(DispId dispid, DispatchKind kind) const;
    // Whether any member has that DISPID.
    bool hasDispId(DispId dispid) const;
};

// Names compared as COM compares them: ASCII letters without regard to case.
bool sameNameIgnoringCase(std::u16string_view a, std::string_view b);

}  // namespace vorn::com
