/*
 * Turns characters into entity references and back, and converts text between wide strings and
 * code pages. One table of names and codes feeds two lookup maps built on first use: encoding goes
 * from code to finished reference text, decoding from name to code. Encoding falls back to a
 * hexadecimal reference where the table has no name. Decoding runs through a single loop that
 * writes to a sink, either a growing string or the input buffer itself, and leaves anything that
 * isn't a complete, known reference in the text as it stands. The conversions decode UTF-8 here
 * and hand other code pages to the platform layer.
 */
#include "framework/core/XmlEntities.h"

#include "framework/platform/CodePage.h"
#include "framework/platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>

#include <string>
#include <string_view>
#include <unordered_map>

namespace vorn {

namespace {

// Names are case-sensitive (Alpha and alpha are separate entries) and consist of ASCII letters and
// digits, which the lookup relies on. nbsp carries the code of the plain space, so &nbsp; decodes
// to U+0020, while U+00A0 has no name here and is encoded as &#xA0;.
const XmlEntity kEntities[] = {
    {"quot", 0x0022}, {"amp", 0x0026}, {"lt", 0x003C}, {"gt", 0x003E}, {"nbsp", 0x0020},
    {"iexcl", 0x00A1}, {"cent", 0x00A2}, {"pound", 0x00A3}, {"curren", 0x00A4}, {"yen", 0x00A5},
    {"brvbar", 0x00A6}, {"sect", 0x00A7}, {"uml", 0x00A8}, {"copy", 0x00A9}, {"ordf", 0x00AA},
    {"laquo", 0x00AB}, {"not", 0x00AC}, {"shy", 0x00AD}, {"reg", 0x00AE}, {"macr", 0x00AF},
    {"deg", 0x00B0}, {"plusmn", 0x00B1}, {"sup2", 0x00B2}, {"sup3", 0x00B3}, {"acute", 0x00B4},
    {"micro", 0x00B5}, {"para", 0x00B6}, {"middot", 0x00B7}, {"cedil", 0x00B8}, {"sup1", 0x00B9},
    {"ordm", 0x00BA}, {"raquo", 0x00BB}, {"frac14", 0x00BC}, {"frac12", 0x00BD},
    {"frac34", 0x00BE}, {"iquest", 0x00BF}, {"Agrave", 0x00C0}, {"Aacute", 0x00C1},
    {"Acirc", 0x00C2}, {"Atilde", 0x00C3}, {"Auml", 0x00C4}, {"Aring", 0x00C5}, {"AElig", 0x00C6},
    {"Ccedil", 0x00C7}, {"Egrave", 0x00C8}, {"Eacute", 0x00C9}, {"Ecirc", 0x00CA},
    {"Euml", 0x00CB}, {"Igrave", 0x00CC}, {"Iacute", 0x00CD}, {"Icirc", 0x00CE}, {"Iuml", 0x00CF},
    {"ETH", 0x00D0}, {"Ntilde", 0x00D1}, {"Ograve", 0x00D2}, {"Oacute", 0x00D3}, {"Ocirc", 0x00D4},
    {"Otilde", 0x00D5}, {"Ouml", 0x00D6}, {"times", 0x00D7}, {"Oslash", 0x00D8},
    {"Ugrave", 0x00D9}, {"Uacute", 0x00DA}, {"Ucirc", 0x00DB}, {"Uuml", 0x00DC},
    {"Yacute", 0x00DD}, {"THORN", 0x00DE}, {"szlig", 0x00DF}, {"agrave", 0x00E0},
    {"aacute", 0x00E1}, {"acirc", 0x00E2}, {"atilde", 0x00E3}, {"auml", 0x00E4}, {"aring", 0x00E5},
    {"aelig", 0x00E6}, {"ccedil", 0x00E7}, {"egrave", 0x00E8}, {"eacute", 0x00E9},
    {"ecirc", 0x00EA}, {"euml", 0x00EB}, {"igrave", 0x00EC}, {"iacute", 0x00ED}, {"icirc", 0x00EE},
    {"iuml", 0x00EF}, {"eth", 0x00F0}, {"ntilde", 0x00F1}, {"ograve", 0x00F2}, {"oacute", 0x00F3},
    {"ocirc", 0x00F4}, {"otilde", 0x00F5}, {"ouml", 0x00F6}, {"divide", 0x00F7},
    {"oslash", 0x00F8}, {"ugrave", 0x00F9}, {"uacute", 0x00FA}, {"ucirc", 0x00FB},
    {"uuml", 0x00FC}, {"yacute", 0x00FD}, {"thorn", 0x00FE}, {"yuml", 0x00FF}, {"OElig", 0x0152},
    {"oelig", 0x0153}, {"Scaron", 0x0160}, {"scaron", 0x0161}, {"Yuml", 0x0178}, {"fnof", 0x0192},
    {"circ", 0x02C6}, {"tilde", 0x02DC}, {"Alpha", 0x0391}, {"Beta", 0x0392}, {"Gamma", 0x0393},
    {"Delta", 0x0394}, {"Epsilon", 0x0395}, {"Zeta", 0x0396}, {"Eta", 0x0397}, {"Theta", 0x0398},
    {"Iota", 0x0399}, {"Kappa", 0x039A}, {"Lambda", 0x039B}, {"Mu", 0x039C}, {"Nu", 0x039D},
    {"Xi", 0x039E}, {"Omicron", 0x039F}, {"Pi", 0x03A0}, {"Rho", 0x03A1}, {"Sigma", 0x03A3},
    {"Tau", 0x03A4}, {"Upsilon", 0x03A5}, {"Phi", 0x03A6}, {"Chi", 0x03A7}, {"Psi", 0x03A8},
    {"Omega", 0x03A9}, {"alpha", 0x03B1}, {"beta", 0x03B2}, {"gamma", 0x03B3}, {"delta", 0x03B4},
    {"epsilon", 0x03B5}, {"zeta", 0x03B6}, {"eta", 0x03B7}, {"theta", 0x03B8}, {"iota", 0x03B9},
    {"kappa", 0x03BA}, {"lambda", 0x03BB}, {"mu", 0x03BC}, {"nu", 0x03BD}, {"xi", 0x03BE},
    {"omicron", 0x03BF}, {"pi", 0x03C0}, {"rho", 0x03C1}, {"sigmaf", 0x03C2}, {"sigma", 0x03C3},
    {"tau", 0x03C4}, {"upsilon", 0x03C5}, {"phi", 0x03C6}, {"chi", 0x03C7}, {"psi", 0x03C8},
    {"omega", 0x03C9}, {"thetasym", 0x03D1}, {"upsih", 0x03D2}, {"piv", 0x03D6}, {"ensp", 0x2002},
    {"emsp", 0x2003}, {"thinsp", 0x2009}, {"zwnj", 0x200C}, {"zwj", 0x200D}, {"lrm", 0x200E},
    {"rlm", 0x200F}, {"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"sbquo", 0x201A}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"dagger", 0x2020},
    {"Dagger", 0x2021}, {"bull", 0x2022}, {"hellip", 0x2026}, {"permil", 0x2030},
    {"prime", 0x2032}, {"Prime", 0x2033}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A},
    {"oline", 0x203E}, {"frasl", 0x2044}, {"euro", 0x20AC}, {"image", 0x2111}, {"weierp", 0x2118},
    {"real", 0x211C}, {"trade", 0x2122}, {"alefsym", 0x2135}, {"larr", 0x2190}, {"uarr", 0x2191},
    {"rarr", 0x2192}, {"darr", 0x2193}, {"harr", 0x2194}, {"crarr", 0x21B5}, {"lArr", 0x21D0},
    {"uArr", 0x21D1}, {"rArr", 0x21D2}, {"dArr", 0x21D3}, {"hArr", 0x21D4}, {"forall", 0x2200},
    {"part", 0x2202}, {"exist", 0x2203}, {"empty", 0x2205}, {"nabla", 0x2207}, {"isin", 0x2208},
    {"notin", 0x2209}, {"ni", 0x220B}, {"prod", 0x220F}, {"sum", 0x2211}, {"minus", 0x2212},
    {"lowast", 0x2217}, {"radic", 0x221A}, {"prop", 0x221D}, {"infin", 0x221E}, {"ang", 0x2220},
    {"and", 0x2227}, {"or", 0x2228}, {"cap", 0x2229}, {"cup", 0x222A}, {"int", 0x222B},
    {"there4", 0x2234}, {"sim", 0x223C}, {"cong", 0x2245}, {"asymp", 0x2248}, {"ne", 0x2260},
    {"equiv", 0x2261}, {"le", 0x2264}, {"ge", 0x2265}, {"sub", 0x2282}, {"sup", 0x2283},
    {"nsub", 0x2284}, {"sube", 0x2286}, {"supe", 0x2287}, {"oplus", 0x2295}, {"otimes", 0x2297},
    {"perp", 0x22A5}, {"sdot", 0x22C5}, {"lceil", 0x2308}, {"rceil", 0x2309}, {"lfloor", 0x230A},
    {"rfloor", 0x230B}, {"lang", 0x2329}, {"rang", 0x232A}, {"loz", 0x25CA}, {"spades", 0x2660},
    {"clubs", 0x2663}, {"hearts", 0x2665}, {"diams", 0x2666}, {"apos", 0x0027}, {"dollar", 0x0024}
};

// Both directions of the table. byCode holds the whole reference, ampersand and semicolon
// included, so encoding just appends it. The keys of byName are views of the string literals in
// kEntities, which live as long as the program, so no name is copied.
struct EntityMaps {
    std::unordered_map<uint32_t, std::wstring> byCode;
    std::unordered_map<std::string_view, uint16_t> byName;

    EntityMaps() {
        for (const XmlEntity& e : kEntities) {
            std::wstring text = L"&";
            for (const char* p = e.name; *p; ++p) text += static_cast<wchar_t>(*p);
            text += L';';
            // emplace keeps the first entry for a repeated key, so if two names shared a code, the
            // one listed earlier would be used for encoding.
            byCode.emplace(e.code, std::move(text));
            byName.emplace(std::string_view(e.name), e.code);
        }
    }
};

// The function-local static is built by the first caller, and the language makes that
// initialisation safe across threads. Afterwards the maps are only read, so no lock is needed.
const EntityMaps& maps() {
    static const EntityMaps instance;
    return instance;
}

// Sizes the stack buffer in xmlEntityCode and bounds the name scan in decodeInto. A longer name
// added to the table would never be found unless this grows with it.
constexpr std::size_t kLongestName = 8;  // "thetasym"

bool isAsciiAlnum(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// Tab, line feed and carriage return are excluded here because encodeEntities decides about them
// through its own flag. The unsigned conversion makes the comparisons hold whether wchar_t is
// signed or not.
bool needsEscaping(wchar_t c) {
    const uint32_t v = static_cast<uint32_t>(c);
    return c == L'"' || c == L'&' || c == L'\'' || c == L'<' || c == L'>' ||
           (v < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') || v > 0x7F;
}

// Digits come out lowest first and are then written in reverse: 0xA0 fills the buffer with 0, A
// and gives &#xA0;. The do loop runs at least once, so code 0 still gets a digit, and eight places
// hold any 32-bit value.
void appendHexReference(uint32_t code, std::wstring& out) {
    static const wchar_t digits[] = L"0123456789ABCDEF";
    wchar_t buf[8];
    int n = 0;
    do {
        buf[n++] = digits[code & 0xF];
        code >>= 4;
    } while (code && n < 8);
    out += L"&#x";
    while (n) out += buf[--n];
    out += L';';
}

// Reads a numeric reference starting at p (just after "&#"); returns the
// character value and moves p after the ';', or -1 leaving p alone.
int32_t readNumber(const wchar_t*& p, const wchar_t* end) {
    const wchar_t* q = p;
    int base = 10;
    // Only a lower-case x selects hexadecimal. After an upper-case X no digit is found and the
    // reference is rejected.
    if (q < end && *q == L'x') {
        base = 16;
        ++q;
    }
    const wchar_t* digitsStart = q;
    uint32_t value = 0;
    while (q < end) {
        const wchar_t c = *q;
        int d;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        else
            break;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
        // Checking after every digit also prevents overflow: the value is at most 0x10FFFF before
        // the next step, and 0x10FFFF * 16 + 15 fits easily in 32 bits, however many digits
        // follow.
        if (value > 0x10FFFF) return -1;
        ++q;
    }
    // At least one digit and the closing semicolon are required, so "&#;" and "&#65 " are not
    // references.
    if (q == digitsStart || q >= end || *q != L';') return -1;
    p = q + 1;
    return static_cast<int32_t>(value);
}

}  // namespace

const std::vector<XmlEntity>& xmlEntityTable() {
    static const std::vector<XmlEntity> table(std::begin(kEntities), std::end(kEntities));
    return table;
}

// The pointer refers into the static map and stays valid for the rest of the program; it is null
// for a code without a name.
const std::wstring* xmlEntityText(uint32_t code) {
    const auto& byCode = maps().byCode;
    auto it = byCode.find(code);
    return it == byCode.end() ? nullptr : &it->second;
}

int32_t xmlEntityCode(std::wstring_view name) {
    // This check must come before the copy, since it is what keeps the loop inside buf.
    if (name.empty() || name.size() > kLongestName) return -1;
    char buf[kLongestName];
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Narrowing to char loses nothing once the character is known to be ASCII. The lookup can
        // then use a view of the stack buffer and needs no allocation.
        if (!isAsciiAlnum(name[i])) return -1;
        buf[i] = static_cast<char>(name[i]);
    }
    const auto& byName = maps().byName;
    auto it = byName.find(std::string_view(buf, name.size()));
    return it == byName.end() ? -1 : it->second;
}

// Appends to out without clearing it. The range must not lie inside out, because growing the
// string could move the characters being read.
void encodeEntities(const wchar_t* begin, const wchar_t* end, std::wstring_view leaveAlone,
                    bool escapeWhitespace, std::wstring& out) {
    for (const wchar_t* p = begin; p < end; ++p) {
        const wchar_t c = *p;
        // Tested before leaveAlone, so with escapeWhitespace set a tab becomes &#x9; even if
        // leaveAlone lists it.
        if (escapeWhitespace && (c == L'\t' || c == L'\n' || c == L'\r')) {
            appendHexReference(static_cast<uint32_t>(c), out);
            continue;
        }
        if (!needsEscaping(c) || leaveAlone.find(c) != std::wstring_view::npos) {
            out += c;
            continue;
        }
        // For example U+00E9 is written as &eacute; and U+0101, which has no name, as &#x101;.
        // Where wchar_t has 16 bits, each half of a surrogate pair gets its own reference, and
        // decodeInto joins the two again.
        if (const std::wstring* named = xmlEntityText(static_cast<uint32_t>(c)))
            out += *named;
        else
            appendHexReference(static_cast<uint32_t>(c), out);
    }
}

// Replaces just these four characters; apostrophes and non-ASCII characters pass through, unlike
// in encodeEntities.
String escapeHtml(const String& text) {
    std::wstring out;
    for (wchar_t c : text.ToStdWstring()) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        default: out += c;
        }
    }
    return String(out);
}

String encodeEntities(const String& text, std::wstring_view leaveAlone) {
    const std::wstring& in = text.ToStdWstring();
    std::wstring out;
    out.reserve(in.size());
    encodeEntities(in.data(), in.data() + in.size(), leaveAlone, false, out);
    return String(out);
}

namespace {

// The names XML itself defines, the most common by far, without the table's
// hash; -1 for any other name.
int32_t builtInEntityCode(std::wstring_view name) {
    // The length selects the few candidates, so most other names are turned down after one or two
    // comparisons.
    switch (name.size()) {
    case 2:
        if (name[1] != L't') return -1;
        return name[0] == L'l' ? L'<' : name[0] == L'g' ? L'>' : -1;
    case 3: return name == L"amp" ? L'&' : -1;
    case 4: return name == L"quot" ? L'"' : name == L"apos" ? L'\'' : -1;
    default: return -1;
    }
}

// The one decoding loop of both forms; out takes runs (append) and single
// characters (put).
template <class Out>
void decodeInto(const wchar_t* begin, const wchar_t* end, bool formatNames, Out& out) {
    // Copies the run up to the next ampersand, then tries to read a reference there. On failure it
    // puts the ampersand and leaves p just behind it, so the rest is copied as ordinary text by
    // the next round. Output is never read again: "&amp;lt;" yields "&lt;", not "<".
    const wchar_t* p = begin;
    while (p < end) {
        const wchar_t* amp = std::wmemchr(p, L'&', static_cast<std::size_t>(end - p));
        if (!amp) amp = end;
        out.append(p, amp);
        if (amp == end) break;
        p = amp + 1;
        if (p < end && *p == L'#') {
            const wchar_t* q = p + 1;
            int32_t value = readNumber(q, end);
            if (value < 0) {
                out.put(L'&');
                continue;
            }
            // A pair written as two references joins into one character.
            if (value >= 0xD800 && value <= 0xDBFF && end - q > 2 && q[0] == L'&' && q[1] == L'#') {
                const wchar_t* r = q + 2;
                const int32_t low = readNumber(r, end);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // For example 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    // If the second reference is no low surrogate, q stays before it and the next
                    // round decodes it by itself.
                    value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
                    q = r;
                }
            }
            out.put(static_cast<wchar_t>(value));
            p = q;
            continue;
        }
        // The scan stops after nine characters, one more than the longest name, so a stray
        // ampersand before a long word costs little. A name of nine characters can still reach the
        // lookup, which rejects it by its length.
        const wchar_t* q = p;
        while (q < end && q - p <= static_cast<std::ptrdiff_t>(kLongestName) && isAsciiAlnum(*q)) ++q;
        if (q < end && *q == L';' && q > p) {
            const std::wstring_view name(p, static_cast<std::size_t>(q - p));
            int32_t code = builtInEntityCode(name);
            if (code < 0) code = xmlEntityCode(name);
            // cr, lf and tab are not in the table, so without formatNames "&lf;" stays in the text
            // unchanged.
            if (code < 0 && formatNames) {
                if (name == L"cr")
                    code = L'\r';
                else if (name == L"lf")
                    code = L'\n';
                else if (name == L"tab")
                    code = L'\t';
            }
            if (code >= 0) {
                out.put(static_cast<wchar_t>(code));
                p = q + 1;
                continue;
            }
        }
        out.put(L'&');
    }
}

struct AppendTo {
    std::wstring& out;
    void append(const wchar_t* begin, const wchar_t* end) { out.append(begin, end); }
    void put(wchar_t c) { out += c; }
};

// Writes behind the reading position: every reference is longer than its
// character and every other character is copied, so writing never passes
// reading.
struct InPlace {
    wchar_t* at;
    void append(const wchar_t* begin, const wchar_t* end) {
        // Until the first reference has been shortened, both positions are equal and nothing has
        // to move. Later the target lies before the source, an overlap that std::copy allows when
        // copying forwards.
        if (at != begin) std::copy(begin, end, at);
        at += end - begin;
    }
    void put(wchar_t c) { *at++ = c; }
};

}  // namespace

// Appends to out, which must not contain the range being read. formatNames additionally accepts
// cr, lf and tab as names.
void decodeEntities(const wchar_t* begin, const wchar_t* end, bool formatNames, std::wstring& out) {
    AppendTo sink{out};
    decodeInto(begin, end, formatNames, sink);
}

// Returns the new length and writes no terminator; characters behind it are left over from the
// input. "a&lt;b" with length 6 becomes "a<b" and returns 3.
std::size_t decodeEntitiesInPlace(wchar_t* text, std::size_t length, bool formatNames) {
    InPlace sink{text};
    decodeInto(text, text + length, formatNames, sink);
    return static_cast<std::size_t>(sink.at - text);
}

String decodeEntities(const String& text) {
    const std::wstring& in = text.ToStdWstring();
    // Without an ampersand there is nothing to decode, and the text is returned without building a
    // second string.
    if (in.find(L'&') == std::wstring::npos) return text;
    std::wstring out;
    out.reserve(in.size());
    decodeEntities(in.data(), in.data() + in.size(), false, out);
    return String(out);
}

bool stringToCodePage(const wchar_t* text, std::size_t count, std::string& bytes, uint32_t codePage) {
    bytes.clear();
    return platform::wideToMultiByte(codePage, text, count, bytes);
}

bool stringToCodePage(const String& text, std::vector<char>& bytes, uint32_t codePage) {
    const std::wstring& in = text.ToStdWstring();
    std::string converted;
    const bool ok = stringToCodePage(in.data(), in.size(), converted, codePage);
    // Assigned whatever the outcome, so on failure the caller gets what the conversion left behind
    // and must check the result.
    bytes.assign(converted.begin(), converted.end());
    return ok;
}

bool codePageToWide(uint32_t codePage, const char* bytes, std::size_t length, std::wstring& out) {
    // Only this path can report failure; the UTF-8 path below returns true for any input.
    if (codePage != platform::kCpUtf8) return platform::multiByteToWide(codePage, bytes, length, out);
    out.clear();
    if (!bytes || length == 0) return true;
    // Never more characters than bytes: room for all at once.
    out.reserve(length);
    appendUtf8ToWide(bytes, length, out);
    return true;
}

void appendUtf8ToWide(const char* bytes, std::size_t length, std::wstring& out) {
    if (!bytes || length == 0) return;
    // Filled from a small buffer so that the text is written once.
    wchar_t buffer[4096];
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + length;
    while (p < end) {
        wchar_t* o = buffer;
        // Leaves room for one full block: writing may still start at index 4080, and sixteen
        // characters then end exactly at 4095. Both the block path and the single-character path
        // rely on this margin.
        wchar_t* const full = buffer + std::size(buffer) - 16;
        while (p < end && o <= full) {
            // Sixteen ASCII bytes at a time where there are sixteen, from a
            // local copy so that the compiler can use vector code.
            if (end - p >= 16) {
                unsigned char run[16];
                std::memcpy(run, p, sizeof run);
                unsigned char high = 0;
                // Any byte of 0x80 or above sets the top bit of the combined value, so one
                // comparison tells whether the whole block is ASCII. If not, the code below takes
                // a single character and the block test is tried again from there.
                for (unsigned char b : run) high |= b;
                if (high < 0x80) {
                    for (int i = 0; i < 16; ++i) o[i] = static_cast<wchar_t>(run[i]);
                    o += 16;
                    p += 16;
                    continue;
                }
            }
            if (*p < 0x80)
                *o++ = static_cast<wchar_t>(*p++);
            else
                *o++ = static_cast<wchar_t>(platform::decodeUtf8(p, end));
        }
        out.append(buffer, o);
    }
}

// out is replaced even when the conversion fails, so the return value has to be checked before
// using it.
bool codePageToString(uint32_t codePage, String& out, const char* bytes, std::size_t length) {
    std::wstring text;
    const bool ok = codePageToWide(codePage, bytes, length, text);
    out = String(text);
    return ok;
}

}  // namespace vorn
