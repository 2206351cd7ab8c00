#pragma once
// A late-bound call as a client makes it: the member found by name, the
// arguments in their natural order, the answer with its exception code.

#include "app/gui/automation/AutomationValues.h"
#include "framework/services/com/ComInterfaces.h"

#include <string>
#include <vector>

namespace vorn::automation::testing {

struct Answer {
    HRESULT hr = 0;
    HRESULT scode = 0;  // the member's own HRESULT when hr is DISP_E_EXCEPTION
    com::AutomationValue result;
    String description;
    // The member's HRESULT whichever way it came back.
    HRESULT member() const { return hr == hresult::DISP_E_EXCEPTION ? scode : hr; }
};

inline Answer lateCall(com::IDispatch* object, const char* name, com::DispatchKind kind,
                       std::vector<com::AutomationValue> args = {}) {
    Answer a;
    com::DispId id = com::DISPID_UNKNOWN;
    const std::u16string wide = toUtf16(String(name));
    a.hr = object->GetIDsOfNames(com::IID_NULL, &wide, 1, 0, &id);
    if (hresult::failed(a.hr)) return a;
    com::ExcepInfo exception;
    uint32_t bad = 0;
    a.hr = object->Invoke(id, com::IID_NULL, 0, kind, args, &a.result, &exception, &bad);
    a.scode = exception.scode;
    a.description = stringFromBstr(exception.description);
    return a;
}

inline Answer method(com::IDispatch* object, const char* name, std::vector<com::AutomationValue> args = {}) {
    return lateCall(object, name, com::DispatchKind::Method, std::move(args));
}
inline Answer get(com::IDispatch* object, const char* name, std::vector<com::AutomationValue> args = {}) {
    return lateCall(object, name, com::DispatchKind::PropertyGet, std::move(args));
}
inline Answer put(com::IDispatch* object, const char* name, com::AutomationValue value) {
    return lateCall(object, name, com::DispatchKind::PropertyPut, {std::move(value)});
}

inline com::AutomationValue i4(int64_t v) { return com::AutomationValue::integer(com::VT_I4, v); }
inline com::AutomationValue r8(double v) { return com::AutomationValue::real(com::VT_R8, v); }
inline com::AutomationValue text(const char* v) { return com::AutomationValue::text(toUtf16(String(v))); }
inline com::AutomationValue list(std::vector<com::AutomationValue> v) { return com::AutomationValue::array(std::move(v)); }

// A number result as a double whatever its kind.
inline double number(const com::AutomationValue& v) {
    com::AutomationValue r;
    return changeType(v, com::VT_R8, r) ? r.realValue() : -99999.0;
}

}  // namespace vorn::automation::testing
