#include "framework/services/com/AutomationValue.h"

namespace vorn::com {

AutomationValue AutomationValue::integer(VarType type, int64_t value) {
    AutomationValue v(type);
    switch (type) {
    case VT_I1: v.m_integer = int8_t(value); break;
    case VT_I2: v.m_integer = int16_t(value); break;
    case VT_I4:
    case VT_INT: v.m_integer = int32_t(value); break;
    case VT_UI1: v.m_integer = uint8_t(value); break;
    case VT_UI2: v.m_integer = uint16_t(value); break;
    case VT_UI4:
    case VT_UINT: v.m_integer = uint32_t(value); break;
    default: return AutomationValue();
    }
    return v;
}

AutomationValue AutomationValue::real(VarType type, double value) {
    if (type != VT_R4 && type != VT_R8) return AutomationValue();
    AutomationValue v(type);
    v.m_real = type == VT_R4 ? double(float(value)) : value;
    return v;
}

AutomationValue AutomationValue::boolean(bool value) {
    AutomationValue v(VT_BOOL);
    v.m_integer = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

AutomationValue AutomationValue::text(std::u16string value) {
    AutomationValue v(VT_BSTR);
    v.m_text = std::move(value);
    return v;
}

}  // namespace vorn::com
