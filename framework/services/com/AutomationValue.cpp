/*
 * Holds one tagged value: m_type says which of the integer, real, text, object or array fields
 * carries the payload, and the static factories are what sets the two together. A factory given a
 * type or shape it can't hold returns the empty value instead of failing. Object values own one
 * counted reference, so copying, moving and destroying must keep AddRef and Release in balance.
 * Array contents sit behind a shared pointer to const data, so copying an array value copies the
 * pointer and not the elements.
 */
#include "framework/services/com/AutomationValue.h"

#include "framework/services/com/ComInterfaces.h"

#include <utility>

namespace vorn::com {

AutomationValue::AutomationValue(const AutomationValue& other)
    : m_type(other.m_type),
      m_integer(other.m_integer),
      m_real(other.m_real),
      m_text(other.m_text),
      m_object(other.m_object),
      m_array(other.m_array) {
    // The pointer was copied bare above; this reference is the one the new value's destructor
    // gives back.
    if (m_object) m_object->AddRef();
}

AutomationValue::AutomationValue(AutomationValue&& other) noexcept
    : m_type(std::exchange(other.m_type, VT_EMPTY)),
      m_integer(std::exchange(other.m_integer, 0)),
      m_real(std::exchange(other.m_real, 0.0)),
      m_text(std::move(other.m_text)),
      m_object(std::exchange(other.m_object, nullptr)),
      m_array(std::move(other.m_array)) {}

// Builds the copy first and then moves it in, so the new object's reference is added before the
// old one is released. Two values holding the same object therefore never drop its count to zero
// on the way.
AutomationValue& AutomationValue::operator=(const AutomationValue& other) {
    if (this != &other) {
        AutomationValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

AutomationValue& AutomationValue::operator=(AutomationValue&& other) noexcept {
    if (this != &other) {
        // Must come before m_object is overwritten, or the old reference would leak.
        releaseObject();
        m_type = std::exchange(other.m_type, VT_EMPTY);
        m_integer = std::exchange(other.m_integer, 0);
        m_real = std::exchange(other.m_real, 0.0);
        m_text = std::move(other.m_text);
        other.m_text.clear();
        m_object = std::exchange(other.m_object, nullptr);
        m_array = std::move(other.m_array);
        other.m_array.reset();
    }
    return *this;
}

AutomationValue::~AutomationValue() { releaseObject(); }

// Clears the field before calling Release, so code run by Release no longer finds the pointer
// here, and a second call does nothing.
void AutomationValue::releaseObject() {
    if (IDispatch* object = std::exchange(m_object, nullptr)) object->Release();
}

// Types must match exactly: 5 as VT_I2 differs from 5 as VT_I4. Objects compare by pointer, and
// array elements compare recursively through this operator.
bool AutomationValue::operator==(const AutomationValue& other) const {
    if (m_type != other.m_type || m_integer != other.m_integer || m_real != other.m_real ||
        m_text != other.m_text || m_object != other.m_object)
        return false;
    // The array type is set only together with m_array, so the dereferences below need no null
    // check.
    if (!isArray()) return true;
    return m_array->sizes == other.m_array->sizes && m_array->lowerBounds == other.m_array->lowerBounds &&
           m_array->elements == other.m_array->elements;
}

AutomationValue AutomationValue::array(std::vector<AutomationValue> elements) {
    // Read before the vector is moved, since argument evaluation order is not fixed.
    const uint32_t size = uint32_t(elements.size());
    return array({size}, std::move(elements));
}

AutomationValue AutomationValue::array(std::vector<uint32_t> sizes, std::vector<AutomationValue> elements,
                                       std::vector<int32_t> lowerBounds) {
    // With no sizes the product below would stay 1 and accept a single element, so this case is
    // turned away first.
    if (sizes.empty()) return AutomationValue();
    uint64_t total = 1;
    for (uint32_t size : sizes) total *= size;
    // Sizes {2, 3} need exactly 6 elements; a size of 0 needs an empty list.
    if (total != elements.size()) return AutomationValue();
    if (lowerBounds.empty()) lowerBounds.assign(sizes.size(), 0);
    if (lowerBounds.size() != sizes.size()) return AutomationValue();
    AutomationValue v(VarType(VT_ARRAY | VT_VARIANT));
    auto data = std::make_shared<ArrayData>();
    data->sizes = std::move(sizes);
    data->lowerBounds = std::move(lowerBounds);
    data->elements = std::move(elements);
    v.m_array = std::move(data);
    return v;
}

// Also the bounds guard of dimensionSize and lowerBound: for a non-array it is 0, so they return 0
// without touching m_array.
uint32_t AutomationValue::dimensionCount() const { return isArray() ? uint32_t(m_array->sizes.size()) : 0; }

uint32_t AutomationValue::dimensionSize(uint32_t dimension) const {
    return dimension < dimensionCount() ? m_array->sizes[dimension] : 0;
}

int32_t AutomationValue::lowerBound(uint32_t dimension) const {
    return dimension < dimensionCount() ? m_array->lowerBounds[dimension] : 0;
}

const std::vector<AutomationValue>& AutomationValue::elements() const {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<AutomationValue> none;
    return isArray() ? m_array->elements : none;
}

// The cast cuts, then widens back to 64 bits by the kind's sign: 300 as VT_I1 becomes 44, and -1
// as VT_UI1 becomes 255.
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
    case VT_I8:
    case VT_UI8: v.m_integer = value; break;
    default: return AutomationValue();
    }
    return v;
}

AutomationValue AutomationValue::real(VarType type, double value) {
    if (type != VT_R4 && type != VT_R8 && type != VT_DATE) return AutomationValue();
    AutomationValue v(type);
    // Rounds to float precision, so 0.1 as VT_R4 no longer equals the double 0.1.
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

AutomationValue AutomationValue::error(int32_t code) {
    AutomationValue v(VT_ERROR);
    v.m_integer = code;
    return v;
}

AutomationValue AutomationValue::object(IDispatch* object) {
    // This added reference is what adoptObject takes over, leaving the caller's own untouched.
    if (object) object->AddRef();
    return adoptObject(object);
}

AutomationValue AutomationValue::adoptObject(IDispatch* object) {
    AutomationValue v(VT_DISPATCH);
    v.m_object = object;
    return v;
}

}  // namespace vorn::com
