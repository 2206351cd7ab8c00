// The JSON text form of variants: the compact writer and the readers.
//
// Text that reads without error is read in one pass over its buffer by a
// recursive-descent reader that builds the value in place. At the first
// thing it does not take (an error, a comment, a NUL, nesting beyond the
// limit, anything rare) the whole text is read again by the character-driven
// JsonParser and the builder over its events: that path alone decides what is
// an error and what a partly read value holds, so both agree by construction.

#include "framework/core/JsonNumber.h"
#include "framework/core/JsonParser.h"
#include "framework/core/SourceText.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

namespace vorn {

namespace {

// ---- reading: the event path -------------------------------------------------

// The C library's conversions for plain decimal literals, without their
// copies.
uint64_t decimalMagnitude(std::string_view digits, bool& overflow) {
    uint64_t v = 0;
    overflow = false;
    for (char c : digits) {
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (v > (UINT64_MAX - d) / 10) overflow = true;
        v = v * 10 + d;
    }
    return v;
}

// Correctly rounded like strtod; anything from_chars does not take whole
// (ranges, partial exponents) goes to the C library.
double decimalDouble(std::string_view literal) {
    double v = 0;
    const auto r = std::from_chars(literal.data(), literal.data() + literal.size(), v);
    if (r.ec == std::errc() && r.ptr == literal.data() + literal.size()) return v;
    return parseCDouble(literal);
}

// An integer literal (a minus, then digits): an Int32 or Int64 when
// negative, else a UInt64; one beyond what 64 bits hold is the real it
// stands for rather than the nearest 64-bit value.
Variant decimalValue(std::string_view literal) {
    bool overflow = false;
    constexpr uint64_t kLowest = 0x8000000000000000ull;  // the magnitude of INT64_MIN
    if (literal[0] == '-') {
        const uint64_t magnitude = decimalMagnitude(literal.substr(1), overflow);
        if (overflow || magnitude > kLowest) return Variant(decimalDouble(literal));
        const int64_t v = magnitude == kLowest ? INT64_MIN : -static_cast<int64_t>(magnitude);
        if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
        return Variant(v);
    }
    const uint64_t v = decimalMagnitude(literal, overflow);
    if (overflow) return Variant(decimalDouble(literal));
    return Variant(v);
}

// The magnitude of "0x..." (after any minus); false when it needs more than
// 64 bits.
bool hexMagnitude(std::string_view literal, uint64_t& magnitude) {
    std::string_view digits = literal.substr(2);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (digits.size() > 16) return false;
    magnitude = parseCUnsigned(literal, 16);
    return true;
}

// A number token of the reader's dialect, all of it: with a point or an
// exponent a Double, "0x" and hexadecimal digits a UInt64, else an integer.
// A hexadecimal number beyond what 64 bits hold is the real it stands for,
// as a decimal one is, rather than the nearest 64-bit value.
Variant numberValue(std::string_view literal, bool allDouble) {
    if (allDouble || literal.find_first_of(".eE") != std::string_view::npos) return Variant(parseCDouble(literal));
    if (literal.find('x') == std::string_view::npos) return decimalValue(literal);
    const bool negative = literal[0] == '-';
    uint64_t magnitude = 0;
    if (!hexMagnitude(negative ? literal.substr(1) : literal, magnitude)) return Variant(parseCDouble(literal));
    // A minus negates the hexadecimal number ("-0x5" is -5); an Int32 where
    // it fits, as decimals are.
    if (negative) {
        constexpr uint64_t kLowest = 0x8000000000000000ull;  // the magnitude of INT64_MIN
        if (magnitude > kLowest) return Variant(parseCDouble(literal));
        const int64_t v = magnitude == kLowest ? INT64_MIN : -static_cast<int64_t>(magnitude);
        if (v >= INT32_MIN) return Variant(static_cast<int32_t>(v));
        return Variant(v);
    }
    return Variant(magnitude);
}

String fromUtf8Token(const std::string& token) {
    return detail::decodeUtf8(token.data(), token.size());
}

// Builds a variant from the parser's events over a stack of the values
// being filled; the bottom is the root.
class VariantBuilder {
public:
    explicit VariantBuilder(bool allDouble) : m_allDouble(allDouble) { m_stack.push_back(&root); }

    static void onEvent(JsonParser::Event event, JsonParser& parser, int, void* self) {
        static_cast<VariantBuilder*>(self)->handle(event, parser);
    }

    Variant root;

private:
    Variant* pushElementIfArray() {
        Variant* top = m_stack.back();
        if (top->type() == Variant::Array) {
            VariantArray& array = top->asArray();
            array.emplace_back();
            top = &array.back();
            m_stack.push_back(top);
        }
        return top;
    }

    void handle(JsonParser::Event event, JsonParser& parser) {
        if (m_stack.empty()) {
            // Content after the root value.
            parser.stop();
            return;
        }
        switch (event) {
        case JsonParser::StartObject: *pushElementIfArray() = VariantMap(); break;
        case JsonParser::StartArray: *pushElementIfArray() = VariantArray(); break;
        case JsonParser::Key: {
            Variant& entry = m_stack.back()->asMap()[fromUtf8Token(parser.token())];
            entry.setNull();
            m_stack.push_back(&entry);
            break;
        }
        case JsonParser::Value:
            *pushElementIfArray() = value(parser);
            m_stack.pop_back();
            break;
        case JsonParser::EndObject:
        case JsonParser::EndArray: m_stack.pop_back(); break;
        }
    }

    Variant value(const JsonParser& parser) const {
        const std::string& token = parser.token();
        switch (parser.valueKind()) {
        case JsonParser::StringValue: return Variant(fromUtf8Token(token));
        case JsonParser::TrueValue: return Variant(true);
        case JsonParser::FalseValue: return Variant(false);
        case JsonParser::NumberValue: break;
        default: return Variant();
        }
        return numberValue(token, m_allDouble);
    }

    bool m_allDouble;
    std::vector<Variant*> m_stack;
};

template <class Char>
Variant parseByEvents(const Char* begin, const Char* end, bool allDouble, bool* ok) {
    VariantBuilder builder(allDouble);
    JsonParser parser(&VariantBuilder::onEvent, &builder);
    const JsonParseResult result = runJsonParser(parser, begin, end);
    if (ok) *ok = !result.error;
    return std::move(builder.root);
}

// ---- reading: the one-pass path ----------------------------------------------

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class DirectReader {
public:
    DirectReader(const char* begin, const char* end, bool allDouble) : m_p(begin), m_end(end), m_allDouble(allDouble) {}

    // The value of the whole text; false at the first thing not taken.
    bool read(Variant& root) {
        skipSpace();
        if (!value(root, 0)) return false;
        skipSpace();
        return m_p == m_end;
    }

private:
    void skipSpace() {
        while (m_p < m_end && isSpace(*m_p)) ++m_p;
    }

    bool value(Variant& out, int depth) {
        if (m_p == m_end) return false;
        switch (*m_p) {
        case '{': return object(out, depth);
        case '[': return array(out, depth);
        case '"':
            ++m_p;
            if (!text()) return false;
            out.setText(m_chars.data(), m_chars.size());
            return true;
        case 't': return word("true", 4, Variant(true), out);
        case 'f': return word("false", 5, Variant(false), out);
        case 'n': return word("null", 4, Variant(), out);
        default: return (*m_p == '-' || isDigit(*m_p)) && number(out);
        }
    }

    bool word(const char* text, std::size_t length, Variant v, Variant& out) {
        if (static_cast<std::size_t>(m_end - m_p) < length || std::memcmp(m_p, text, length) != 0) return false;
        m_p += length;
        out = std::move(v);
        return true;
    }

    // The states of the event parser: a minus, then 0 (a hexadecimal
    // integer after "0x", a fraction after "0."), or 1-9 and digits; a
    // decimal number, with a fraction or without, may carry an exponent.
    bool number(Variant& out) {
        const char* const start = m_p;
        const char* p = m_p;
        if (*p == '-') ++p;
        if (p == m_end) return false;
        bool hex = false;
        bool fraction = false;
        if (*p == '0') {
            ++p;
            if (p < m_end && *p == 'x') {
                hex = true;
                ++p;
                // "0x" alone is a number cut short, not 0.
                if (p == m_end || !isHexDigit(*p)) return false;
                while (p < m_end && isHexDigit(*p)) ++p;
            } else if (p < m_end && *p == '.') {
                fraction = true;
                ++p;
            }
        } else if (isDigit(*p)) {
            while (p < m_end && isDigit(*p)) ++p;
            if (p < m_end && *p == '.') {
                fraction = true;
                ++p;
            }
        } else {
            return false;
        }
        bool exponent = false;
        if (!hex) {
            if (fraction)
                while (p < m_end && isDigit(*p)) ++p;
            if (p < m_end && (*p == 'e' || *p == 'E')) {
                exponent = true;
                ++p;
                if (p < m_end && (*p == '+' || *p == '-')) ++p;
                // An exponent has a digit, after its sign or without one.
                if (p == m_end || !isDigit(*p)) return false;
                while (p < m_end && isDigit(*p)) ++p;
            }
        }
        m_p = p;
        const std::string_view literal(start, static_cast<std::size_t>(p - start));
        if (hex)
            out = numberValue(literal, m_allDouble);
        else if (m_allDouble || fraction || exponent)
            out = Variant(decimalDouble(literal));
        else
            out = decimalValue(literal);
        return true;
    }

    // A string after its opening quote, into m_chars. The bytes are those
    // the event parser would collect (escapes resolved to UTF-8) and are
    // decoded by the same rule.
    bool text() {
        const char* p = m_p;
        // The common case first: no escape and nothing beyond ASCII.
        while (p < m_end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) < 0x80) ++p;
        if (p < m_end && *p == '"') {
            widen(m_p, p);
            m_p = p + 1;
            return true;
        }
        if (p < m_end && *p == '\\') {
            const Escaped read = escapedText(p);
            if (read != Escaped::BeyondAscii) return read == Escaped::Read;
        }
        m_bytes.assign(m_p, p);
        bool beyondAscii = false;
        for (;;) {
            if (p == m_end) return false;
            const char c = *p++;
            if (c == '"') break;
            if (c != '\\') {
                m_bytes += c;
                beyondAscii |= static_cast<unsigned char>(c) >= 0x80;
                continue;
            }
            if (p == m_end) return false;
            switch (*p++) {
            case '"': m_bytes += '"'; break;
            case '/': m_bytes += '/'; break;
            case '\\': m_bytes += '\\'; break;
            case 'b': m_bytes += '\b'; break;
            case 'f': m_bytes += '\f'; break;
            case 'n': m_bytes += '\n'; break;
            case 'r': m_bytes += '\r'; break;
            case 't': m_bytes += '\t'; break;
            case 'u': {
                uint32_t unit = 0;
                if (!hex4(p, unit)) return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // Characters outside the BMP come as a pair of \u escapes.
                    uint32_t low = 0;
                    if (m_end - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
                    p += 2;
                    if (!hex4(p, low) || low < 0xDC00 || low > 0xDFFF) return false;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    return false;
                }
                appendUtf8(unit);
                beyondAscii |= unit >= 0x80;
                break;
            }
            default: return false;
            }
        }
        m_p = p;
        if (!beyondAscii) {
            widen(m_bytes.data(), m_bytes.data() + m_bytes.size());
            return true;
        }
        m_chars.clear();
        const char* q = m_bytes.data();
        const char* const end = q + m_bytes.size();
        while (q < end) m_chars.push_back(static_cast<wchar_t>(parsers::utf8Decode(q, end)));
        return true;
    }

    enum class Escaped { Read, Failed, BeyondAscii };

    // A string with escapes from p, the end of its first run of plain ASCII:
    // while it holds no byte beyond ASCII its characters go straight into
    // m_chars, each escape as the character it stands for (what decoding
    // the escape's UTF-8 gives). At such a byte it stops, for the byte path.
    Escaped escapedText(const char* p) {
        widen(m_p, p);
        for (;;) {
            if (p == m_end) return Escaped::Failed;
            const char c = *p;
            if (c == '"') break;
            if (static_cast<unsigned char>(c) >= 0x80) return Escaped::BeyondAscii;
            if (c != '\\') {
                // A run of plain ASCII up to the next escape, quote or other byte.
                const char* const run = p;
                while (p < m_end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) < 0x80) ++p;
                const std::size_t at = m_chars.size();
                m_chars.resize(at + static_cast<std::size_t>(p - run));
                wchar_t* out = m_chars.data() + at;
                for (const char* q = run; q < p; ++q) *out++ = static_cast<wchar_t>(*q);
                continue;
            }
            if (++p == m_end) return Escaped::Failed;
            switch (*p++) {
            case '"': m_chars += L'"'; break;
            case '/': m_chars += L'/'; break;
            case '\\': m_chars += L'\\'; break;
            case 'b': m_chars += L'\b'; break;
            case 'f': m_chars += L'\f'; break;
            case 'n': m_chars += L'\n'; break;
            case 'r': m_chars += L'\r'; break;
            case 't': m_chars += L'\t'; break;
            case 'u': {
                uint32_t unit = 0;
                if (!hex4(p, unit)) return Escaped::Failed;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    uint32_t low = 0;
                    if (m_end - p < 2 || p[0] != '\\' || p[1] != 'u') return Escaped::Failed;
                    p += 2;
                    if (!hex4(p, low) || low < 0xDC00 || low > 0xDFFF) return Escaped::Failed;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    return Escaped::Failed;
                }
                m_chars += static_cast<wchar_t>(unit);
                break;
            }
            default: return Escaped::Failed;
            }
        }
        m_p = p + 1;
        return Escaped::Read;
    }

    // ASCII bytes into m_chars, reusing its room.
    void widen(const char* begin, const char* end) {
        m_chars.resize(static_cast<std::size_t>(end - begin));
        wchar_t* out = m_chars.data();
        for (const char* p = begin; p < end; ++p) *out++ = static_cast<wchar_t>(*p);
    }

    // Four hexadecimal digits; anything else is left to the event parser.
    bool hex4(const char*& p, uint32_t& unit) {
        if (m_end - p < 4) return false;
        for (int i = 0; i < 4; ++i) {
            const char c = p[i];
            if (!isHexDigit(c)) return false;
            unit = unit * 16 + static_cast<uint32_t>(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        p += 4;
        return true;
    }

    void appendUtf8(uint32_t cp) {
        if (cp < 0x80) {
            m_bytes += static_cast<char>(cp);
        } else if (cp < 0x800) {
            m_bytes += static_cast<char>(0xC0 | (cp >> 6));
            m_bytes += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            m_bytes += static_cast<char>(0xE0 | (cp >> 12));
            m_bytes += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            m_bytes += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            m_bytes += static_cast<char>(0xF0 | (cp >> 18));
            m_bytes += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            m_bytes += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            m_bytes += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // A key (quoted, or bare: a letter or '_', then letters, digits and '_')
    // and its colon; the key's text is left in m_chars.
    bool key() {
        if (m_p == m_end) return false;
        if (*m_p == '"') {
            ++m_p;
            if (!text()) return false;
        } else if (isLetter(*m_p) || *m_p == '_') {
            const char* start = m_p;
            while (m_p < m_end && (isLetter(*m_p) || isDigit(*m_p) || *m_p == '_')) ++m_p;
            widen(start, m_p);
            // A bare key ends at its colon or at whitespace.
            if (m_p < m_end && *m_p == ':') {
                ++m_p;
                return true;
            }
            if (m_p == m_end || !isSpace(*m_p)) return false;
        } else {
            return false;
        }
        skipSpace();
        if (m_p == m_end || *m_p != ':') return false;
        ++m_p;
        return true;
    }

    bool object(Variant& out, int depth) {
        if (depth >= JsonParser::kMaxDepth) return false;
        ++m_p;
        // Members wait on one stack shared by all levels, so that each map
        // is made once at its final size.
        const std::size_t mark = m_members.size();
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
        } else {
            for (;;) {
                if (!key()) return false;
                VariantKey name(m_chars.data(), m_chars.size());
                skipSpace();
                Variant member;
                if (!value(member, depth + 1)) return false;
                m_members.push_back(Member{std::move(name), std::move(member)});
                skipSpace();
                if (m_p == m_end) return false;
                if (*m_p == '}') {
                    ++m_p;
                    break;
                }
                if (*m_p != ',') return false;
                ++m_p;
                skipSpace();
                // A comma may trail the last member.
                if (m_p < m_end && *m_p == '}') {
                    ++m_p;
                    break;
                }
            }
        }
        out = VariantMap();
        takeMembers(out.asMap(), mark);
        return true;
    }

    struct Member {
        VariantKey key;
        Variant value;
    };

    // The members above mark into the map in key order (the order of
    // String's operator<); a key given twice keeps its later value.
    void takeMembers(VariantMap& map, std::size_t mark) {
        const auto first = m_members.begin() + static_cast<std::ptrdiff_t>(mark);
        const auto last = m_members.end();
        const auto byKey = [](const Member& a, const Member& b) { return a.key < b.key; };
        // The members' positions are sorted, stably (equal keys keep their
        // order), so that no member moves; most objects are small, and
        // sorted by insertion.
        const std::size_t count = static_cast<std::size_t>(last - first);
        const auto at = [first](std::size_t i) -> Member& { return first[static_cast<std::ptrdiff_t>(i)]; };
        m_order.resize(count);
        if (count <= 16) {
            for (std::size_t i = 0; i < count; ++i) {
                std::size_t j = i;
                for (; j != 0 && byKey(at(i), at(m_order[j - 1])); --j) m_order[j] = m_order[j - 1];
                m_order[j] = i;
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) m_order[i] = i;
            std::stable_sort(m_order.begin(), m_order.end(),
                             [&](std::size_t a, std::size_t b) { return byKey(at(a), at(b)); });
        }
        VariantMap::sequence_type entries;
        entries.reserve(count);
        for (std::size_t i = 0; i != count; ++i) {
            Member& member = at(m_order[i]);
            // Of a run of equal keys the last is taken.
            if (i + 1 != count && !byKey(member, at(m_order[i + 1]))) continue;
            entries.emplace_back(std::move(member.key), std::move(member.value));
        }
        map.adopt_sequence(boost::container::ordered_unique_range, std::move(entries));
        m_members.erase(first, last);
    }

    bool array(Variant& out, int depth) {
        if (depth >= JsonParser::kMaxDepth) return false;
        ++m_p;
        // Elements wait on one stack shared by all levels, so that each
        // array is allocated once at its final size.
        const std::size_t mark = m_elements.size();
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
        } else {
            for (;;) {
                Variant element;
                if (!value(element, depth + 1)) return false;
                m_elements.push_back(std::move(element));
                skipSpace();
                if (m_p == m_end) return false;
                if (*m_p == ']') {
                    ++m_p;
                    break;
                }
                if (*m_p != ',') return false;
                ++m_p;
                skipSpace();
            }
        }
        const auto first = m_elements.begin() + static_cast<std::ptrdiff_t>(mark);
        out = VariantArray(std::make_move_iterator(first), std::make_move_iterator(m_elements.end()));
        m_elements.erase(first, m_elements.end());
        return true;
    }

    const char* m_p;
    const char* const m_end;
    const bool m_allDouble;
    std::vector<Variant> m_elements;
    std::vector<Member> m_members;
    std::vector<std::size_t> m_order;
    std::string m_bytes;
    std::wstring m_chars;
};

Variant parse(const char* begin, const char* end, bool allDouble, bool* ok) {
    {
        DirectReader reader(begin, end, allDouble);
        Variant root;
        if (reader.read(root)) {
            if (ok) *ok = true;
            return root;
        }
    }
    return parseByEvents(begin, end, allDouble, ok);
}

// Wide text is read as the UTF-8 the event parser is stepped with: code
// units that are no character become U+FFFD.
Variant parse(const wchar_t* begin, const wchar_t* end, bool allDouble, bool* ok) {
    std::string utf8;
    utf8.reserve(static_cast<std::size_t>(end - begin));
    std::vector<char> bytes;
    for (const wchar_t* p = begin; p < end; ++p) {
        uint32_t cp = static_cast<uint32_t>(*p);
        if (cp < 0x80) {
            utf8 += static_cast<char>(cp);
            continue;
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
        bytes.clear();
        parsers::utf8Encode(cp, bytes);
        utf8.append(bytes.begin(), bytes.end());
    }
    {
        DirectReader reader(utf8.data(), utf8.data() + utf8.size(), allDouble);
        Variant root;
        if (reader.read(root)) {
            if (ok) *ok = true;
            return root;
        }
    }
    // Positions count characters of the wide text: the event parser reads it.
    return parseByEvents(begin, end, allDouble, ok);
}

template <class Char>
VariantMap parseObject(const Char* begin, const Char* end, bool* ok) {
    bool parsed = false;
    Variant root = parse(begin, end, false, &parsed);
    const bool isMap = root.type() == Variant::Map;
    if (ok) *ok = isMap && parsed;
    return isMap ? std::move(root.asMap()) : VariantMap();
}

template <class Char>
VariantArray parseArray(const Char* begin, const Char* end, bool* ok) {
    bool parsed = false;
    Variant root = parse(begin, end, false, &parsed);
    const bool isArray = root.type() == Variant::Array;
    if (ok) *ok = isArray && parsed;
    return isArray ? std::move(root.asArray()) : VariantArray();
}

const wchar_t* wideEnd(const String& text) { return text.wc_str() + text.wxString::length(); }

}  // namespace

// The compact writer over a buffer written through a cursor: room is made
// once per token rather than per character.
class VariantJsonWriter {
public:
    // False for a value without a JSON form.
    bool write(const Variant& v) {
        switch (v.m_type) {
        case Variant::Null: case Variant::Empty: put("null", 4); return true;
        case Variant::Bool: v.m_value.b ? put("true", 4) : put("false", 5); return true;
        case Variant::Int32: decimal(v.m_value.i32); return true;
        case Variant::UInt32: decimal(v.m_value.u32); return true;
        case Variant::CanId: ascii(v.toString().ToStdString()); return true;
        // Written to read back exactly rather than in the six-digit display form.
        case Variant::Double: {
            char* at = room(64);
            m_size += jsonDoubleText(v.m_value.d, at);
            return true;
        }
        case Variant::Float: ascii(jsonFloatText(v.toFloat())); return true;
        // 64-bit integers travel as strings; their digits need no escape.
        case Variant::Int64:
            put('"');
            decimal(v.m_value.i64);
            put('"');
            return true;
        case Variant::UInt64:
            put('"');
            decimal(v.m_value.u64);
            put('"');
            return true;
        case Variant::String: {
            wchar_t room[Variant::kShortText];
            const std::wstring_view text = v.textChars(room);
            string(text.data(), text.size());
            return true;
        }
        case Variant::Colour: case Variant::Utf8: case Variant::Bytes: string(v.toString()); return true;
        case Variant::Map: {
            put('{');
            bool first = true;
            const VariantMap& map = *v.m_value.map;
            // The tree is read in the order it lies in memory only within a
            // map: what its entries point to is asked for ahead.
            for (const auto& entry : map) prefetchPayload(entry.second);
            for (auto entry = map.begin(); entry != map.end(); ++entry) {
                const auto& [key, value] = *entry;
                if (!first) put(',');
                first = false;
                wchar_t room[VariantKey::kInline];
                const std::wstring_view chars = key.chars(room);
                string(chars.data(), chars.size());
                put(':');
                if (!write(value)) return false;
            }
            put('}');
            return true;
        }
        case Variant::Array: {
            put('[');
            bool first = true;
            const VariantArray& array = *v.m_value.array;
            constexpr std::size_t kAhead = 8;
            for (std::size_t i = 0; i < std::min(kAhead, array.size()); ++i) prefetchPayload(array[i]);
            for (std::size_t i = 0; i < array.size(); ++i) {
                if (i + kAhead < array.size()) prefetchPayload(array[i + kAhead]);
                const Variant& element = array[i];
                if (!first) put(',');
                first = false;
                if (!write(element)) return false;
            }
            put(']');
            return true;
        }
        default: return false;
        }
    }

    const char* data() const { return m_buffer.data(); }

    // A hint only: what a value's payload pointer points to, and a String's
    // characters when its object is at hand.
    static void prefetchPayload(const Variant& value) {
        switch (value.m_type) {
        case Variant::String:
            if (!value.m_shortText) __builtin_prefetch(value.m_value.text);
            break;
        case Variant::Map: {
            const VariantMap* map = value.m_value.map;
            __builtin_prefetch(map);
            break;
        }
        case Variant::Array: __builtin_prefetch(value.m_value.array); break;
        default: break;
        }
    }
    std::size_t size() const { return m_size; }

private:
    char* room(std::size_t n) {
        if (m_buffer.size() - m_size < n) [[unlikely]]
            grow(n);
        return m_buffer.data() + m_size;
    }
    [[gnu::noinline]] void grow(std::size_t n) { m_buffer.resize(std::max(2 * m_buffer.size(), m_size + n + 65536)); }
    void put(char c) {
        *room(1) = c;
        ++m_size;
    }
    void put(const char* text, std::size_t n) {
        std::memcpy(room(n), text, n);
        m_size += n;
    }
    void ascii(const std::string& text) { put(text.data(), text.size()); }
    template <class Int>
    void decimal(Int value) {
        char* at = room(24);
        m_size += static_cast<std::size_t>(std::to_chars(at, at + 24, value).ptr - at);
    }

    static bool isPlain(uint32_t c) { return c >= 0x20 && c <= 0x7F && c != '"' && c != '\\'; }

    void escapeUnit(char* at, uint32_t unit) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        at[0] = '\\';
        at[1] = 'u';
        at[2] = kHex[(unit >> 12) & 0xF];
        at[3] = kHex[(unit >> 8) & 0xF];
        at[4] = kHex[(unit >> 4) & 0xF];
        at[5] = kHex[unit & 0xF];
    }

    // Escaped per UTF-16 code unit, so the text is pure ASCII; characters
    // above U+FFFF are written as surrogate pairs.
    void string(const String& text) { string(text.wc_str(), text.wxString::length()); }
    void string(const wchar_t* p, std::size_t length) {
        const wchar_t* const end = p + length;
        put('"');
        while (p < end) {
            // Runs that need no escape go in one piece.
            const wchar_t* run = p;
            while (p < end && isPlain(static_cast<uint32_t>(*p))) ++p;
            if (p != run) {
                char* at = room(static_cast<std::size_t>(p - run));
                for (const wchar_t* q = run; q < p; ++q) *at++ = static_cast<char>(*q);
                m_size += static_cast<std::size_t>(p - run);
            }
            if (p == end) break;
            const uint32_t c = static_cast<uint32_t>(*p++);
            char* at = room(12);
            if (c == '"' || c == '\\') {
                at[0] = '\\';
                at[1] = static_cast<char>(c);
                m_size += 2;
            } else if (c == 9 || c == 10 || c == 13) {
                at[0] = '\\';
                at[1] = c == 9 ? 't' : c == 10 ? 'n' : 'r';
                m_size += 2;
            } else if (c > 0xFFFF && c <= 0x10FFFF) {
                escapeUnit(at, 0xD800 + ((c - 0x10000) >> 10));
                escapeUnit(at + 6, 0xDC00 + ((c - 0x10000) & 0x3FF));
                m_size += 12;
            } else {
                escapeUnit(at, c > 0xFFFF ? 0xFFFD : c);
                m_size += 6;
            }
        }
        put('"');
    }

    std::string m_buffer;
    std::size_t m_size = 0;
};

String Variant::toJson(bool* ok) const {
    VariantJsonWriter writer;
    const bool written = writer.write(*this);
    if (ok) *ok = written;
    vorn::String text;
    if (!written) return text;
    // The text is ASCII: widened straight into the String, a block at a time
    // (in runs of a fixed length, which the compiler turns into vector code).
    text.reserve(writer.size());
    constexpr std::size_t kBlock = 1024, kRun = 16;
    wchar_t block[kBlock];
    const auto* from = reinterpret_cast<const unsigned char*>(writer.data());
    const auto* const end = from + writer.size();
    while (from < end) {
        const std::size_t n = std::min(static_cast<std::size_t>(end - from), kBlock);
        std::size_t i = 0;
        for (; i + kRun <= n; i += kRun) {
            // A local copy, which the compiler knows aliases nothing.
            unsigned char run[kRun];
            std::memcpy(run, from + i, kRun);
            for (std::size_t k = 0; k < kRun; ++k) block[i + k] = static_cast<wchar_t>(run[k]);
        }
        for (; i < n; ++i) block[i] = static_cast<wchar_t>(from[i]);
        text.append(block, n);
        from += n;
    }
    return text;
}

Variant Variant::parseJson(const vorn::String& text, bool* ok) { return parse(text.wc_str(), wideEnd(text), false, ok); }
Variant Variant::parseJson(const std::string& utf8, bool* ok) {
    return parse(utf8.data(), utf8.data() + utf8.size(), false, ok);
}
Variant Variant::parseJsonDoubles(const std::string& utf8, bool* ok) {
    return parse(utf8.data(), utf8.data() + utf8.size(), true, ok);
}
VariantMap Variant::parseJsonObject(const vorn::String& text, bool* ok) {
    return parseObject(text.wc_str(), wideEnd(text), ok);
}
VariantMap Variant::parseJsonObject(const std::string& utf8, bool* ok) {
    return parseObject(utf8.data(), utf8.data() + utf8.size(), ok);
}
VariantArray Variant::parseJsonArray(const vorn::String& text, bool* ok) {
    return parseArray(text.wc_str(), wideEnd(text), ok);
}
VariantArray Variant::parseJsonArray(const std::string& utf8, bool* ok) {
    return parseArray(utf8.data(), utf8.data() + utf8.size(), ok);
}

}  // namespace vorn
