#include "app/base/layouts/LayoutScan.h"

#include "framework/core/TextConversion.h"
#include "framework/core/XmlEntities.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vorn::layouts {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Plain ASCII needs no converter; anything else goes through the UTF-8 one.
String fromUtf8(std::string_view bytes) {
    wchar_t wide[256];
    if (bytes.size() > std::size(wide)) return DecodeString(bytes.data(), bytes.size(), 65001);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80 || c == 0) return DecodeString(bytes.data(), bytes.size(), 65001);
        wide[i] = static_cast<wchar_t>(c);
    }
    return String(wide, bytes.size());
}

// The toolkit's string has no move: results are swapped into place rather
// than copied.
void decodeInto(std::string_view bytes, String& target) {
    String text = fromUtf8(bytes);
    if (text.find(L'&') != String::npos) {
        String resolved = decodeEntities(text);
        text.swap(resolved);
    }
    target.swap(text);
}

String decoded(std::string_view bytes) {
    String text;
    decodeInto(bytes, text);
    return text;
}

// An item's text as decodeInto gives it, written into the contents' pool:
// plain ASCII without references straight from the bytes.
void decodeItemText(std::string_view bytes, LayoutContents& contents) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || b == 0 || b == '&') [[unlikely]] {
            const String text = decoded(bytes);
            contents.setText(text.wc_str(), text.length());
            return;
        }
    }
    wchar_t* room = contents.textRoom(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) room[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
}

}  // namespace

namespace scanning {

// The elements and attributes the summary reads; the rest are Other.
enum class Element : uint8_t { Other, Template, Notes, Identity, Component, Tab, Wizard, Info, Sidebar };
enum class Attribute : uint8_t { Other, WriterVersion, Timestamp, Name, CurrentTab, Title };

// A comparison the compiler unrolls: the literal's length is known.
template <std::size_t N>
inline bool is(std::string_view name, const char (&literal)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

[[gnu::always_inline]] inline Element elementOf(std::string_view name) {
    switch (name.size()) {
    case 3: return is(name, "tab") ? Element::Tab : Element::Other;
    case 4: return is(name, "info") ? Element::Info : Element::Other;
    case 5: return is(name, "notes") ? Element::Notes : Element::Other;
    case 6: return is(name, "wizard") ? Element::Wizard : Element::Other;
    case 8: return is(name, "template") ? Element::Template : is(name, "identity") ? Element::Identity : Element::Other;
    case 9: return is(name, "component") ? Element::Component : Element::Other;
    case 11: return is(name, "sidebar-top") ? Element::Sidebar : Element::Other;
    case 12: return is(name, "sidebar-left") ? Element::Sidebar : Element::Other;
    case 13: return is(name, "sidebar-right") ? Element::Sidebar : Element::Other;
    case 14: return is(name, "sidebar-bottom") ? Element::Sidebar : Element::Other;
    default: return Element::Other;
    }
}

[[gnu::always_inline]] inline Attribute attributeOf(std::string_view name) {
    switch (name.size()) {
    case 4: return is(name, "name") ? Attribute::Name : Attribute::Other;
    case 5: return is(name, "title") ? Attribute::Title : Attribute::Other;
    case 9:
        return is(name, "qvversion") ? Attribute::WriterVersion
               : is(name, "timestamp") ? Attribute::Timestamp
                                       : Attribute::Other;
    case 11: return is(name, "current_tab") ? Attribute::CurrentTab : Attribute::Other;
    default: return Attribute::Other;
    }
}

uint64_t parseTimestamp(std::string_view text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}


// The summary from the element events of the scans. Only the elements the
// summary follows are kept open here, each with its depth (the elements open
// around it): the root, the notes and identity inside it, components and the
// elements that open an item. The wide scan gives only the starts of those,
// with their depths; what ended since then is let go at the next start.
class SummaryHandler : public XmlHandlerBase<char> {
public:
    static constexpr bool readsTextFlags = false;

    explicit SummaryHandler(LayoutSummary& summary) : m_summary(summary) { m_levels.reserve(64); }

    [[gnu::always_inline]] void startElement(const char* begin, const char* end) { open(begin, end, m_depth); }

    // The start of an element with the given number of elements open around
    // it, the events since the last start not given.
    void startAt(const char* begin, const char* end, int depth) {
        closeTo(depth);
        open(begin, end, depth);
    }

    // The elements followed that are open with depth elements around them
    // or more: ended, as the depth has come down to that.
    void closeTo(int depth) {
        while (!m_levels.empty() && m_levels.back().depth >= depth) pop();
    }

    // The depth of the innermost element followed, -1 for none.
    int innermostDepth() const { return m_levels.empty() ? -1 : m_levels.back().depth; }

    // Whether the attributes of the element just started matter; when not,
    // attributeName and attributeValue do nothing.
    bool wantsAttributes() const { return m_wantsAttributes; }

    [[gnu::always_inline]] void attributeName(const char* begin, const char* end) {
        m_attribute = m_wantsAttributes ? attributeOf(std::string_view(begin, static_cast<std::size_t>(end - begin)))
                                        : Attribute::Other;
    }

    [[gnu::always_inline]] void attributeValue(const char* begin, const char* end) {
        if (m_attribute != Attribute::Other) readAttribute(begin, end);
    }

    [[gnu::always_inline]] void endElement() {
        if (m_depth == 0) return;
        --m_depth;
        if (m_levels.empty() || m_levels.back().depth != m_depth) return;
        if (isTextLevel(m_levels.back())) [[unlikely]]
            finishText();
        pop();
    }

    // For the next scan: no element open, no text gathered.
    void reset() {
        m_levels.clear();
        m_summary.contents.closeAll();
        m_depth = 0;
        m_attribute = Attribute::Other;
        m_wantsAttributes = false;
        m_justOpened = false;
        m_text.clear();
    }

    void text(const char* begin, const char* end) { collect(begin, end); }
    void cdata(const char* begin, const char* end) { collect(begin, end); }

    // Text of "notes" and "identity" directly inside the root.
    bool wantsText() const { return m_depth == 2 && !m_levels.empty() && isTextLevel(m_levels.back()); }

    // Whether the element just started (by startAt) is one whose text is
    // read: its text is then given whole to elementText.
    bool startedTextElement() const { return m_justOpened && isTextLevel(m_levels.back()); }

    // The whole text of the element just started, which ends after it.
    void elementText(const char* begin, const char* end) {
        m_text.assign(begin, end);
        finishText();
    }

private:
    struct Level {
        Element element;
        int depth;
        bool opensItem;
    };

    static bool isTextLevel(const Level& level) {
        return level.depth == 1 && (level.element == Element::Notes || level.element == Element::Identity);
    }

    [[gnu::always_inline]] void open(const char* begin, const char* end, int depth) {
        m_depth = depth + 1;
        m_attribute = Attribute::Other;
        m_wantsAttributes = false;
        m_justOpened = false;
        const Element element = elementOf(std::string_view(begin, static_cast<std::size_t>(end - begin)));
        if (element == Element::Other) return;
        const Element parent =
            !m_levels.empty() && m_levels.back().depth == depth - 1 ? m_levels.back().element : Element::Other;
        switch (element) {
        case Element::Template:
            if (depth != 0) return;
            push(element, depth);
            // Only the root and the elements that open an item have
            // attributes the summary reads.
            m_wantsAttributes = true;
            break;
        case Element::Notes:
        case Element::Identity:
            if (depth != 1 || parent != Element::Template) return;
            push(element, depth);
            break;
        case Element::Component: push(element, depth); break;
        case Element::Tab: openItem(element, depth, LayoutContentKind::Tab); break;
        case Element::Wizard: openItem(element, depth, LayoutContentKind::Wizard); break;
        case Element::Info:
            if (parent == Element::Component) openItem(element, depth, LayoutContentKind::Window);
            break;
        case Element::Sidebar: openItem(element, depth, LayoutContentKind::Sidebar); break;
        default: break;
        }
    }

    void push(Element element, int depth) {
        m_levels.push_back({element, depth, false});
        m_justOpened = true;
    }

    void pop() {
        if (m_levels.back().opensItem) m_summary.contents.close();
        m_levels.pop_back();
    }

    [[gnu::noinline]] void readAttribute(const char* begin, const char* end) {
        const std::string_view value(begin, static_cast<std::size_t>(end - begin));
        const Level& level = m_levels.back();
        if (level.element == Element::Template) {
            if (m_attribute == Attribute::WriterVersion) decodeInto(value, m_summary.writerVersion);
            if (m_attribute == Attribute::Timestamp) m_summary.timestamp = parseTimestamp(value);
            return;
        }
        LayoutContents& contents = m_summary.contents;
        if (level.element == Element::Tab) {
            if (m_attribute == Attribute::Name) decodeItemText(value, contents);
            if (m_attribute == Attribute::CurrentTab) contents.setCurrent();
        } else if ((level.element == Element::Wizard || level.element == Element::Info) &&
                   m_attribute == Attribute::Title) {
            decodeItemText(value, contents);
        }
    }

    [[gnu::noinline]] void openItem(Element element, int depth, LayoutContentKind kind) {
        m_summary.contents.open(kind);
        m_levels.push_back({element, depth, true});
        m_justOpened = true;
        m_wantsAttributes = true;
    }

    void collect(const char* begin, const char* end) {
        if (wantsText()) m_text.append(begin, end);
    }

    [[gnu::noinline]] void finishText() {
        if (m_levels.back().element == Element::Notes)
            decodeInto(m_text, m_summary.notes);
        else
            m_summary.identity.fromText(toUtf8(decoded(m_text)));
        m_text.clear();
    }

    LayoutSummary& m_summary;
    std::vector<Level> m_levels;
    int m_depth = 0;
    Attribute m_attribute = Attribute::Other;
    bool m_wantsAttributes = false;
    bool m_justOpened = false;
    std::string m_text;
};

}  // namespace scanning

namespace {

using scanning::SummaryHandler;

// ---- the careful scan ------------------------------------------------------

// The shared tokenizer reads processing instructions only in the form of
// the XML declaration (pseudo-attributes). Others are blanked in a copy, kept
// to their length and line breaks so that error positions stay true; the
// copy is made only for the rare file that has one.
bool hasOtherInstructions(std::string_view text) {
    for (std::size_t at = text.find("<?"); at != std::string_view::npos; at = text.find("<?", at + 2))
        if (at != 0) return true;
    return false;
}

void blankInstructions(std::string& text) {
    auto skipTo = [&](std::size_t from, std::string_view end) {
        const std::size_t at = text.find(end, from);
        return at == std::string::npos ? text.size() : at + end.size();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
        } else if (text.compare(i, 4, "<!--") == 0) {
            i = skipTo(i + 4, "-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            i = skipTo(i + 9, "]]>");
        } else if (text.compare(i, 2, "<!") == 0) {
            // A declaration runs to its first '>', quotes or not, as the
            // tokenizer reads it.
            i = skipTo(i + 2, ">");
        } else if (text.compare(i, 2, "<?") == 0) {
            const std::size_t end = skipTo(i + 2, "?>");
            if (i != 0)
                for (std::size_t k = i; k < end; ++k)
                    if (text[k] != '\n' && text[k] != '\r') text[k] = ' ';
            i = end;
        } else {
            // A tag: up to its '>', quoted values taken whole.
            char quote = 0;
            for (++i; i < text.size(); ++i) {
                const char c = text[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    ++i;
                    break;
                }
            }
        }
    }
}

// ---- the quick scan --------------------------------------------------------

enum : uint8_t { kNameStart = 1, kNameChar = 2, kSpace = 4 };

// The tokenizer's own character classes, byte by byte.
const std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (uint32_t c = 0; c < 256; ++c)
        classes[c] = static_cast<uint8_t>((xml::isNameStart(c) ? kNameStart : 0) | (xml::isNameChar(c) ? kNameChar : 0) |
                                          (xml::isWhitespace(c) ? kSpace : 0));
    return classes;
}();

inline bool is(char c, uint8_t what) { return kClasses[static_cast<unsigned char>(c)] & what; }

// The first c in [p, end), else end.
[[gnu::always_inline]] inline const char* findByte(const char* p, const char* end, char c) {
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi8(c);
    for (; end - p >= 16; p += 16) {
        const auto block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, needle)));
        if (hits) return p + __builtin_ctz(hits);
    }
#endif
    const void* at = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return at ? static_cast<const char*>(at) : end;
}

// The first occurrence of text in [p, end), else end.
inline const char* findText(const char* p, const char* end, std::string_view text) {
    for (p = findByte(p, end, text[0]); end - p >= static_cast<std::ptrdiff_t>(text.size());
         p = findByte(p + 1, end, text[0]))
        if (std::memcmp(p, text.data(), text.size()) == 0) return p;
    return end;
}

[[gnu::always_inline]] inline const char* skipName(const char* p, const char* end) {
#if defined(__SSE2__)
    const auto inRange = [](__m128i x, char low, char high) {
        const __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8(low));
        return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low))), offset);
    };
    // Most names are lower-case letters to their end: up to the first other
    // byte, which ends the name unless it is a name character of another kind,
    // and then the full test below goes on from it.
    for (; end - p >= 16; p += 16) {
        const auto x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(inRange(x, 'a', 'z'))) & 0xFFFFu;
        if (others) {
            p += __builtin_ctz(others);
            if (!is(*p, kNameChar)) return p;
            break;
        }
    }
    // ASCII name characters sixteen at a time; the loop below goes on from
    // the first other byte, which decides any byte above 0x7F.
    for (; end - p >= 16; p += 16) {
        const auto x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i letter = inRange(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 'z');
        // '-', '.', the digits and ':', without the '/' among them.
        const __m128i marks = _mm_andnot_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('/')), inRange(x, '-', ':'));
        const __m128i name = _mm_or_si128(_mm_or_si128(letter, marks), _mm_cmpeq_epi8(x, _mm_set1_epi8('_')));
        const unsigned stops = ~static_cast<unsigned>(_mm_movemask_epi8(name)) & 0xFFFFu;
        if (stops) {
            p += __builtin_ctz(stops);
            if (static_cast<unsigned char>(*p) < 0x80) return p;
            break;
        }
    }
#endif
    while (p < end && is(*p, kNameChar)) ++p;
    return p;
}

inline const char* skipSpace(const char* p, const char* end) {
    while (p < end && is(*p, kSpace)) ++p;
    return p;
}

inline bool allSpace(const char* p, const char* end) { return skipSpace(p, end) == end; }

// Past a declaration at the start, checked by the tokenizer itself (no
// other processing instruction may follow in it); p itself when there is
// none, nullptr when it is left undecided.
const char* skipDeclaration(const char* p, const char* end) {
    if (end - p < 2 || p[0] != '<' || p[1] != '?') return p;
    const char* close = findText(p + 2, end, "?>");
    if (close == end) return nullptr;
    close += 2;
    // The tokenizer ends an instruction at the first '>' after a '?' in it,
    // so a '>' before this one could end it early.
    if (findText(p + 2, close, "<?") != close || findByte(p + 2, close - 1, '>') != close - 1) return nullptr;
    XmlHandlerBase<char> ignored;
    XmlTokenizer<char, XmlHandlerBase<char>> tokenizer(ignored);
    if (!tokenizer.run(p, close).ok) return nullptr;
    return close;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORN_LAYOUT_SCAN_WIDE 1

// ---- the wide scan ---------------------------------------------------------
//
// The common layout from its root on, 64 bytes at a time: each block's
// bytes are sorted into classes at once (one bit a byte), and the rules of
// the tokenizer are checked on those bits for every tag of the block
// together. It takes elements, double-quoted values and text only; anything
// else (a comment, a section, an instruction, a single quote in a tag, a '>'
// in text or '<' or '>' in a value, a byte above 0x7F in a tag outside its
// values) and every error leave it undecided, and the quick scan then reads
// the file from its start. Only the starts of the elements the summary
// follows go to the handler, with their depths.

// The bits of one block, byte i at bit i.
struct BlockBits {
    uint64_t lt, gt, dq, sq, eq, sl, ws, nameChar, nameStart;
    // The first letters of the names of the elements the summary follows.
    uint64_t summaryInitial;
    // Parities up to and with each byte, which the spans of tags and values
    // follow from: of the '<' and '>', and of the quotes in tags for a block
    // that begins outside a tag ([0]) and inside one ([1]). Made apart from
    // the rules (addParities), which then wait on no multiplication.
    uint64_t tagParity, valueParity[2];
};

[[gnu::target("avx512f,avx512bw")]] inline uint64_t bytesEqual(__m512i x, char c) {
    return static_cast<uint64_t>(_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(c)));
}

// The markup's own bytes, the same for either way of classing the rest.
[[gnu::target("avx512f,avx512bw")]] inline BlockBits markupBytes(__m512i x) {
    const auto is = bytesEqual;
    BlockBits b;
    b.lt = is(x, '<');
    b.gt = is(x, '>');
    b.dq = is(x, '"');
    b.sq = is(x, '\'');
    b.eq = is(x, '=');
    b.sl = is(x, '/');
    return b;
}

[[gnu::target("avx512f,avx512bw")]] inline BlockBits classify(const char* p) {
    const __m512i x = _mm512_loadu_si512(p);
    const auto is = bytesEqual;
    BlockBits b = markupBytes(x);
    b.ws = is(x, ' ') | is(x, '\t') | is(x, '\n') | is(x, '\r');
    const __m512i folded = _mm512_or_si512(x, _mm512_set1_epi8(0x20));
    const uint64_t letter = static_cast<uint64_t>(
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(folded, _mm512_set1_epi8('a')), _mm512_set1_epi8('z' - 'a')));
    // '-' to ':' holds '.', '/' and the digits.
    const uint64_t marks = static_cast<uint64_t>(
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('-')), _mm512_set1_epi8(':' - '-')));
    const uint64_t underscore = is(x, '_'), colon = is(x, ':');
    b.nameStart = letter | underscore | colon;
    b.nameChar = letter | underscore | (marks & ~b.sl);
    b.summaryInitial = is(x, 't') | is(x, 'n') | is(x, 'i') | is(x, 'c') | is(x, 'w') | is(x, 's');
    return b;
}

// The same classes with one look-up in a table of the 128 ASCII bytes for
// the classes of several bytes (blanks, name characters, the summary's
// initials), where the processor has byte permutes (VBMI): about half the
// instructions. The table is made from classify's own rules.
enum : uint8_t { kTableSpace = 1, kTableNameChar = 2, kTableNameStart = 4, kTableInitial = 8 };

struct ClassTable {
    alignas(64) uint8_t bytes[128];
};

constexpr ClassTable kClassTable = [] {
    ClassTable t{};
    for (int c = 0; c < 128; ++c) {
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        const bool mark = c >= '-' && c <= ':' && c != '/';
        uint8_t v = 0;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') v |= kTableSpace;
        if (letter || c == '_' || mark) v |= kTableNameChar;
        if (letter || c == '_' || c == ':') v |= kTableNameStart;
        if (c == 't' || c == 'n' || c == 'i' || c == 'c' || c == 'w' || c == 's') v |= kTableInitial;
        t.bytes[c] = v;
    }
    return t;
}();

[[gnu::target("avx512f,avx512bw")]] inline uint64_t hasClass(__m512i classes, uint8_t bit) {
    return static_cast<uint64_t>(_mm512_test_epi8_mask(classes, _mm512_set1_epi8(static_cast<char>(bit))));
}

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline BlockBits classifyByTable(const char* p, __m512i low,
                                                                               __m512i high) {
    const __m512i x = _mm512_loadu_si512(p);
    BlockBits b = markupBytes(x);
    // Bytes above 0x7F are in no class.
    const __mmask64 ascii = ~_mm512_movepi8_mask(x);
    const __m512i classes = _mm512_maskz_permutex2var_epi8(ascii, low, x, high);
    b.ws = hasClass(classes, kTableSpace);
    b.nameChar = hasClass(classes, kTableNameChar);
    b.nameStart = hasClass(classes, kTableNameStart);
    b.summaryInitial = hasClass(classes, kTableInitial);
    return b;
}

bool hasByteTable() {
    static const bool has = __builtin_cpu_supports("avx512vbmi");
    return has;
}

// The classes of the blocks from at on, the last one cut at end: by the
// comparisons or by the table.
inline void cutAt(BlockBits& b, std::size_t left) {
    const uint64_t valid = (uint64_t(1) << left) - 1;
    for (uint64_t* mask : {&b.lt, &b.gt, &b.dq, &b.sq, &b.eq, &b.sl, &b.ws, &b.nameChar, &b.nameStart, &b.summaryInitial})
        *mask &= valid;
}

[[gnu::target("avx512f,avx512bw"), gnu::noinline]] void classifyRunByCompares(const char* at, const char* end,
                                                                              std::size_t blocks, BlockBits* bits) {
    for (std::size_t i = 0; i < blocks; ++i, at += 64) {
        const std::size_t left = static_cast<std::size_t>(end - at);
        if (left >= 64) {
            bits[i] = classify(at);
            continue;
        }
        char tail[64] = {};
        std::memcpy(tail, at, left);
        bits[i] = classify(tail);
        cutAt(bits[i], left);
    }
}

[[gnu::target("avx512f,avx512bw,avx512vbmi"), gnu::noinline]] void classifyRunByTable(const char* at, const char* end,
                                                                                      std::size_t blocks,
                                                                                      BlockBits* bits) {
    const __m512i low = _mm512_load_si512(kClassTable.bytes), high = _mm512_load_si512(kClassTable.bytes + 64);
    for (std::size_t i = 0; i < blocks; ++i, at += 64) {
        const std::size_t left = static_cast<std::size_t>(end - at);
        if (left >= 64) {
            bits[i] = classifyByTable(at, low, high);
            continue;
        }
        char tail[64] = {};
        std::memcpy(tail, at, left);
        bits[i] = classifyByTable(tail, low, high);
        cutAt(bits[i], left);
    }
}

void classifyRun(const char* at, const char* end, std::size_t blocks, BlockBits* bits) {
    if (hasByteTable())
        classifyRunByTable(at, end, blocks, bits);
    else
        classifyRunByCompares(at, end, blocks, bits);
}

// Bit i: the parity of the bits of m up to and with bit i.
[[gnu::target("pclmul")]] inline uint64_t prefixXor(uint64_t m) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(m)), _mm_set1_epi8(-1), 0)));
}

// a + b + carry, carry then what the sum carried out (one add with carry).
[[gnu::target("pclmul")]] void addParities(BlockBits* bits, std::size_t blocks) {
    for (std::size_t i = 0; i < blocks; ++i) {
        BlockBits& b = bits[i];
        b.tagParity = prefixXor(b.lt | b.gt);
        b.valueParity[0] = prefixXor(b.dq & b.tagParity);
        b.valueParity[1] = prefixXor(b.dq & ~b.tagParity);
    }
}

inline uint64_t addWithCarry(uint64_t a, uint64_t b, bool& carry) {
    unsigned long long sum = 0;
    carry = _addcarry_u64(static_cast<unsigned char>(carry), a, b, &sum);
    return sum;
}

// Whether a name may be one of the summary's elements, from its first three
// bytes: a multiplier gives each of the eight a slot of its own.
inline bool maybeSummaryElement(const char* name, const char* end) {
    if (end - name < 3) return true;
    struct Slots {
        uint32_t value[8];
    };
    constexpr uint64_t kMultiplier = 0xb64e172fbea01ca1ull;
    static constexpr Slots kSlots = [] {
        constexpr const char* names[] = {"tem", "not", "ide", "com", "tab", "wiz", "inf", "sid"};
        Slots slots{};
        for (const char* n : names) {
            const uint32_t v = uint32_t(uint8_t(n[0])) | uint32_t(uint8_t(n[1])) << 8 | uint32_t(uint8_t(n[2])) << 16;
            slots.value[(uint64_t(v) * kMultiplier) >> 61] = v;
        }
        return slots;
    }();
    const uint32_t v =
        uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16;
    return kSlots.value[(uint64_t(v) * kMultiplier) >> 61] == v;
}

class WideScanner {
public:
    WideScanner(const char* begin, const char* end, SummaryHandler& handler)
        : m_begin(begin), m_end(end), m_handler(handler) {}

    [[gnu::target("pclmul,popcnt,bmi,bmi2")]] bool run() {
        Carried c;
        // The classes of a run of blocks first, then the rules block by
        // block: the classing keeps its constants in registers.
        constexpr std::size_t kRun = 32;
        BlockBits bits[kRun];
        for (const char* at = m_begin; at < m_end; at += 64 * kRun) {
            const std::size_t blocks = std::min(kRun, (static_cast<std::size_t>(m_end - at) + 63) / 64);
            classifyRun(at, m_end, blocks, bits);
            addParities(bits, blocks);
            for (std::size_t i = 0; i < blocks; ++i)
                if (!block(at + 64 * i, bits[i], c)) return false;
        }
        return !c.inTag && !c.inValue && !c.slashBefore && c.depth == 0;
    }

private:
    // What one block leaves to the next.
    struct Carried {
        int depth = 0;
        bool inTag = false, inValue = false, slashBefore = false;
        uint64_t ltBefore = 0, endSlashBefore = 0, nameBefore = 0, equalsBefore = 0;
        bool tagNameCarry = false, equalsCarry = false, quoteCarry = false, endTagCarry = false;
    };

    [[gnu::target("pclmul,popcnt,bmi,bmi2"), gnu::always_inline]] inline bool block(const char* at,
                                                                                         const BlockBits& b,
                                                                                         Carried& c) {
        // Tags: from each '<' up to its '>', which must take turns.
        const bool tagBefore = c.inTag;
        const uint64_t inTag = b.tagParity ^ (tagBefore ? ~uint64_t(0) : 0);
        if ((b.lt & ~inTag) | (b.gt & inTag)) return false;
        c.inTag = inTag >> 63;
        // Values: from an opening quote in a tag up to its closing one.
        const uint64_t quotes = b.dq & inTag;
        const uint64_t inValue = b.valueParity[tagBefore] ^ (c.inValue ? ~uint64_t(0) : 0);
        c.inValue = inValue >> 63;
        if ((b.gt | b.lt) & inValue) return false;
        if (b.sq & inTag & ~inValue) return false;
        // The bytes of tags outside values, the quotes and '<' left out.
        const uint64_t outside = inTag & ~inValue & ~b.dq & ~b.lt;
        if (outside & ~(b.ws | b.nameChar | b.eq | b.sl)) return false;

        // After '<': a name (a start tag) or '/' and a name (an end tag).
        const uint64_t afterOpen = b.lt << 1 | c.ltBefore;
        c.ltBefore = b.lt >> 63;
        if (afterOpen & ~(b.nameStart | b.sl)) return false;
        const uint64_t starts = afterOpen & b.nameStart;
        const uint64_t endSlashes = afterOpen & b.sl;
        const uint64_t endNames = endSlashes << 1 | c.endSlashBefore;
        c.endSlashBefore = endSlashes >> 63;
        if (endNames & ~b.nameStart) return false;

        const uint64_t names = b.nameChar & outside;
        const uint64_t namesBefore = names << 1 | c.nameBefore;
        c.nameBefore = names >> 63;
        const uint64_t afterNames = namesBefore & ~names;
        const uint64_t afterTagNames = addWithCarry(starts | endNames, names, c.tagNameCarry) & ~names;
        const uint64_t afterAttributeNames = afterNames & ~afterTagNames;
        const uint64_t attributeNames = names & ~namesBefore & ~(starts | endNames);
        const uint64_t blanks = b.ws & outside, equals = b.eq & outside;
        // Every attribute name is followed, blanks aside, by '=' and every
        // '=' by an opening quote; there is no other '=' or opening quote.
        if ((addWithCarry(afterAttributeNames, blanks, c.equalsCarry) & ~blanks) != equals) return false;
        const uint64_t equalsBefore = equals << 1 | c.equalsBefore;
        c.equalsBefore = equals >> 63;
        if ((addWithCarry(equalsBefore, blanks, c.quoteCarry) & ~blanks) != (quotes & inValue)) return false;
        // End tags hold their name and blanks only.
        const uint64_t endTags = inTag & ~addWithCarry(inTag, endSlashes, c.endTagCarry);
        const uint64_t slashes = b.sl & outside & ~endSlashes;
        if (endTags & (attributeNames | equals | quotes | slashes)) return false;
        // A '/' in a start tag stands just before its '>'.
        if (c.slashBefore && !(b.gt & 1)) return false;
        if ((slashes << 1) & ~b.gt) return false;
        c.slashBefore = slashes >> 63;

        // The depths: checked tag by tag only where they could go wrong.
        const int opened = __builtin_popcountll(starts), closed = __builtin_popcountll(endSlashes),
                  emptied = __builtin_popcountll(slashes);
        const int depth = c.depth;
        if (depth < closed + emptied || depth + opened > kXmlMaxDepth) [[unlikely]] {
            if (!depthsHold(depth, starts, endSlashes, slashes)) return false;
        }
        c.depth = depth + opened - closed - emptied;

        // The starts of the elements the summary may follow. Where there is
        // one, or where an element it follows may end in this block, the
        // tags go one by one in order, so that each element it follows ends
        // where it does.
        uint64_t followed = 0;
        for (uint64_t rest = starts & b.summaryInitial; rest; rest &= rest - 1) {
            const int k = __builtin_ctzll(rest);
            if (maybeSummaryElement(at + k, m_end)) followed |= uint64_t(1) << k;
        }
        if (!followed && m_handler.innermostDepth() < depth - closed - 1) return true;
        int d = depth;
        for (uint64_t events = starts | endSlashes | slashes; events; events &= events - 1) {
            const int k = __builtin_ctzll(events);
            const uint64_t bit = uint64_t(1) << k;
            if (starts & bit) {
                if ((followed & bit) && !summaryStart(at + k, d)) return false;
                ++d;
            } else {
                m_handler.closeTo(--d);
            }
        }
        return true;
    }

    static bool depthsHold(int d, uint64_t starts, uint64_t endSlashes, uint64_t slashes) {
        for (uint64_t events = starts | endSlashes | slashes; events; events &= events - 1) {
            const uint64_t bit = events & (0 - events);
            if (starts & bit) {
                if (d >= kXmlMaxDepth) return false;
                ++d;
            } else if (endSlashes & bit) {
                if (d == 0) return false;
                --d;
            } else {
                --d;
            }
        }
        return true;
    }

    // The start tag of one element the summary may follow, its name at name:
    // its attributes as the quick scan gives them, and the text of notes or
    // identity. The tag may reach into blocks not yet checked; anything out of
    // shape there leaves the file undecided all the same.
    bool summaryStart(const char* name, int depth) {
        const char* p = skipName(name + 1, m_end);
        m_handler.startAt(name, p, depth);
        if (!m_handler.wantsAttributes() && !m_handler.startedTextElement()) return true;
        for (;;) {
            p = skipSpace(p, m_end);
            if (p == m_end) return false;
            if (*p == '>' || *p == '/') break;
            const char* attribute = p;
            const char* attributeEnd = skipName(p + 1, m_end);
            p = skipSpace(attributeEnd, m_end);
            if (p == m_end || *p != '=') return false;
            p = skipSpace(p + 1, m_end);
            if (p == m_end || *p != '"') return false;
            const char* value = p + 1;
            const char* valueEnd = findByte(value, m_end, '"');
            if (valueEnd == m_end) return false;
            m_handler.attributeName(attribute, attributeEnd);
            m_handler.attributeValue(value, valueEnd);
            p = valueEnd + 1;
        }
        if (!m_handler.startedTextElement()) return true;
        if (*p == '/') {
            m_handler.elementText(p, p);
            return true;
        }
        // Text up to the element's own end tag: anything else inside it is
        // left to the quick scan.
        const char* text = p + 1;
        const char* next = findByte(text, m_end, '<');
        if (m_end - next < 2 || next[1] != '/') return false;
        m_handler.elementText(text, allSpace(text, next) ? text : next);
        return true;
    }

    const char* m_begin;
    const char* m_end;
    SummaryHandler& m_handler;
};

bool hasWideScan() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("popcnt") &&
                            __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return has;
}
#endif

// Markup the tokenizer accepts with the same events, in the order it gives
// them; false at the first thing outside that (error or not).
class QuickScanner {
public:
    QuickScanner(const char* begin, const char* end, SummaryHandler& handler)
        : m_p(begin), m_end(end), m_handler(handler) {}

    bool run() {
        if (!declaration()) return false;
        bool content = false;  // after the first start tag: text is allowed
        for (;;) {
            if (content && m_p != m_end && *m_p != '<') {
                // Markup mostly follows markup: the search is for text.
                const char* next = findByte(m_p, m_end, '<');
                if (m_handler.wantsText() && !allSpace(m_p, next)) m_handler.text(m_p, next);
                m_p = next;
            } else if (!content) {
                m_p = skipSpace(m_p, m_end);
            }
            if (m_p == m_end) return m_depth == 0;
            if (*m_p != '<' || ++m_p == m_end) return false;
            const char c = *m_p;
            if (c == '/') {
                if (!endTag()) return false;
            } else if (c == '!') {
                if (!bang()) return false;
            } else if (is(c, kNameStart)) {
                if (!startTag()) return false;
                content = true;
            } else {
                return false;
            }
        }
    }

private:
    bool declaration() {
        m_p = skipDeclaration(m_p, m_end);
        return m_p != nullptr;
    }

    // At the name after '<'.
    bool startTag() {
        const char* name = m_p;
        m_p = skipName(m_p + 1, m_end);
        if (m_p == m_end || !(is(*m_p, kSpace) || *m_p == '/' || *m_p == '>')) return false;
        if (m_depth >= kXmlMaxDepth) return false;
        m_handler.startElement(name, m_p);
        for (;;) {
            m_p = skipSpace(m_p, m_end);
            if (m_p == m_end) return false;
            const char c = *m_p;
            if (c == '>') {
                ++m_depth;
                ++m_p;
                return true;
            }
            if (c == '/') {
                if (++m_p == m_end || *m_p != '>') return false;
                ++m_p;
                m_handler.endElement();
                return true;
            }
            if (!is(c, kNameChar)) return false;
            const char* attribute = m_p;
            const char* attributeEnd = skipName(m_p + 1, m_end);
            // Only name="value" or name='value'; a bare name is left undecided.
            if (m_end - attributeEnd >= 2 && attributeEnd[0] == '=' && attributeEnd[1] == '"') {
                m_p = attributeEnd + 1;
            } else {
                m_p = skipSpace(attributeEnd, m_end);
                if (m_p == m_end || *m_p != '=') return false;
                m_p = skipSpace(m_p + 1, m_end);
                if (m_p == m_end || (*m_p != '"' && *m_p != '\'')) return false;
            }
            const char* value = m_p + 1;
            // The quote as a constant: the compare needs no setting up.
            const char* valueEnd = *m_p == '"' ? findByte(value, m_end, '"') : findByte(value, m_end, '\'');
            if (valueEnd == m_end) return false;
            m_handler.attributeName(attribute, attributeEnd);
            m_handler.attributeValue(value, valueEnd);
            m_p = valueEnd + 1;
        }
    }

    // At the '/' after '<'.
    bool endTag() {
        if (++m_p == m_end || !is(*m_p, kNameStart)) return false;
        m_p = skipName(m_p + 1, m_end);
        if (m_p == m_end || m_depth == 0) return false;
        if (*m_p != '>') {
            if (!is(*m_p, kSpace)) return false;
            m_p = skipSpace(m_p, m_end);
            if (m_p == m_end || *m_p != '>') return false;
        }
        ++m_p;
        m_handler.endElement();
        --m_depth;
        return true;
    }

    // At the '!' after '<': a comment, a CDATA section or a declaration.
    bool bang() {
        const std::size_t left = static_cast<std::size_t>(m_end - m_p);
        if (left >= 3 && m_p[1] == '-' && m_p[2] == '-') {
            // The first "--" ends the comment and must be followed by '>'.
            const char* close = findText(m_p + 3, m_end, "--");
            if (m_end - close < 3 || close[2] != '>') return false;
            m_p = close + 3;
            return true;
        }
        if (left >= 8 && std::memcmp(m_p, "![CDATA[", 8) == 0) {
            const char* text = m_p + 8;
            const char* close = findText(text, m_end, "]]>");
            if (close == m_end) return false;
            m_handler.cdata(text, close);
            m_p = close + 3;
            return true;
        }
        if (left >= 2 && is(m_p[1], kNameStart)) {
            const char* close = findByte(m_p + 2, m_end, '>');
            if (close == m_end) return false;
            m_p = close + 1;
            return true;
        }
        return false;
    }

    const char* m_p;
    const char* m_end;
    SummaryHandler& m_handler;
    int m_depth = 0;
};

}  // namespace

struct LayoutScan::State {
    explicit State(LayoutSummary& target) : summary(target), handler(target) {}
    LayoutSummary& summary;
    scanning::SummaryHandler handler;
    std::string copy;
};

LayoutScan::LayoutScan(LayoutSummary& summary) : m_state(std::make_unique<State>(summary)) {}

LayoutScan::~LayoutScan() = default;

bool LayoutScan::hasWide() {
#if VORN_LAYOUT_SCAN_WIDE
    return hasWideScan();
#else
    return false;
#endif
}

bool LayoutScan::wideClassesAgree() {
#if VORN_LAYOUT_SCAN_WIDE
    if (!hasWideScan() || !hasByteTable()) return true;
    // Every byte value at every place of a block, and every cut of a block.
    char bytes[256 + 64];
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<char>(i);
    const auto same = [](const BlockBits& a, const BlockBits& b) {
        return a.lt == b.lt && a.gt == b.gt && a.dq == b.dq && a.sq == b.sq && a.eq == b.eq && a.sl == b.sl &&
               a.ws == b.ws && a.nameChar == b.nameChar && a.nameStart == b.nameStart &&
               a.summaryInitial == b.summaryInitial;
    };
    for (std::size_t start = 0; start < 256; ++start) {
        for (std::size_t size = 1; size <= 64; ++size) {
            BlockBits byCompares{}, byTable{};
            classifyRunByCompares(bytes + start, bytes + start + size, 1, &byCompares);
            classifyRunByTable(bytes + start, bytes + start + size, 1, &byTable);
            if (!same(byCompares, byTable)) return false;
        }
    }
#endif
    return true;
}

bool LayoutScan::wide(std::string_view bytes) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
    m_state->handler.reset();
#if VORN_LAYOUT_SCAN_WIDE
    if (!hasWideScan()) return false;
    const char* end = bytes.data() + bytes.size();
    const char* p = skipDeclaration(bytes.data(), end);
    if (!p) return false;
    p = skipSpace(p, end);
    if (end - p < 2 || *p != '<' || !is(p[1], kNameStart)) return false;
    return WideScanner(p, end, m_state->handler).run();
#else
    return false;
#endif
}

bool LayoutScan::quick(std::string_view bytes) {
    if (wide(bytes)) return true;
    // Read again from the start, the byte at a time.
    m_state->summary = LayoutSummary();
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
    m_state->handler.reset();
    return QuickScanner(bytes.data(), bytes.data() + bytes.size(), m_state->handler).run();
}

XmlParseResult LayoutScan::careful(std::string_view bytes) {
    // A byte-order mark is no markup.
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
    if (hasOtherInstructions(bytes)) {
        m_state->copy.assign(bytes);
        blankInstructions(m_state->copy);
        bytes = m_state->copy;
    }
    m_state->handler.reset();
    XmlTokenizer<char, SummaryHandler> tokenizer(m_state->handler);
    return tokenizer.run(bytes.data(), bytes.data() + bytes.size());
}

}  // namespace vorn::layouts
