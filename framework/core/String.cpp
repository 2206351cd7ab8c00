#include "framework/core/String.h"

#include "framework/core/Exception.h"
#include "framework/core/StringStream.h"
#include "framework/core/Translator.h"
#include "framework/platform/CodePage.h"

#include <algorithm>
#include <climits>
#include <cwctype>
#include <locale>
#include <ostream>
#include <sstream>

namespace vorn {

namespace {

std::wstring ansiToWide(const char* bytes, std::size_t count) {
    std::wstring out;
    platform::multiByteToWide(platform::kCpAnsi, bytes, count, out);
    return out;
}

}  // namespace

// ---- Char ----------------------------------------------------------------

bool Char::isSpace() const {
    return std::iswspace(static_cast<wint_t>(m_value & 0xFFFF)) != 0 || m_value == 0x200B;
}
bool Char::isPrint() const { return std::iswprint(static_cast<wint_t>(m_value & 0xFFFF)) != 0; }
bool Char::isDigit() const { return std::iswdigit(static_cast<wint_t>(m_value & 0xFFFF)) != 0; }
bool Char::isLetter() const { return std::iswalpha(static_cast<wint_t>(m_value & 0xFFFF)) != 0; }

// ---- String --------------------------------------------------------------

String::String(const char* ansi) {
    if (ansi) wxString::operator=(ansiToWide(ansi, std::char_traits<char>::length(ansi)));
}

String::String(const char* ansi, std::size_t length) {
    if (ansi) wxString::operator=(ansiToWide(ansi, length));
}

String::String(const wchar_t* text) {
    if (text) wxString::operator=(text);
}

String::String(const String& source, std::size_t start, std::size_t count) {
    if (start < source.wxString::length()) wxString::operator=(source.wxString::substr(start, count));
}

String& String::operator=(const wchar_t* s) {
    if (s)
        wxString::operator=(s);
    else
        clear();
    return *this;
}

String& String::operator=(const char* ansi) {
    *this = String(ansi);
    return *this;
}

String& String::operator+=(const char* ansi) {
    if (ansi) append(String(ansi));
    return *this;
}

String& String::operator+=(const wchar_t* s) {
    if (s) append(s);
    return *this;
}

std::string String::toAnsi() const {
    std::string out;
    const std::wstring& w = ToStdWstring();
    platform::wideToMultiByte(platform::kCpAnsi, w.data(), w.size(), out);
    return out;
}

String String::mid(int start) const {
    if (start < 0) start = 0;
    if (start >= length()) return String();
    return String(*this, static_cast<std::size_t>(start), npos);
}

String String::mid(int start, int count) const {
    if (start < 0) start = 0;
    if (start >= length() || count <= 0) return String();
    int available = length() - start;
    return String(*this, static_cast<std::size_t>(start), static_cast<std::size_t>(std::min(count, available)));
}

int String::indexOf(const String& sub, int from) const {
    if (from < 0) from = 0;
    if (length() < sub.length() || from > length() - sub.length()) return -1;
    if (sub.isEmpty()) return from;
    std::size_t pos = find(sub, static_cast<std::size_t>(from));
    return pos == npos ? -1 : static_cast<int>(pos);
}

void String::trimLeft() {
    std::size_t i = 0;
    const std::size_t n = wxString::length();
    while (i < n && Char(static_cast<wchar_t>((*this)[i])).isSpace()) ++i;
    if (i) erase(0, i);
}

void String::trimRight() {
    std::size_t n = wxString::length();
    while (n > 0) {
        wchar_t c = (*this)[n - 1];
        if (c != 0 && !Char(c).isSpace()) break;
        --n;
    }
    if (n < wxString::length()) erase(n);
}

String String::trimmed() const {
    String copy(*this);
    copy.trimRight();
    copy.trimLeft();
    return copy;
}

void String::collapseSpaces() {
    std::wstring out;
    out.reserve(wxString::length());
    bool previousSpace = false;
    for (wchar_t c : ToStdWstring()) {
        if (c == L' ') {
            if (!previousSpace) out.push_back(c);
            previousSpace = true;
        } else {
            out.push_back(c);
            previousSpace = false;
        }
    }
    wxString::operator=(out);
}

int String::replaceAll(const String& search, const String& replacement) {
    int pos = indexOf(search, 0);
    if (pos < 0 || search.isEmpty()) return -1;
    String result;
    result.reserve(wxString::length());
    int start = 0;
    int count = 0;
    while (pos >= 0) {
        result.append(wxString::substr(static_cast<std::size_t>(start), static_cast<std::size_t>(pos - start)));
        result.append(replacement);
        ++count;
        start = pos + search.length();
        pos = indexOf(search, start);
    }
    result.append(wxString::substr(static_cast<std::size_t>(start)));
    swap(result);
    return count;
}

void String::toLower() {
    // The narrow C-locale tolower: only A to Z change.
    for (auto it = begin(); it != end(); ++it) {
        wchar_t c = *it;
        if (c >= L'A' && c <= L'Z') *it = static_cast<wchar_t>(c + 32);
    }
}

String String::number(unsigned value) { return formatNumber(value, false, 10, 32); }

void String::split(StringList& out, const String& text, wchar_t separator, bool keepEmptyParts) {
    out.clear();
    if (text.isEmpty()) return;
    const std::wstring& w = text.ToStdWstring();
    std::size_t start = 0;
    for (;;) {
        std::size_t pos = w.find(separator, start);
        std::size_t end = pos == std::wstring::npos ? w.size() : pos;
        if (end > start || keepEmptyParts) out.emplace_back(String(w.substr(start, end - start)));
        if (pos == std::wstring::npos) break;
        start = pos + 1;
    }
}

void splitText(const String& text, const String& delimiters, StringList& out) {
    out.clear();
    const std::wstring& w = text.ToStdWstring();
    const std::wstring& d = delimiters.ToStdWstring();
    std::size_t start = 0;
    while (start < w.size()) {
        const std::size_t stop = std::min(w.find_first_of(d, start), w.size());
        if (stop > start) out.emplace_back(String(w.substr(start, stop - start)));
        start = stop + 1;
    }
}

StringArg<0> String::arg(const String& value) const { return StringArg<0>(this, nullptr, value); }
StringArg<0> String::arg(const String& value, int fieldWidth, const Char& fill) const {
    return StringArg<0>(this, nullptr, padded(value, fieldWidth, fill));
}
StringArg<0> String::arg(const char* value, int fieldWidth, const Char& fill) const {
    return StringArg<0>(this, nullptr, padded(String(value), fieldWidth, fill));
}
StringArg<0> String::arg(const std::string& utf8) const {
    return StringArg<0>(this, nullptr, detail::utf8ToString(utf8));
}
StringArg<0> String::arg(const wchar_t* value) const { return StringArg<0>(this, nullptr, String(value)); }
StringArg<0> String::arg(double value, char format, int precision) const {
    return StringArg<0>(this, nullptr, formatDouble(value, format, precision));
}
StringArg<0> String::argHex8(uint32_t value) const { return StringArg<0>(this, nullptr, detail::hex8(value)); }
StringArg<0> String::argHex(uint32_t value) const {
    return StringArg<0>(this, nullptr, detail::hexByMagnitude(value));
}

// ---- free functions ------------------------------------------------------

String operator+(const String& a, const String& b) {
    String r(a);
    r.append(b);
    return r;
}
String operator+(const String& a, const wxString& b) {
    String r(a);
    r.append(b);
    return r;
}
String operator+(const wxString& a, const String& b) {
    String r(a);
    r.append(b);
    return r;
}
String operator+(const String& a, const char* ansi) {
    String r(a);
    r += ansi;
    return r;
}
String operator+(const char* ansi, const String& b) {
    String r(ansi);
    r.append(b);
    return r;
}
String operator+(const String& a, const wchar_t* b) {
    String r(a);
    r += b;
    return r;
}
String operator+(const wchar_t* a, const String& b) {
    String r(a);
    r.append(b);
    return r;
}
String operator+(const String& a, wchar_t c) {
    String r(a);
    r += c;
    return r;
}

bool operator==(const String& a, const String& b) {
    return a.wxString::length() == b.wxString::length() && a.compare(b) == 0;
}
bool operator==(const String& a, const char* ansi) { return a == String(ansi); }
bool operator==(const String& a, const wchar_t* b) { return a == String(b); }

std::ostream& operator<<(std::ostream& os, const String& s) { return os << s.toAnsi(); }

std::string toStdString(const String& s) { return s.toAnsi(); }

std::wstring toStdWString(const String& s) {
    const std::wstring& w = s.ToStdWstring();
    std::size_t nul = w.find(L'\0');
    return nul == std::wstring::npos ? w : w.substr(0, nul);
}

void toUtf8Bytes(const String& s, std::vector<unsigned char>& out) {
    std::wstring w = toStdWString(s);
    std::string bytes;
    platform::wideToMultiByte(platform::kCpUtf8, w.data(), w.size(), bytes);
    out.assign(bytes.begin(), bytes.end());
    out.push_back(0);
}

String toLower(const String& s) {
    String copy(s);
    copy.toLower();
    return copy;
}

String padded(const String& text, int fieldWidth, const Char& fill) {
    const int n = text.length();
    const int w = fieldWidth < 0 ? -fieldWidth : fieldWidth;
    if (fieldWidth == 0 || w == n) return text;
    if (w < n) return text.mid(0, w);
    String fillText(static_cast<std::size_t>(w - n), static_cast<wchar_t>(fill.value()));
    return fieldWidth > 0 ? fillText + text : text + fillText;
}

bool endsWith(const String& text, const String& suffix) {
    return suffix.length() <= text.length() &&
           text.wxString::compare(static_cast<std::size_t>(text.length() - suffix.length()), String::npos, suffix) == 0;
}

String formatNumber(uint64_t bits, bool negative, int base, int bitWidth) {
    const uint64_t mask = bitWidth >= 64 ? ~uint64_t(0) : ((uint64_t(1) << bitWidth) - 1);
    bits &= mask;
    std::wstring digits;
    digits.reserve(66);
    auto emit = [&](uint64_t v, unsigned b) {
        const wchar_t* table = L"0123456789ABCDEF";
        do {
            digits.push_back(table[v % b]);
            v /= b;
        } while (v != 0);
        std::reverse(digits.begin(), digits.end());
    };
    const uint64_t magnitude = negative ? ((~bits + 1) & mask) : bits;
    switch (base) {
    case 10:
        emit(magnitude, 10);
        if (negative) digits.insert(digits.begin(), L'-');
        break;
    case 16:
        emit(bits, 16);
        break;
    case 2:
        emit(bits, 2);
        break;
    case 8: {
        std::wostringstream os;
        os << std::oct << bits;
        digits = os.str();
        break;
    }
    default:
        emit(magnitude, 10);
        if (negative) digits.insert(digits.begin(), L'-');
        digits.insert(0, L"???");
        break;
    }
    return String(digits);
}

namespace {
wchar_t streamDecimalPoint() {
    static const wchar_t point = std::use_facet<std::numpunct<wchar_t>>(std::wostringstream().getloc()).decimal_point();
    return point;
}
}  // namespace

String formatDouble(double value, char format, int precision) {
    std::wostringstream os;
    os.unsetf(std::ios_base::floatfield);
    switch (format) {
    case 'E': os.setf(std::ios_base::scientific | std::ios_base::uppercase); break;
    case 'G': os.setf(std::ios_base::uppercase); break;
    case 'e': os.setf(std::ios_base::scientific); break;
    case 'f': os.setf(std::ios_base::fixed); break;
    default: break;
    }
    if (precision >= 0) {
        os.precision(std::min(precision, 128));
        os << value;
        return String(os.str());
    }
    os.precision(10);
    os << value;
    std::wstring text = os.str();
    const wchar_t point = streamDecimalPoint();
    std::size_t dot = text.find(point);
    if (dot == std::wstring::npos) return String(text);
    std::size_t fractionEnd = text.find_first_of(L"eE", dot);
    if (fractionEnd == std::wstring::npos) fractionEnd = text.size();
    std::size_t cut = fractionEnd;
    while (cut > dot + 1 && text[cut - 1] == L'0') --cut;
    if (cut == dot + 1) cut = dot;
    text.erase(cut, fractionEnd - cut);
    return String(text);
}

String StringList::join(const String& separator) const {
    String result;
    bool first = true;
    for (const String& s : *this) {
        if (!first) result += separator;
        result += s;
        first = false;
    }
    return result;
}

// ---- views ---------------------------------------------------------------

StringView::StringView(const char* begin, const char* end) : m_begin(begin), m_end(end) {
    const bool bothNull = begin == nullptr && end == nullptr;
    const bool valid = begin != nullptr && end != nullptr && end >= begin;
    if (!bothNull && !valid) {
        throw InternalException(String(tr("StringView: invalid range: 0x%0...0x%1"))
                                    .arg(detail::hexByMagnitude(reinterpret_cast<uintptr_t>(begin)))
                                    .arg(detail::hexByMagnitude(reinterpret_cast<uintptr_t>(end))));
    }
}

StringView::StringView(const char* text)
    : m_begin(text), m_end(text ? text + std::char_traits<char>::length(text) : nullptr) {}

StringView::StringView(const std::string& text) : m_begin(text.data()), m_end(text.data() + text.size()) {}

int StringView::indexOf(char ch) const {
    for (const char* p = m_begin; p != m_end; ++p)
        if (*p == ch) return static_cast<int>(p - m_begin);
    return -1;
}

int StringView::compare(const StringView& other) const {
    const std::size_t common = std::min(size(), other.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int a = static_cast<unsigned char>(m_begin[i]);
        const int b = static_cast<unsigned char>(other.m_begin[i]);
        if (a != b) return a - b;
    }
    if (size() == other.size()) return 0;
    return size() < other.size() ? -1 : 1;
}

int StringView::compareTo(const StringView& other) const {
    const int c = compare(other);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

WStringView::WStringView(const wchar_t* text)
    : m_begin(text), m_end(text ? text + std::char_traits<wchar_t>::length(text) : nullptr) {}

int WStringView::indexOf(wchar_t ch) const {
    for (const wchar_t* p = m_begin; p != m_end; ++p)
        if (*p == ch) return static_cast<int>(p - m_begin);
    return -1;
}

int WStringView::indexOfAny(const wchar_t* set) const {
    if (!set || !*set) return -1;
    for (const wchar_t* p = m_begin; p != m_end; ++p)
        if (std::char_traits<wchar_t>::find(set, std::char_traits<wchar_t>::length(set), *p)) return static_cast<int>(p - m_begin);
    return -1;
}

int WStringView::compare(const WStringView& other) const {
    const std::size_t common = std::min(size(), other.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (m_begin[i] != other.m_begin[i]) return m_begin[i] < other.m_begin[i] ? -1 : 1;
    }
    if (size() == other.size()) return 0;
    return size() < other.size() ? -1 : 1;
}

WStringView WStringView::takeUntil(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= size()) {
        WStringView all = *this;
        m_begin = m_end;
        return all;
    }
    WStringView head(m_begin, m_begin + index);
    m_begin += index + 1;
    return head;
}

// ---- argument chains -----------------------------------------------------

namespace detail {

String utf8ToString(const std::string& utf8) {
    std::size_t n = utf8.find('\0');
    if (n == std::string::npos) n = utf8.size();
    std::wstring out;
    platform::multiByteToWide(platform::kCpUtf8, utf8.data(), n, out);
    return String(out);
}

String hex8(uint32_t value) { return padded(formatNumber(value, false, 16, 32), 8, '0'); }

String hexByMagnitude(uint64_t value) {
    int width = value < 0x100 ? 2 : value < 0x10000 ? 4 : value < 0x80000000ULL ? 8 : 16;
    return padded(formatNumber(value, false, 16, 64), width, '0');
}

}  // namespace detail

String StringArgBase::build() const {
    const String* args[64];
    int count = m_index + 1;
    if (count > 64) count = 64;
    const StringArgBase* link = this;
    for (int i = m_index; i >= 0 && link; --i, link = link->m_previous)
        if (i < 64) args[i] = &link->m_value;
    return substitute(*m_pattern, args, count);
}

String StringArgBase::substitute(const String& pattern, const String* const* args, int count) {
    struct Placeholder {
        std::size_t start, end;
        long number;
    };
    const std::wstring& p = pattern.ToStdWstring();
    const std::size_t n = p.size();
    std::vector<Placeholder> found;
    for (std::size_t i = 0; i < n;) {
        if (p[i] != L'%') {
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        const wchar_t c = p[i + 1];
        if (c >= L'0' && c <= L'9') {
            found.push_back({i, i + 2, c - L'0'});
            i += 2;
        } else if (c == L'{') {
            std::size_t j = i + 2;
            long number = 0;
            while (j < n && p[j] >= L'0' && p[j] <= L'9') {
                number = std::min<long>(number * 10 + (p[j] - L'0'), INT_MAX);
                ++j;
            }
            if (j == i + 2 || j >= n || p[j] != L'}') break;
            found.push_back({i, j + 1, number});
            i = j + 1;
        } else if (c == L'%') {
            i += 2;
        } else {
            break;
        }
    }

    // The distinct numbers, in increasing order, take the arguments in chain order.
    for (long i = 0; i < count; ++i) {
        long smallest = LONG_MAX;
        for (const Placeholder& ph : found)
            if (ph.number >= i && ph.number < smallest) smallest = ph.number;
        if (smallest == LONG_MAX) break;
        if (smallest != i)
            for (Placeholder& ph : found)
                if (ph.number == smallest) ph.number = i;
    }

    std::size_t total = n;
    for (int i = 0; i < count; ++i) total += static_cast<std::size_t>(args[i]->length());
    std::wstring result;
    result.reserve(total);
    auto appendLiteral = [&](std::size_t from, std::size_t to) {
        for (std::size_t j = from; j < to; ++j) {
            if (p[j] == L'%') {
                if (j + 1 < to) result.push_back(p[++j]);
            } else {
                result.push_back(p[j]);
            }
        }
    };
    std::size_t previousEnd = 0;
    for (const Placeholder& ph : found) {
        if (ph.number >= count) continue;
        appendLiteral(previousEnd, ph.start);
        result.append(args[ph.number]->ToStdWstring());
        previousEnd = ph.end;
    }
    appendLiteral(previousEnd, n);
    return String(result);
}

// ---- StringStream --------------------------------------------------------

StringStreamBuf::int_type StringStreamBuf::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    m_target += static_cast<wchar_t>(ch);
    return ch;
}

std::streamsize StringStreamBuf::xsputn(const wchar_t* s, std::streamsize n) {
    m_target.append(s, static_cast<std::size_t>(n));
    return n;
}

StringStreamBuf::int_type StringStreamBuf::underflow() {
    if (m_readPos >= m_target.wxString::length()) return traits_type::eof();
    return traits_type::to_int_type(static_cast<wchar_t>(m_target[m_readPos]));
}

StringStreamBuf::int_type StringStreamBuf::uflow() {
    int_type c = underflow();
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++m_readPos;
    return c;
}

StringStream::StringStream(String& target) : StringStreamBase(target), std::wostream(&m_buf) {}

}  // namespace vorn
