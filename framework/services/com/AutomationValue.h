#pragma once
// The automation value: the tagged variant the automation server exchanges
// with other programs (an OLE Automation VARIANT's kinds and numbers), text
// as UTF-16 with its own length, so NUL characters are kept. Only the kinds
// scripts and the server exchange are held; any other kind reads as empty.
// An object value (VT_DISPATCH) holds one reference to its object. An array
// (VT_ARRAY | VT_VARIANT, a SAFEARRAY of VARIANT) keeps its dimensions and
// lower bounds; its elements are shared between copies and never change.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn::com {

class IDispatch;

// The VARTYPE codes of OLE Automation.
enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VARIANT = 12,
    VT_ARRAY = 0x2000,
};

inline constexpr int16_t VARIANT_TRUE = -1;
inline constexpr int16_t VARIANT_FALSE = 0;

class AutomationValue {
public:
    AutomationValue() = default;
    AutomationValue(const AutomationValue& other);
    AutomationValue(AutomationValue&& other) noexcept;
    AutomationValue& operator=(const AutomationValue& other);
    AutomationValue& operator=(AutomationValue&& other) noexcept;
    ~AutomationValue();

    static AutomationValue null() { return AutomationValue(VT_NULL); }
    // Integer kinds (VT_I1 ... VT_UINT, VT_I8, VT_UI8) keep the value cut to
    // their width.
    static AutomationValue integer(VarType type, int64_t value);
    static AutomationValue real(VarType type, double value);  // VT_R4, VT_R8 or VT_DATE
    static AutomationValue boolean(bool value);
    static AutomationValue text(std::u16string value);
    // VT_ERROR with the code (DISP_E_PARAMNOTFOUND for a left-out argument).
    static AutomationValue error(int32_t code);
    // VT_DISPATCH: adds a reference to the object (null gives a null object).
    static AutomationValue object(IDispatch* object);
    // VT_DISPATCH taking over the reference the caller holds.
    static AutomationValue adoptObject(IDispatch* object);
    // VT_ARRAY | VT_VARIANT of one dimension, lower bound 0.
    static AutomationValue array(std::vector<AutomationValue> elements);
    // Of several dimensions (the first varies slowest in the element list,
    // as nested lists give them); the element count must be the product of
    // the sizes, else the empty value. Lower bounds are 0 when not given.
    static AutomationValue array(std::vector<uint32_t> sizes, std::vector<AutomationValue> elements,
                                 std::vector<int32_t> lowerBounds = {});

    VarType type() const { return m_type; }
    // The integer kinds' value, signed or unsigned by kind (VT_UI8 as its
    // bits); 0 for others.
    int64_t integerValue() const { return m_integer; }
    double realValue() const { return m_real; }
    // VARIANT_TRUE or VARIANT_FALSE for VT_BOOL.
    int16_t boolValue() const { return int16_t(m_integer); }
    const std::u16string& textValue() const { return m_text; }
    // The object of VT_DISPATCH, no reference added; null otherwise.
    IDispatch* objectValue() const { return m_object; }

    bool isArray() const { return (m_type & VT_ARRAY) != 0; }
    // 0 for values that are no array.
    uint32_t dimensionCount() const;
    uint32_t dimensionSize(uint32_t dimension) const;
    int32_t lowerBound(uint32_t dimension) const;
    // Every element, the first dimension slowest; empty for no array.
    const std::vector<AutomationValue>& elements() const;

    bool operator==(const AutomationValue& other) const;

private:
    explicit AutomationValue(VarType type) : m_type(type) {}
    void releaseObject();

    VarType m_type = VT_EMPTY;
    int64_t m_integer = 0;
    double m_real = 0;
    std::u16string m_text;
    IDispatch* m_object = nullptr;
    struct ArrayData {
        std::vector<uint32_t> sizes;
        std::vector<int32_t> lowerBounds;
        std::vector<AutomationValue> elements;
    };
    std::shared_ptr<const ArrayData> m_array;
};

}  // namespace vorn::com
