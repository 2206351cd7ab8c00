#pragma once
// The text type of every interface of the program, and message formatting
// with numbered placeholders.

#include <wx/string.h>

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vorn {

class String;
template <int N>
class StringArg;

// A 32-bit character value; the fill character of padded arguments.
class Char {
public:
    constexpr Char() = default;
    constexpr Char(char c) : m_value(static_cast<unsigned char>(c)) {}
    constexpr Char(wchar_t c) : m_value(static_cast<uint32_t>(c)) {}
    constexpr Char(char16_t c) : m_value(c) {}
    constexpr Char(char32_t c) : m_value(c) {}
    constexpr explicit Char(uint32_t v) : m_value(v) {}

    constexpr uint32_t value() const { return m_value; }
    constexpr operator wchar_t() const { return static_cast<wchar_t>(m_value); }

    bool isSpace() const;
    constexpr bool isZeroWidthSpace() const { return m_value == 0x200B; }
    bool isPrint() const;
    bool isDigit() const;
    bool isLetter() const;
    constexpr int digitValue() const { return static_cast<int>(m_value) - 48; }

private:
    uint32_t m_value = 0;
};

class StringList;

// Formats a number in a base: 10 decimal (signed values with '-'), 16 upper-case
// hexadecimal and 2 binary of the value's bits, 8 octal, any other base "???"
// followed by the decimal value. No leading zeros.
String formatNumber(uint64_t bits, bool negative, int base, int bitWidth);

// The GUI toolkit's wide string with the framework's operations. Narrow text
// enters and leaves it through the ANSI code page (Windows-1252).
class String : public wxString {
public:
    String() = default;
    String(const String&) = default;
    String(String&&) noexcept = default;
    String(const wxString& s) : wxString(s) {}
    String(const char* ansi);
    String(const char* ansi, std::size_t length);
    String(const std::string& ansi) = delete;  // say which encoding: fromAnsi or DecodeString
    String(const wchar_t* text);
    String(const wchar_t* text, std::size_t count) : wxString(text, count) {}
    String(const std::wstring& text) : wxString(text) {}
    String(const String& source, std::size_t start, std::size_t count);
    String(std::size_t count, wchar_t ch) : wxString(ch, count) {}

    String& operator=(const String&) = default;
    String& operator=(String&&) noexcept = default;
    String& operator=(const wxString& s) { wxString::operator=(s); return *this; }
    String& operator=(const std::wstring& s) { wxString::operator=(s); return *this; }
    String& operator=(const wchar_t* s);
    String& operator=(const char* ansi);

    String& operator+=(const String& s) { append(s); return *this; }
    String& operator+=(const wxString& s) { append(s); return *this; }
    String& operator+=(const char* ansi);
    String& operator+=(const wchar_t* s);
    String& operator+=(wchar_t c) { append(1, c); return *this; }
    String& operator+=(char c) = delete;  // a narrow character has no encoding of its own

    // The text in the ANSI code page.
    std::string toAnsi() const;

    int length() const { return static_cast<int>(wxString::length()); }
    bool isEmpty() const { return empty(); }

    String mid(int start) const;
    String mid(int start, int count) const;
    int indexOf(const String& sub, int from = 0) const;

    void trimLeft();
    void trimRight();
    String trimmed() const;
    void collapseSpaces();
    int replaceAll(const String& search, const String& replacement);
    void toLower();
    void swap(String& other) { wxString::swap(other); }

    static String number(unsigned value);
    static void split(StringList& out, const String& text, wchar_t separator, bool keepEmptyParts);

    StringArg<0> arg(const String& value) const;
    StringArg<0> arg(const String& value, int fieldWidth, const Char& fill) const;
    StringArg<0> arg(const char* value, int fieldWidth = 0, const Char& fill = ' ') const;
    StringArg<0> arg(const std::string& utf8) const;
    StringArg<0> arg(const wchar_t* value) const;
    StringArg<0> arg(double value, char format = 'g', int precision = -1) const;
    template <std::integral T>
        requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t>)
    StringArg<0> arg(T value, int fieldWidth = 0, int base = 10, const Char& fill = ' ') const;
    StringArg<0> argHex8(uint32_t value) const;
    StringArg<0> argHex(uint32_t value) const;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const wxString& b);
String operator+(const wxString& a, const String& b);
String operator+(const String& a, const char* ansi);
String operator+(const char* ansi, const String& b);
String operator+(const String& a, const wchar_t* b);
String operator+(const wchar_t* a, const String& b);
String operator+(const String& a, wchar_t c);

bool operator==(const String& a, const String& b);
bool operator==(const String& a, const char* ansi);
bool operator==(const String& a, const wchar_t* b);
inline bool operator!=(const String& a, const String& b) { return !(a == b); }
inline bool operator<(const String& a, const String& b) { return a.compare(b) < 0; }

// Writes the ANSI form.
std::ostream& operator<<(std::ostream& os, const String& s);

std::string toStdString(const String& s);
// The characters up to the first NUL.
std::wstring toStdWString(const String& s);
// The UTF-8 form of the text up to its first NUL, followed by one NUL byte.
void toUtf8Bytes(const String& s, std::vector<unsigned char>& out);
String toLower(const String& s);
// The padding of argument chains: cut to |fieldWidth| characters, or filled in
// front (fieldWidth > 0) or behind (fieldWidth < 0).
String padded(const String& text, int fieldWidth, const Char& fill);
bool endsWith(const String& text, const String& suffix);

// Writes value through a wide stream: format 'E', 'G', 'e', 'f' or general;
// a negative precision gives precision 10 without trailing zeros.
String formatDouble(double value, char format, int precision);

class StringList : public std::list<String> {
public:
    using std::list<String>::list;
    String join(const String& separator) const;
};

// Replaces out by the runs of text between any of the delimiter characters;
// empty runs are dropped.
void splitText(const String& text, const String& delimiters, StringList& out);

// Light view over narrow characters [begin, end).
class StringView {
public:
    StringView() = default;
    StringView(const char* begin, const char* end);
    StringView(const char* text);
    StringView(const std::string& text);

    const char* begin() const { return m_begin; }
    const char* end() const { return m_end; }
    std::size_t size() const { return static_cast<std::size_t>(m_end - m_begin); }
    bool empty() const { return m_begin == m_end; }
    int indexOf(char ch) const;
    int compare(const StringView& other) const;
    int compareTo(const StringView& other) const;

private:
    const char* m_begin = nullptr;
    const char* m_end = nullptr;
};

// Light view over wide characters [begin, end).
class WStringView {
public:
    WStringView() = default;
    WStringView(const wchar_t* begin, const wchar_t* end) : m_begin(begin), m_end(end) {}
    WStringView(const wchar_t* text);

    const wchar_t* begin() const { return m_begin; }
    const wchar_t* end() const { return m_end; }
    std::size_t size() const { return static_cast<std::size_t>(m_end - m_begin); }
    bool empty() const { return m_begin == m_end; }
    int indexOf(wchar_t ch) const;
    int indexOfAny(const wchar_t* set) const;
    int compare(const WStringView& other) const;
    // Returns the part before index and moves past the character at index;
    // -1 returns everything and leaves the view empty.
    WStringView takeUntil(int index);
    std::wstring str() const { return std::wstring(m_begin, m_end); }

private:
    const wchar_t* m_begin = nullptr;
    const wchar_t* m_end = nullptr;
};

// Root of an argument chain: the pattern or a link before this one.
class StringArgBase {
public:
    // Substitutes the arguments into the pattern.
    static String substitute(const String& pattern, const String* const* args, int count);

protected:
    StringArgBase(const String* pattern, const StringArgBase* previous, String&& value, int index)
        : m_pattern(pattern), m_previous(previous), m_value(std::move(value)), m_index(index) {}
    String build() const;

    const String* m_pattern;
    const StringArgBase* m_previous;
    String m_value;
    int m_index;
};

// One link of an argument chain, N counting from 0. Links are temporaries of
// one expression: each refers to the one before it.
template <int N>
class StringArg : public StringArgBase {
public:
    StringArg(const String* pattern, const StringArgBase* previous, String value)
        : StringArgBase(pattern, previous, std::move(value), N) {}

    operator String() const { return build(); }
    String str() const { return build(); }

    StringArg<N + 1> arg(const String& value) const { return next(value); }
    StringArg<N + 1> arg(const String& value, int fieldWidth, const Char& fill) const {
        return next(padded(value, fieldWidth, fill));
    }
    StringArg<N + 1> arg(const char* value, int fieldWidth = 0, const Char& fill = ' ') const {
        return next(padded(String(value), fieldWidth, fill));
    }
    StringArg<N + 1> arg(const std::string& utf8) const;
    StringArg<N + 1> arg(const wchar_t* value) const { return next(String(value)); }
    StringArg<N + 1> arg(double value, char format = 'g', int precision = -1) const {
        return next(formatDouble(value, format, precision));
    }
    template <std::integral T>
        requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t>)
    StringArg<N + 1> arg(T value, int fieldWidth = 0, int base = 10, const Char& fill = ' ') const;
    StringArg<N + 1> argHex8(uint32_t value) const;
    StringArg<N + 1> argHex(uint32_t value) const;

private:
    StringArg<N + 1> next(String value) const { return StringArg<N + 1>(m_pattern, this, std::move(value)); }
};

namespace detail {
String utf8ToString(const std::string& utf8);
String hex8(uint32_t value);
String hexByMagnitude(uint64_t value);

template <std::integral T>
String formatInteger(T value, int base) {
    using U = std::make_unsigned_t<T>;
    bool negative = false;
    if constexpr (std::is_signed_v<T>) negative = value < 0;
    return formatNumber(static_cast<uint64_t>(static_cast<U>(value)), negative, base,
                        static_cast<int>(sizeof(T) * 8));
}
}  // namespace detail

template <int N>
StringArg<N + 1> StringArg<N>::arg(const std::string& utf8) const {
    return next(detail::utf8ToString(utf8));
}

template <int N>
template <std::integral T>
    requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t>)
StringArg<N + 1> StringArg<N>::arg(T value, int fieldWidth, int base, const Char& fill) const {
    return next(padded(detail::formatInteger(value, base), fieldWidth, fill));
}

template <int N>
StringArg<N + 1> StringArg<N>::argHex8(uint32_t value) const {
    return next(detail::hex8(value));
}

template <int N>
StringArg<N + 1> StringArg<N>::argHex(uint32_t value) const {
    return next(detail::hexByMagnitude(value));
}

template <std::integral T>
    requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t>)
StringArg<0> String::arg(T value, int fieldWidth, int base, const Char& fill) const {
    return StringArg<0>(this, nullptr, padded(detail::formatInteger(value, base), fieldWidth, fill));
}

// Value records holding Strings.
struct TripleString {
    String first, second, third;
    bool operator==(const TripleString& o) const {
        return this == &o || (first == o.first && second == o.second && third == o.third);
    }
};

}  // namespace vorn

template <>
struct std::hash<vorn::String> {
    // The characters where the text keeps them, without a copy; the same
    // value as the hash of the text's std::wstring.
    std::size_t operator()(const vorn::String& s) const noexcept {
        return std::hash<std::wstring_view>()(std::wstring_view(s.wc_str(), s.length()));
    }
};
