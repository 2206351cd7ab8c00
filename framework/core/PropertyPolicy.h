#pragma once
// Property policies: how a typed property turns its value into text and
// back, into a variant and back, which editor it asks for, whether it is at
// its default and when a property model saves it. Enumerations have theirs
// in EnumPolicy.h.

#include "framework/core/FromString.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <type_traits>

namespace vorn {

// While one lives on the thread, the number and truth policies read a text
// as a document's number: up to where the number ends, the rest noted once
// for the document being read (see NumberTextSource). Without one they read
// the whole text, as for what a person types.
class PropertyDocumentReading {
public:
    PropertyDocumentReading();
    ~PropertyDocumentReading();
    PropertyDocumentReading(const PropertyDocumentReading&) = delete;
    PropertyDocumentReading& operator=(const PropertyDocumentReading&) = delete;
    static bool active();

private:
    bool m_outer;
};

struct PropertyPolicy {
    enum SaveMode : int { SaveNever = 0, SaveAlways = 1, SaveIfChanged = 2 };

    int saveMode = SaveIfChanged;
    long editorStyle = kPropertyEditorBorderNone;

    PropertyPolicy() = default;
    explicit PropertyPolicy(int saveMode) : saveMode(saveMode) {}

    template <class V>
    static bool sameValue(const V& a, const V& b) {
        return a == b;
    }
    // Policies without a default never hold it.
    template <class V>
    static bool isDefaultValue(const V&) {
        return false;
    }
};

struct RealPropertyPolicy : PropertyPolicy {
    double defaultValue = 0.0;
    double minimum = 0.0;
    double range = 0.0;
    int maxDecimals = -1;
    int minDecimals = -1;
    bool allowEmpty = false;

    RealPropertyPolicy() = default;
    RealPropertyPolicy(double defaultValue, int saveMode) : PropertyPolicy(saveMode), defaultValue(defaultValue) {}

    String toText(double value) const;
    bool parseText(const String& text, double& out) const;
    Variant toVariant(double value) const { return Variant(value); }
    bool fromVariant(const Variant& value, double& out) const;
    static bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
    bool isDefaultValue(double value) const { return sameValue(value, defaultValue); }
    void describeEditor(PropertyEditorRequest& request) const;

    // Rounds half away from zero to maxDecimals when that is set.
    double rounded(double value) const;
    // Fractional digits of the value, at most 15; 0 for whole numbers.
    static int decimalDigits(double value);
};

struct YesNoPolicy : PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(bool value) const;
    bool parseText(const String& text, bool& out) const;
    Variant toVariant(bool value) const { return Variant(value); }
    bool fromVariant(const Variant& value, bool& out) const;
    void describeEditor(PropertyEditorRequest& request) const;
};

struct BoolPropertyPolicy : PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(bool value) const { return String(value ? L"1" : L"0"); }
    bool parseText(const String& text, bool& out) const;
    Variant toVariant(bool value) const { return Variant(value); }
    bool fromVariant(const Variant& value, bool& out) const;
    void describeEditor(PropertyEditorRequest& request) const { request.kind = PropertyEditorKind::CheckBox; }
};

struct StringPropertyPolicy : PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(const String& value) const { return value; }
    bool parseText(const String& text, String& out) const {
        out = text;
        return true;
    }
    Variant toVariant(const String& value) const { return Variant(value); }
    bool fromVariant(const Variant& value, String& out) const {
        bool ok = false;
        out = value.toString(&ok);
        return ok;
    }
    void describeEditor(PropertyEditorRequest& request) const { request.kind = PropertyEditorKind::Text; }
};

struct DirPolicy : StringPropertyPolicy {
    String title;
    String startFolder;
    int flags = 0;

    DirPolicy() = default;
    DirPolicy(const String& title, const String& startFolder, int flags = 0)
        : title(title), startFolder(startFolder), flags(flags) {}
    void describeEditor(PropertyEditorRequest& request) const {
        request.kind = PropertyEditorKind::Folder;
        request.title = title;
        request.startFolder = startFolder;
        request.flags = flags;
    }
};

struct FilenamePolicy : StringPropertyPolicy {
    String title;
    int flags = 0;
    void describeEditor(PropertyEditorRequest& request) const {
        request.kind = PropertyEditorKind::File;
        request.title = title;
        request.flags = flags;
    }
};

// Integers in a spin edit, shown in a display base. Base 2 and 16 texts
// carry their "0b" or "0x" marker and are zero-filled to fillBits bits (the
// 16-bit values these properties mostly edit); wider values keep every digit.
// Base 8 shows the plain digits; any base the text reader has no digits for
// shows decimal. Text with a marker is read in the marker's base, plain
// digits in the display base.
template <class I>
struct IntegerPropertyPolicy : PropertyPolicy {
    int displayBase = 10;
    int fillBits = 16;
    // The numbers a script or a client may give (givenValueFor), where the
    // owner keeps fewer than I holds: one outside is refused naming them
    // rather than cut to what the owner keeps.
    I givenLowest = std::numeric_limits<I>::min();
    I givenHighest = std::numeric_limits<I>::max();

    using PropertyPolicy::PropertyPolicy;
    String toText(I value) const {
        if (!showsOtherBase()) return Variant(value).toString();
        using U = std::make_unsigned_t<I>;
        const bool marked = displayBase == 2 || displayBase == 16;
        // Marked forms show the bit pattern; the others a sign and digits.
        const bool negative = !marked && value < 0;
        U v = negative ? static_cast<U>(U(0) - static_cast<U>(value)) : static_cast<U>(value);
        std::wstring digits;
        do {
            const int d = static_cast<int>(v % static_cast<U>(displayBase));
            digits.insert(digits.begin(), static_cast<wchar_t>(d < 10 ? L'0' + d : L'A' + d - 10));
            v /= static_cast<U>(displayBase);
        } while (v != 0);
        if (marked) {
            const std::size_t width = std::size_t(displayBase == 16 ? (fillBits + 3) / 4 : fillBits);
            if (digits.size() < width) digits.insert(0, width - digits.size(), L'0');
            return String(displayBase == 16 ? L"0x" : L"0b") + String(digits);
        }
        return String(negative ? L"-" : L"") + String(digits);
    }
    bool parseText(const String& text, I& out) const {
        const bool document = PropertyDocumentReading::active();
        if (!showsOtherBase()) {
            bool ok = false;
            const I v = document ? fromString<I>(text, &ok) : fromWholeString<I>(text, &ok);
            if (ok) out = v;
            return ok;
        }
        const String t = text.trimmed();
        const int marker = numberBase(t);
        const int base = marker == 2 || marker == 16 ? -1 : displayBase;
        bool ok = false;
        const I v = document ? fromString<I>(t, &ok, base) : fromWholeString<I>(t, &ok, base);
        if (ok) out = v;
        return ok;
    }
    Variant toVariant(I value) const { return Variant(value); }
    bool fromVariant(const Variant& value, I& out) const {
        if constexpr (std::is_signed_v<I>)
            out = static_cast<I>(value.toInt64());
        else
            out = static_cast<I>(value.toUInt64());
        return value.type() != Variant::Null && value.type() != Variant::Empty;
    }
    void describeEditor(PropertyEditorRequest& request) const {
        request.kind = PropertyEditorKind::IntegerSpin;
        request.base = showsOtherBase() ? displayBase : 10;
    }
    bool showsOtherBase() const { return displayBase == 2 || displayBase == 8 || displayBase == 16; }
};

using IntPolicy = IntegerPropertyPolicy<int>;
using SignedIntPolicy = IntegerPropertyPolicy<int>;
using UnsignedIntPolicy = IntegerPropertyPolicy<unsigned int>;

// Adds a default value to another policy.
template <class T, class Policy>
struct PropertyPolicyWithDefault : Policy {
    T defaultValue{};

    PropertyPolicyWithDefault() = default;
    PropertyPolicyWithDefault(const T& defaultValue, int saveMode, const Policy& policy = Policy())
        : Policy(policy), defaultValue(defaultValue) {
        this->saveMode = saveMode;
    }
    bool isDefaultValue(const T& value) const { return Policy::sameValue(value, defaultValue); }
};

}  // namespace vorn
