#include "framework/core/FromString.h"

#include "framework/core/ConversionMessage.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <ios>
#include <locale>
#include <sstream>

namespace vorn {

namespace {

template <class T>
T fail(const String& text, bool* ok) {
    if (ok) {
        *ok = false;
        return T();
    }
    throw BadStringConversion(conversionFailureMessage(text, conversionTypeName<T>()));
}

template <class T>
T succeed(T value, bool* ok) {
    if (ok) *ok = true;
    return value;
}

bool isSpace(wchar_t c) { return Char(c).isSpace(); }

// Finds the base of a text in automatic mode and removes its marker. Returns
// 0 (and empties the text) when nothing tells the base.
int detectBase(std::wstring& t) {
    const std::size_t n = t.size();
    if (n >= 2 && (t[0] == L'b' || t[0] == L'B') && (t[1] == L'0' || t[1] == L'1')) {
        t.erase(0, 1);
        return 2;
    }
    if (n >= 3 && t[0] == L'0' && (t[1] == L'b' || t[1] == L'B') && (t[2] == L'0' || t[2] == L'1')) {
        t.erase(0, 2);
        return 2;
    }
    if (n >= 1 && t[0] == L'$') {
        t.erase(0, 1);
        return 16;
    }
    if (n >= 2 && t[0] == L'0' && (t[1] == L'x' || t[1] == L'X')) {
        t.erase(0, 2);
        return 16;
    }
    if (n >= 1 && t[n - 1] == L'h') {
        t.erase(n - 1);
        return 16;
    }
    if (n >= 1 && ((t[0] >= L'0' && t[0] <= L'9') || t[0] == L'-')) return 10;
    t.clear();
    return 0;
}

// How much of a text a reading takes: its start up to where the number ends
// (documents), or all of it but white space around the number (what a
// person, a script or a client gives).
enum class Reading { Prefix, Whole };

bool hasNonSpaceFrom(const std::wstring& t, std::size_t i) {
    for (; i < t.size(); ++i)
        if (!isSpace(t[i])) return true;
    return false;
}

// Binary digits up to the first white space or the end; in a whole reading
// white space may also lead, and nothing but white space may follow. Leading
// zeros are free; more significant digits than the type has value bits is
// out of range.
template <class T>
bool readBinary(const std::wstring& t, T& value, Reading reading, bool& ignored) {
    constexpr int valueBits = std::numeric_limits<T>::digits;
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    int significant = 0;
    std::size_t i = 0;
    if (reading == Reading::Whole)
        while (i < t.size() && isSpace(t[i])) ++i;
    const std::size_t first = i;
    for (; i < t.size() && !isSpace(t[i]); ++i) {
        const wchar_t c = t[i];
        if (c != L'0' && c != L'1') return false;
        if (significant > 0 || c == L'1') {
            if (++significant > valueBits) return false;
            bits = static_cast<U>((bits << 1) | (c == L'1' ? 1u : 0u));
        }
    }
    if (reading == Reading::Whole) {
        if (i == first || hasNonSpaceFrom(t, i)) return false;
    } else {
        ignored = hasNonSpaceFrom(t, i);
    }
    value = static_cast<T>(bits);
    return true;
}

// A plain decimal text read without a stream: a stream costs a locale set-up
// per number, and descriptions of logs with tens of thousands of channels
// hold hundreds of thousands of numbers. Only texts whose every character is
// part of the number ("-12", "1.5e-3") are taken, and only results the
// stream would give alike (no overflow, no subnormal); false sends the text
// the stream's way.
template <class T>
bool quickDecimal(const wchar_t* text, std::size_t n, T& value) {
    char narrow[64];
    if (n == 0 || n >= sizeof narrow) return false;
    std::size_t i = 0;
    if (text[0] == L'-') {
        if constexpr (std::is_unsigned_v<T> || std::is_same_v<T, bool>) return false;
        narrow[i] = '-';
        ++i;
    }
    bool digits = false, point = false, exponent = false;
    for (; i < n; ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            digits = true;
        } else if constexpr (std::is_floating_point_v<T>) {
            if (c == L'.' && !point && !exponent && digits) {
                point = true;
            } else if ((c == L'e' || c == L'E') && !exponent && digits && i + 1 < n) {
                exponent = true;
                digits = false;
                if (text[i + 1] == L'-' || text[i + 1] == L'+') {
                    narrow[i] = static_cast<char>(c);
                    ++i;
                }
            } else {
                return false;
            }
        } else {
            return false;
        }
        narrow[i] = static_cast<char>(text[i]);
    }
    if (!digits) return false;
    if constexpr (std::is_same_v<T, bool>) {
        if (n != 1 || (narrow[0] != '0' && narrow[0] != '1')) return false;
        value = narrow[0] == '1';
        return true;
    } else {
        T parsed{};
        const auto [end, error] = std::from_chars(narrow, narrow + n, parsed);
        if (error != std::errc() || end != narrow + n) return false;
        if constexpr (std::is_floating_point_v<T>) {
            if (parsed != 0 && !std::isnormal(parsed)) return false;
        }
        value = parsed;
        return true;
    }
}

// Whether the stream could read a decimal number from the text: after the
// white space it skips, a sign or a digit. A text that starts otherwise
// ("undefined") fails without a stream being set up for it.
bool mayStartDecimal(const std::wstring& t) {
    for (wchar_t c : t) {
        if (c == L' ' || (c >= L'\t' && c <= L'\r')) continue;
        return (c >= L'0' && c <= L'9') || c == L'-' || c == L'+';
    }
    return false;
}

// Whether the stream used all of its text but trailing white space: in
// "12abc" or "1,5" it read a number at the start and left the rest.
bool usedWhole(std::istringstream& in) {
    if (in.eof()) return true;
    in >> std::ws;
    return in.eof();
}

std::istringstream classicStream(const String& text) {
    std::istringstream in(text.toAnsi());
    in.imbue(std::locale::classic());
    return in;
}

// The stream reads unsigned types the way strtoul does and turns "-1" into
// the largest value. A negative text is refused for them instead, except one
// that reads as zero.
bool startsNegative(const std::string& narrow) {
    for (char c : narrow) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) continue;
        return c == '-';
    }
    return false;
}

}  // namespace

String conversionFailureMessage(const String& text, const char* typeName) {
    return String(tr("Converting: \"%1\" to type: %2")).arg(text).arg(typeName);
}

int numberBase(const String& text) {
    std::wstring t = text.ToStdWstring();
    return detectBase(t);
}

String numberDigits(const String& text, int& base) {
    std::wstring t = text.ToStdWstring();
    base = detectBase(t);
    return String(t);
}

namespace {

thread_local NumberTextSource* t_numberSource = nullptr;

// A NUL inside a text ends it for the C library and the stream, which
// would read "5\0junk" as 5: a whole reading takes no such text.
bool holdsNul(const String& text) {
    const wchar_t* const chars = text.wc_str();
    return std::find(chars, chars + text.length(), L'\0') != chars + text.length();
}

template <FromStringInteger T>
T readInteger(const String& text, bool* ok, int base, Reading reading) {
    if (text.isEmpty()) return 0;
    if (reading == Reading::Whole && holdsNul(text)) return fail<T>(text, ok);
    std::wstring t = text.ToStdWstring();
    if (base == -1) base = detectBase(t);

    bool ignored = false;
    if (base == 2) {
        T value = 0;
        if (!readBinary(t, value, reading, ignored)) return fail<T>(text, ok);
        if (ignored) NumberTextSource::noteIgnoredCharacters(text);
        return succeed(value, ok);
    }
    if (base != 8 && base != 10 && base != 16) {
        if (ok) {
            *ok = false;
            return 0;
        }
        throw BadStringConversion(
            String(tr("Unknown base (%1) for conversion of \"%2\"")).arg(base).arg(String(t)));
    }

    if (T quick = 0; base == 10 && quickDecimal(t.data(), t.size(), quick)) return succeed(quick, ok);
    if (base == 10 && !mayStartDecimal(t)) return fail<T>(text, ok);
    std::istringstream in = classicStream(String(t));
    in >> std::setbase(base);
    T value = 0;
    in >> value;
    if (in.fail()) return fail<T>(text, ok);
    if (!usedWhole(in)) {
        if (reading == Reading::Whole) return fail<T>(text, ok);
        ignored = true;
    }
    if constexpr (std::is_unsigned_v<T>) {
        if (value != 0 && startsNegative(in.str())) return fail<T>(text, ok);
    }
    if (ignored) NumberTextSource::noteIgnoredCharacters(text);
    return succeed(value, ok);
}

template <FromStringPlain T>
T readPlain(const String& text, bool* ok, Reading reading) {
    if (reading == Reading::Whole && holdsNul(text)) return fail<T>(text, ok);
    if (T quick = T(); quickDecimal(text.wc_str(), text.length(), quick)) return succeed(quick, ok);
    std::istringstream in = classicStream(text);
    if constexpr (std::is_same_v<T, bool>) in >> std::dec >> std::noboolalpha;
    T value = T();
    in >> value;
    if (in.fail()) return fail<T>(text, ok);
    if (!usedWhole(in)) {
        if (reading == Reading::Whole) return fail<T>(text, ok);
        NumberTextSource::noteIgnoredCharacters(text);
    }
    return succeed(value, ok);
}

bool readTruth(const String& text, bool* ok, Reading reading) {
    if (reading == Reading::Whole && holdsNul(text)) return fail<bool>(text, ok);
    // Made once: comparing with a narrow literal converts it each time.
    static const String kTrue[] = {String("true"), String("t"), String("yes"), String("y")};
    static const String kFalse[] = {String("false"), String("f"), String("no"), String("n")};
    const String word = toLower(text.trimmed());
    for (const String& w : kTrue)
        if (word == w) return succeed(true, ok);
    for (const String& w : kFalse)
        if (word == w) return succeed(false, ok);

    bool read = false;
    const bool asBool = readPlain<bool>(text, &read, reading);
    if (read) return succeed(asBool, ok);

    // Without a flag this throws the integer reading's own message.
    read = true;
    const int asInt = readInteger<int>(text, ok ? &read : nullptr, 10, reading);
    if (!read) {
        *ok = false;
        return false;
    }
    return succeed(asInt != 0, ok);
}

}  // namespace

NumberTextSource::NumberTextSource(const String& document, bool& noted)
    : m_document(document), m_noted(noted), m_outer(t_numberSource) {
    t_numberSource = this;
}

NumberTextSource::~NumberTextSource() { t_numberSource = m_outer; }

void NumberTextSource::noteIgnoredCharacters(const String& text) {
    NumberTextSource* source = t_numberSource;
    while (source && source->m_document.isEmpty()) source = source->m_outer;
    if (!source || source->m_noted) return;
    source->m_noted = true;
    logging::warning(String(L"Reading \"%1\": characters after the number in \"%2\" were ignored")
                         .arg(source->m_document)
                         .arg(text));
}

template <FromStringInteger T>
T fromString(const String& text, bool* ok, int base) {
    return readInteger<T>(text, ok, base, Reading::Prefix);
}

template <FromStringPlain T>
T fromString(const String& text, bool* ok) {
    return readPlain<T>(text, ok, Reading::Prefix);
}

template <FromStringInteger T>
T fromWholeString(const String& text, bool* ok, int base) {
    return readInteger<T>(text, ok, base, Reading::Whole);
}

template <FromStringPlain T>
T fromWholeString(const String& text, bool* ok) {
    return readPlain<T>(text, ok, Reading::Whole);
}

template int fromString<int>(const String&, bool*, int);
template unsigned int fromString<unsigned int>(const String&, bool*, int);
template int64_t fromString<int64_t>(const String&, bool*, int);
template uint64_t fromString<uint64_t>(const String&, bool*, int);
template bool fromString<bool>(const String&, bool*);
template float fromString<float>(const String&, bool*);
template double fromString<double>(const String&, bool*);
template int fromWholeString<int>(const String&, bool*, int);
template unsigned int fromWholeString<unsigned int>(const String&, bool*, int);
template int64_t fromWholeString<int64_t>(const String&, bool*, int);
template uint64_t fromWholeString<uint64_t>(const String&, bool*, int);
template bool fromWholeString<bool>(const String&, bool*);
template float fromWholeString<float>(const String&, bool*);
template double fromWholeString<double>(const String&, bool*);

bool toBool(const String& text, bool* ok) { return readTruth(text, ok, Reading::Prefix); }

bool toBoolWhole(const String& text, bool* ok) { return readTruth(text, ok, Reading::Whole); }

}  // namespace vorn
