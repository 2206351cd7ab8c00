/*
 * Carries values between automation clients and the program, and reads a client's options by name.
 * Results leave through writeVariant; incoming values are read as they stand by readVariant, or
 * coerced first by changeType. The option readers go through getProperty, where a null object, an
 * unknown name and a failed get all end as "absent", so the caller falls back to a default or a
 * null Variant. fileOptionsFromOptions cannot report a bad value, so optionsArgumentTaken has to
 * run before it for the client to be told. JsonOptions puts a JSON object behind IDispatch, so the
 * same readers serve it.
 */
#include "app/gui/automation/AutomationValues.h"

#include "app/gui/automation/AutomationCall.h"
#include "app/gui/automation/CalvixInterfaces.h"
#include "app/gui/automation/ComObject.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vorn::automation {

using namespace com;

std::u16string toUtf16(const String& text) {
    std::u16string out;
    out.reserve(text.length());
    for (const auto ch : text) {
        const uint32_t c = uint32_t(static_cast<wchar_t>(ch));
        // A character above 0xFFFF takes two units: 0x1F600 less 0x10000 is 0xF600, whose upper
        // bits give 0xD83D and whose low ten bits give 0xDE00. A lone surrogate is copied as one
        // unit.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

String stringFromBstr(const std::u16string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Joins only a high half directly followed by a low half. The length test comes before
        // text[i + 1] is read, so a high half at the very end is copied alone.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            out.push_back(wchar_t(0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00)));
            ++i;
        } else {
            out.push_back(wchar_t(c));
        }
    }
    return String(out.data(), out.size());
}

Variant readVariant(const AutomationValue& value) {
    switch (value.type()) {
    case VT_I1:
    case VT_I2:
    case VT_UI1:
    case VT_UI2: return Variant(int32_t(value.integerValue()));
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT: return Variant(uint32_t(value.integerValue()));
    case VT_I8: return Variant(int64_t(value.integerValue()));
    case VT_UI8: return Variant(uint64_t(value.integerValue()));
    case VT_R4: return Variant(float(value.realValue()));
    case VT_R8: return Variant(value.realValue());
    case VT_BSTR: return Variant(stringFromBstr(value.textValue()));
    case VT_BOOL: return Variant(value.boolValue() != 0);
    default: return Variant();
    }
}

AutomationValue writeVariant(const Variant& value) {
    switch (value.type()) {
    case Variant::Null: return AutomationValue::null();
    case Variant::Bool: return AutomationValue::boolean(value.toBool());
    case Variant::Int32: return AutomationValue::integer(VT_I4, value.toInt());
    case Variant::UInt32:
    case Variant::Colour:
    case Variant::CanId: return AutomationValue::integer(VT_UI4, value.toUInt());
    case Variant::Int64: return AutomationValue::integer(VT_I8, value.toInt64());
    // The cast keeps the 64 bits and only the VT_UI8 tag says they are unsigned:
    // 18446744073709551615 is carried as -1. Readers have to cast back to uint64_t, as readVariant
    // and changeType do.
    case Variant::UInt64: return AutomationValue::integer(VT_UI8, int64_t(value.toUInt64()));
    case Variant::Double: return AutomationValue::real(VT_R8, value.toDouble());
    case Variant::Float: return AutomationValue::real(VT_R4, value.toFloat());
    case Variant::String: return AutomationValue::text(toUtf16(value.toString()));
    default: return AutomationValue();
    }
}

namespace {

// VT_BOOL is not among them: changeType gives it a branch of its own, where true counts as -1.
bool isInteger(VarType t) {
    switch (t) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_I8:
    case VT_UI8: return true;
    default: return false;
    }
}

std::string asciiOf(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        // One character outside ASCII empties the whole result, so numberFromText refuses the text
        // instead of parsing what is left of it.
        if (c > 0x7F) return std::string();
        out.push_back(char(c));
    }
    return out;
}

// A number from text: decimal integers exactly, else a real.
bool numberFromText(const std::u16string& text, bool& integral, int64_t& integer, double& real) {
    std::string s = asciiOf(text);
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty()) return false;
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    if (*begin == '+') ++begin;
    // std::from_chars takes no leading plus sign, hence the skip above, and ignores the locale.
    // The integer parse must use up the whole text: "12" ends here, while "1.5" stops at the point
    // and "9223372036854775808" overflows, so both go on to the real parse.
    auto [p, ec] = std::from_chars(begin, end, integer);
    if (ec == std::errc() && p == end) {
        integral = true;
        real = double(integer);
        return true;
    }
    auto [q, ec2] = std::from_chars(begin, end, real);
    // from_chars also accepts "inf" and "nan"; the isfinite test refuses them.
    if (ec2 == std::errc() && q == end && std::isfinite(real)) {
        integral = false;
        return true;
    }
    return false;
}

// Without a precision, std::to_chars writes the shortest text that reads back as the same double:
// 0.1 gives "0.1". That takes at most 24 characters, so the buffer cannot run out.
std::u16string textOfReal(double v) {
    char buffer[32];
    auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::u16string out;
    for (char* c = buffer; c < p; ++c) out.push_back(char16_t(*c));
    return out;
}

std::u16string textOfInteger(int64_t v, bool isUnsigned) {
    const std::string s = isUnsigned ? std::to_string(uint64_t(v)) : std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

// Tells whether a number lies in the range of an integer type. The test runs on a double, which
// holds the 32-bit limits exactly. A NaN fails these comparisons and so does not fit.
bool fits(VarType type, bool integral, int64_t i, double r, bool unsignedSource) {
    double v = integral ? (unsignedSource ? double(uint64_t(i)) : double(i)) : r;
    switch (type) {
    case VT_I4:
    case VT_INT: return v >= -2147483648.0 && v <= 2147483647.0;
    case VT_UI4:
    case VT_UINT: return v >= 0 && v <= 4294967295.0;
    // A negative i from an unsigned source stands for 2^63 or more, which VT_I8 cannot hold, so it
    // is refused before the double is looked at.
    case VT_I8: return !(integral && unsignedSource && i < 0) && v >= -9.2233720368547758e18 && v < 9.2233720368547758e18;
    case VT_UI8: return (integral && unsignedSource) || (v >= 0 && v < 1.8446744073709552e19);
    default: return true;
    }
}

}  // namespace

// Works in two steps: the source is reduced to an integer or a real, with integral saying which
// one counts, and then the target is built from that. On false, out is left as it was.
bool changeType(const AutomationValue& value, VarType type, AutomationValue& out) {
    const VarType from = value.type();
    // The same kind is copied before anything else, so even a null or an object converts to its
    // own type.
    if (from == type) {
        out = value;
        return true;
    }
    bool integral = true;
    int64_t integer = 0;
    double real = 0;
    bool unsignedSource = from == VT_UI8;
    // An empty value gives an empty text, and otherwise keeps the zeros set above: 0 for a number,
    // false for VT_BOOL.
    if (from == VT_EMPTY) {
        if (type == VT_BSTR) {
            out = AutomationValue::text(std::u16string());
            return true;
        }
    } else if (isInteger(from)) {
        integer = value.integerValue();
        real = unsignedSource ? double(uint64_t(integer)) : double(integer);
    } else if (from == VT_R4 || from == VT_R8 || from == VT_DATE) {
        integral = false;
        real = value.realValue();
    } else if (from == VT_BOOL) {
        // True counts as -1, the value of VARIANT_TRUE. It therefore converts to VT_I4 as -1 but
        // is refused for VT_UI4, whose range starts at 0.
        integer = value.boolValue() ? -1 : 0;
        real = double(integer);
        if (type == VT_BSTR) {
            out = AutomationValue::text(value.boolValue() ? u"True" : u"False");
            return true;
        }
    } else if (from == VT_BSTR) {
        if (type == VT_BSTR) {
            out = value;
            return true;
        }
        // The words true and false are matched in any letter case; other text must be a number, so
        // "1" is true, "0" is false and "yes" is refused.
        if (type == VT_BOOL) {
            const std::string s = asciiOf(value.textValue());
            std::string lower;
            for (char c : s) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
            if (lower == "true" || lower == "false") {
                out = AutomationValue::boolean(lower == "true");
                return true;
            }
        }
        if (!numberFromText(value.textValue(), integral, integer, real)) return false;
    } else {
        return false;  // null, objects, errors and the kinds not held
    }

    switch (type) {
    case VT_BSTR:
        out = AutomationValue::text(integral ? textOfInteger(integer, unsignedSource) : textOfReal(real));
        return true;
    // Reals are compared without rounding, so 0.4 is true although it would become 0 as a VT_I4.
    case VT_BOOL: out = AutomationValue::boolean(integral ? integer != 0 : real != 0); return true;
    case VT_R8:
    case VT_R4:
    case VT_DATE: out = AutomationValue::real(type, real); return true;
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT:
    case VT_I8:
    case VT_UI8: {
        // The range is tested before rounding: -0.4 is refused for VT_UI4 even though it would
        // round to 0, and 2147483647.2 is refused for VT_I4.
        if (!fits(type, integral, integer, real, unsignedSource)) return false;
        // Reals round half away from zero, as VariantChangeType's banker's
        // rounding does for every value but exact halves.
        const int64_t v = integral ? integer : int64_t(std::llround(real));
        out = AutomationValue::integer(type, v);
        return true;
    }
    default: return false;
    }
}

IDispatch* optionsDispatch(const AutomationValue& options) {
    return options.type() == VT_DISPATCH ? options.objectValue() : nullptr;
}

namespace {

// GetIDsOfNames then a property get; false when absent.
bool getProperty(IDispatch* object, const String& name, AutomationValue& result) {
    if (!object) return false;
    const std::u16string wide = toUtf16(name);
    DispId id = DISPID_UNKNOWN;
    constexpr uint32_t kLocaleSystemDefault = 0x800;
    if (hresult::failed(object->GetIDsOfNames(IID_NULL, &wide, 1, kLocaleSystemDefault, &id))) return false;
    // Invoke takes its arguments by non-const reference, so a property get still needs a named
    // empty list.
    std::vector<AutomationValue> none;
    AutomationValue value;
    if (hresult::failed(object->Invoke(id, IID_NULL, kLocaleSystemDefault, DispatchKind::PropertyGet, none, &value,
                                       nullptr, nullptr)))
        return false;
    // An object is no option value and counts as absent. result is written only after this test,
    // so a failed read leaves the caller's value alone.
    if (value.type() == VT_UNKNOWN || value.type() == VT_DISPATCH) return false;
    result = std::move(value);
    return true;
}

}  // namespace

Variant readOption(IDispatch* object, const String& name) {
    AutomationValue value;
    if (!getProperty(object, name, value)) return Variant();
    return readVariant(value);
}

Variant readOption(const AutomationValue& options, const String& name) {
    return readOption(optionsDispatch(options), name);
}

Variant readGivenValue(const AutomationValue& value) {
    if (value.type() == VT_I4 || value.type() == VT_INT) return Variant(int32_t(value.integerValue()));
    return readVariant(value);
}

Variant readGivenOption(const AutomationValue& options, const String& name) {
    AutomationValue value;
    if (!getProperty(optionsDispatch(options), name, value)) return Variant();
    return readGivenValue(value);
}

// Any kind that changeType can turn into text is accepted: the number 5 reads as "5" and a boolean
// as "True" or "False". A null property fails and leaves text unchanged, while an empty one
// succeeds with an empty text.
bool readOptionText(const String& name, IDispatch* object, String& text) {
    AutomationValue value, converted;
    if (!getProperty(object, name, value) || !changeType(value, VT_BSTR, converted)) return false;
    text = stringFromBstr(converted.textValue());
    return true;
}

String optionText(IDispatch* object, const String& name) {
    String text;
    readOptionText(name, object, text);
    return text;
}

String optionText(const AutomationValue& options, const String& name) {
    return optionText(optionsDispatch(options), name);
}

// False means absent or no truth value, and result then keeps what it held. An empty property does
// convert, and reads as false.
bool readOptionBool(const String& name, IDispatch* object, bool& result) {
    AutomationValue value, converted;
    if (!getProperty(object, name, value) || !changeType(value, VT_BOOL, converted)) return false;
    result = converted.boolValue() == VARIANT_TRUE;
    return true;
}

bool optionBool(bool defaultValue, const String& name, IDispatch* object) {
    bool value = defaultValue;
    return readOptionBool(name, object, value) ? value : defaultValue;
}

bool optionBool(bool defaultValue, const String& name, const AutomationValue& options) {
    return optionBool(defaultValue, name, optionsDispatch(options));
}

bool optionToggle(const AutomationValue& options, bool& value) {
    return readOptionBool(String("toggle"), optionsDispatch(options), value);
}

// A true property sets the flag, a false one clears it and an absent one leaves it. From word 6,
// "allowFileOverwrite" true gives 7, and "discardModifiedFiles" false then gives 3.
void setOptionFlag(uint32_t& word, const String& name, uint32_t flag, IDispatch* object) {
    if (optionBool((word & flag) != 0, name, object))
        word |= flag;
    else
        word &= ~flag;
}

namespace {

// Each file option's name in an options object and the name of the same
// flag on a file-options object.
struct FileOptionNames {
    const char* option;
    const char* property;
    uint32_t flag;
};
// Shared by the reader and the check, fileOptionsFromOptions and optionsArgumentTaken. A new flag
// needs a row here, or neither of them will look at its names.
constexpr FileOptionNames kFileOptionNames[] = {
    {"allowFileOverwrite", "OverwriteAllow", OverwriteAllow},
    {"silentFileOverwrite", "OverwriteSilent", OverwriteSilent},
    {"discardModifiedFiles", "SaveModifiedDiscard", SaveModifiedDiscard},
    {"promptSaveModified", "SaveModifiedPrompt", SaveModifiedPrompt},
    {"updateRecentFiles", "UpdateRecentFiles", UpdateRecentFiles},
};

}  // namespace

uint32_t fileOptionsFromOptions(IDispatch* object) {
    uint32_t word = kDefaultFileOptions;
    if (!object) return word;
    // A file-options object (CreateFileOptions) has no option names: its
    // flags are read by its own getters, as a member that takes one reads
    // them, so that every member takes either form.
    void* found = nullptr;
    // A successful query adds a reference, so the object is released once its flags have been
    // read.
    if (!hresult::failed(object->QueryInterface(ICalvixFileOptions::iid(), &found)) && found) {
        auto* fileOptions = static_cast<ICalvixFileOptions*>(found);
        word = fileOptionsOf(fileOptions);
        fileOptions->Release();
        return word;
    }
    for (const FileOptionNames& names : kFileOptionNames) {
        setOptionFlag(word, String(names.option), names.flag, object);
        // Read after the option name, so the property name wins where the two differ.
        // optionsArgumentTaken refuses such a pair beforehand.
        setOptionFlag(word, String(names.property), names.flag, object);
    }
    return word;
}

uint32_t fileOptionsFromOptions(const AutomationValue& options) {
    return fileOptionsFromOptions(optionsDispatch(options));
}

namespace {

String kindOfValue(const AutomationValue& value) {
    if (value.isArray()) return String("a list");
    switch (value.type()) {
    case VT_BOOL: return String(value.boolValue() ? "true" : "false");
    case VT_BSTR: return String("a text");
    case VT_R4:
    case VT_R8:
    case VT_DATE: return String("a number");
    default:
        if (isInteger(value.type())) return String("the number ") + String(std::to_string(value.integerValue()).c_str());
        return String("a value of another kind");
    }
}

}  // namespace

void refuseArgument(const String& why) { setLastError(why); }

bool optionsArgumentTaken(const AutomationValue& options, String& why) {
    switch (options.type()) {
    // These kinds mean no options; VT_ERROR is how COM marks an optional argument that was left
    // out.
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR: return true;
    case VT_DISPATCH: break;
    default:
        why = String("The options are ") + kindOfValue(options) +
              String(", not an options object: give an object of named options, or leave them out.");
        return false;
    }
    IDispatch* object = options.objectValue();
    // A VT_DISPATCH without an object also counts as no options, and fileOptionsFromOptions gives
    // the default word for it.
    if (!object) return true;
    void* found = nullptr;
    if (!hresult::failed(object->QueryInterface(ICalvixFileOptions::iid(), &found)) && found) {
        static_cast<ICalvixFileOptions*>(found)->Release();
        return true;
    }
    for (const FileOptionNames& names : kFileOptionNames) {
        int given = 0;
        bool value[2] = {false, false};
        for (const char* name : {names.option, names.property}) {
            AutomationValue read, converted;
            // A null is no value given; an empty one (a nested object or
            // list of a client's options) is no truth value.
            if (!getProperty(object, String(name), read) || read.type() == VT_NULL) continue;
            // The empty test is needed on its own because changeType would turn an empty value
            // into false, and a nested object in JSON options would silently clear a flag.
            if (read.type() == VT_EMPTY || !changeType(read, VT_BOOL, converted)) {
                why = String("The file option \"") + String(name) + String("\" is ") + kindOfValue(read) +
                      String(", not a truth value.");
                return false;
            }
            value[given++] = converted.boolValue() == VARIANT_TRUE;
        }
        // Two names that agree, or one name alone, pass. "allowFileOverwrite" true beside
        // "OverwriteAllow" false is refused.
        if (given == 2 && value[0] != value[1]) {
            why = String("The options give \"") + String(names.option) + String("\" and \"") + String(names.property) +
                  String("\", two names of one file option, different values.");
            return false;
        }
    }
    return true;
}

namespace {

// Plain IDispatch over a JSON object; it has no type information.
class JsonOptions final : public ComObject<IDispatch> {
public:
    explicit JsonOptions(VariantMap properties) {
        for (auto& [key, value] : properties) {
            m_names.push_back(toUtf16(key));
            m_values.push_back(std::move(value));
        }
    }

    HRESULT QueryInterface(const Guid& iid, void** object) override {
        if (!object) return hresult::E_POINTER;
        // Only these two interfaces are answered. The query for ICalvixFileOptions therefore fails
        // here, and the file options are read by name.
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            AddRef();
            *object = static_cast<IDispatch*>(this);
            return hresult::S_OK;
        }
        *object = nullptr;
        return hresult::E_NOINTERFACE;
    }
    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (!count) return hresult::E_NOTIMPL;
        *count = 0;
        return hresult::S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, uint32_t, const TypeInfo** info) override {
        if (!info) return hresult::E_INVALIDARG;
        *info = nullptr;
        return hresult::DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(const Guid&, const std::u16string* names, uint32_t count, uint32_t,
                          DispId* ids) override {
        if (count == 0) return hresult::S_OK;
        if (!names || !ids) return hresult::E_INVALIDARG;
        for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        // An id is the position in m_names plus one, so the first property has id 1 and
        // DISPID_VALUE, which is 0, is never given out.
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == names[0]) ids[0] = DispId(i + 1);
        // Names after the first would be argument names. Properties here take no arguments, so
        // asking for more than one name fails even when the first was found.
        return ids[0] == DISPID_UNKNOWN || count > 1 ? hresult::DISP_E_UNKNOWNNAME : hresult::S_OK;
    }
    HRESULT Invoke(DispId member, const Guid&, uint32_t, DispatchKind kind, std::vector<AutomationValue>& arguments,
                   AutomationValue* result, ExcepInfo*, uint32_t*) override {
        // The lower bound keeps out 0, which would index before the first value, and
        // DISPID_UNKNOWN, which is -1.
        if (member < 1 || std::size_t(member) > m_values.size()) return hresult::DISP_E_MEMBERNOTFOUND;
        if (kind != DispatchKind::PropertyGet) return hresult::DISP_E_MEMBERNOTFOUND;
        if (!arguments.empty()) return hresult::DISP_E_BADPARAMCOUNT;
        if (result) *result = jsonValue(m_values[std::size_t(member - 1)]);
        return hresult::S_OK;
    }

private:
    // JSON numbers read as 32-bit integers when they fit, else as reals.
    static AutomationValue jsonValue(const Variant& v) {
        switch (v.type()) {
        case Variant::Int32:
        case Variant::UInt32:
        case Variant::Int64:
        case Variant::UInt64: {
            const int64_t i = v.toInt64();
            // A whole number in the 32-bit signed range becomes VT_I4 whatever width it was stored
            // in; beyond it, writeVariant keeps the kind, so a UInt32 of 3000000000 gives VT_UI4.
            // A UInt64 goes out as VT_UI8 even when small.
            if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max() &&
                v.type() != Variant::UInt64)
                return AutomationValue::integer(VT_I4, i);
            return writeVariant(v);
        }
        case Variant::Map:
        case Variant::Array: return AutomationValue();  // no nested options
        default: return writeVariant(v);
        }
    }

    // Parallel to m_values: the same index holds a property's name and its value. Both are filled
    // once in the constructor, so ids stay valid for the object's life.
    std::vector<std::u16string> m_names;
    std::vector<Variant> m_values;
};

}  // namespace

IDispatch* newJsonOptions(VariantMap properties) { return new JsonOptions(std::move(properties)); }

}  // namespace vorn::automation
