#pragma once
// The automation face of one object of the loaded ECU definition: values at
// a site as raw numbers, real numbers or text, the conversions between
// them, the axes (one wrapper per axis, kept), identity, units, memory
// placement, flags and limits. A site is read from the optional "axes"
// argument: an array of indices, an object with "x", "y" and "z", or one
// number or numeric text; a site that names no cell of the object is
// refused with the reason, before anything is read or written.
//
// The wrapper keeps the definition loaded; when the definition (or the
// object) has gone nevertheless, every member answers E_POINTER.

#include "app/gui/automation/CalvixInterfaces.h"
#include "app/gui/automation/ComObject.h"
#include "ecu/definition/SiteIndex.h"
#include "framework/core/GuardedPtr.h"

#include <vector>

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

namespace vorn::automation {

// The site an "axes" argument names on the object. On an object with axes
// it is one whole number per axis, each within its axis; on one without, the
// empty site (or the whole numbers given, for the object to judge). A site
// left out is allowed only where absentAllowed says so (a conversion that
// reads no cell). False, with the reason saying what the site needs, and
// nothing in site.
bool siteFor(const vorncom::MetaObject& object, const AutomationValue* axes, vorncom::SiteIndex& site, String& why,
             bool absentAllowed = false);

// A text that is a number from its first character to its last (white space
// around it aside): decimal, with a sign, fraction and exponent at will, or
// hexadecimal (0x, $ or a closing h) or binary (b or 0b) digits. Its value,
// or false.
bool numberText(const String& text, double& value);

class ComEcuObject final : public ComDispatchObject<ICalvixEcuObject, ComEcuObject> {
public:
    // The definition is the object's own, else the one given (an axis
    // takes its parent's).
    explicit ComEcuObject(vorncom::MetaObject* object, vorncom::Vyn* owner = nullptr);
    ~ComEcuObject() override;

    HRESULT GetReal(const AutomationValue* axes, AutomationValue* value) override;
    HRESULT SetReal(const AutomationValue& value, const AutomationValue* axes) override;
    HRESULT GetRaw(const AutomationValue* axes, AutomationValue* value) override;
    HRESULT SetRaw(const AutomationValue& value, const AutomationValue* axes) override;
    HRESULT GetString(const AutomationValue* axes, String* value) override;
    HRESULT SetString(const AutomationValue& value, const AutomationValue* axes) override;
    HRESULT get_AxisCount(uint32_t* value) override;
    HRESULT get_SiteCount(uint32_t* value) override;
    HRESULT GetAxis(uint32_t axis, IDispatch** value) override;
    HRESULT GetAttribute(const AutomationValue& name, String* result) override;
    HRESULT HasAttribute(const AutomationValue& name, int32_t* result) override;
    HRESULT RawFromReal(const AutomationValue& real, const AutomationValue* axes, AutomationValue* raw) override;
    HRESULT RealFromRaw(const AutomationValue& raw, const AutomationValue* axes, AutomationValue* real) override;
    HRESULT StringFromRaw(const AutomationValue& raw, const AutomationValue* axes, String* result) override;
    HRESULT get_index(uint32_t* value) override;
    HRESULT get_name(String* value) override;
    HRESULT get_Description(String* value) override;
    HRESULT get_Units(String* value) override;
    HRESULT get_ElementSize(uint32_t* value) override;
    HRESULT get_Address(uint64_t* value) override;
    HRESULT get_IsBit(int16_t* value) override;
    HRESULT get_IsReadOnly(int16_t* value) override;
    HRESULT get_IsSigned(int16_t* value) override;
    HRESULT get_MaxRaw(AutomationValue* value) override;
    HRESULT get_MinRaw(AutomationValue* value) override;
    HRESULT get_MaxReal(AutomationValue* value) override;
    HRESULT get_MinReal(AutomationValue* value) override;

    static const DispatchTable<ComEcuObject>& dispatchTable();
    // The application's last error: a value operation's own reason.
    String lastErrorText() const override;

    // The wrapped object; null once it has gone.
    vorncom::MetaObject* object() const;

private:
    template <class F>
    HRESULT withObject(F&& body);
    template <class Out, class F>
    HRESULT read(Out* out, F&& body);
    // The body with the site the argument names; a site that names no cell
    // is refused with the reason as the last error.
    template <class F>
    HRESULT atSite(const char* member, const AutomationValue* axes, bool absentAllowed, F&& body);
    static HRESULT refuse(const char* member, const vorncom::MetaObject& object, const String& why, HRESULT hr);

    RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    GuardedPtr<vorncom::MetaObject> m_object;
    std::vector<ComEcuObject*> m_axes;  // one reference each, null until asked for
};

}  // namespace vorn::automation
