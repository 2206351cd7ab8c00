#include "app/settings/layouts/LayoutScan.h"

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

// The icons are copied from these rather than converted for every item.
const String& iconText(int which) {
    static const String icons[] = {String("tab.png"), String("wizard.png"), String("windows.png"),
                                   String("view-sidebar.png")};
    return icons[which];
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


// The summary from the element events of either scan: the stack of open
// elements and of the content items they opened.
class SummaryHandler : public XmlHandlerBase<char> {
public:
    static constexpr bool readsTextFlags = false;

    explicit SummaryHandler(LayoutSummary& summary) : m_summary(summary) { m_levels.reserve(64); }

    [[gnu::always_inline]] void startElement(const char* begin, const char* end) {
        const Element element = elementOf(std::string_view(begin, static_cast<std::size_t>(end - begin)));
        const Element parent = m_levels.empty() ? Element::Other : m_levels.back().element;
        m_levels.push_back({element, false});
        m_attribute = Attribute::Other;
        // Only the root and the elements that open an item have attributes
        // the summary reads.
        m_wantsAttributes = m_levels.size() == 1 && element == Element::Template;
        switch (element) {
        case Element::Tab: openItem(0).isTab = true; break;
        case Element::Wizard: openItem(1).isWizard = true; break;
        case Element::Info:
            if (parent == Element::Component) openItem(2);
            break;
        case Element::Sidebar: openItem(3).isSidebar = true; break;
        default: break;
        }
    }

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
        if (m_levels.empty()) return;
        const bool closesItem = m_levels.back().opensItem;
        if (wantsText()) [[unlikely]]
            finishText();
        m_levels.pop_back();
        if (closesItem) m_items.pop_back();
    }

    // For the next scan: no element open, no text gathered.
    void reset() {
        m_levels.clear();
        m_items.clear();
        m_attribute = Attribute::Other;
        m_wantsAttributes = false;
        m_text.clear();
    }

    void text(const char* begin, const char* end) { collect(begin, end); }
    void cdata(const char* begin, const char* end) { collect(begin, end); }

    // Text of "notes" and "identity" directly inside the root.
    bool wantsText() const {
        return m_levels.size() == 2 && m_levels.front().element == Element::Template &&
               (m_levels.back().element == Element::Notes || m_levels.back().element == Element::Identity);
    }

private:
    struct Level {
        Element element;
        bool opensItem;
    };

    [[gnu::noinline]] void readAttribute(const char* begin, const char* end) {
        const std::string_view value(begin, static_cast<std::size_t>(end - begin));
        const Level& level = m_levels.back();
        if (m_levels.size() == 1 && level.element == Element::Template) {
            if (m_attribute == Attribute::WriterVersion) decodeInto(value, m_summary.writerVersion);
            if (m_attribute == Attribute::Timestamp) m_summary.timestamp = parseTimestamp(value);
            return;
        }
        if (!level.opensItem) return;
        LayoutContentItem& item = *m_items.back();
        if (level.element == Element::Tab) {
            if (m_attribute == Attribute::Name) decodeInto(value, item.text);
            if (m_attribute == Attribute::CurrentTab) item.current = true;
        } else if ((level.element == Element::Wizard || level.element == Element::Info) &&
                   m_attribute == Attribute::Title) {
            decodeInto(value, item.text);
        }
    }

    [[gnu::noinline]] LayoutContentItem& openItem(int icon) {
        std::list<LayoutContentItem>& siblings = m_items.empty() ? m_summary.contents : m_items.back()->children;
        LayoutContentItem& item = siblings.emplace_back();
        item.icon = iconText(icon);
        m_items.push_back(&item);
        m_levels.back().opensItem = true;
        m_wantsAttributes = true;
        return item;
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
    std::vector<LayoutContentItem*> m_items;
    Attribute m_attribute = Attribute::Other;
    bool m_wantsAttributes = false;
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
    // A declaration at the start, checked by the tokenizer itself; no other
    // processing instruction may follow in it.
    bool declaration() {
        if (m_end - m_p < 2 || m_p[0] != '<' || m_p[1] != '?') return true;
        const char* close = findText(m_p + 2, m_end, "?>");
        if (close == m_end) return false;
        close += 2;
        if (findText(m_p + 2, close, "<?") != close) return false;
        XmlHandlerBase<char> ignored;
        XmlTokenizer<char, XmlHandlerBase<char>> tokenizer(ignored);
        if (!tokenizer.run(m_p, close).ok) return false;
        m_p = close;
        return true;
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
    explicit State(LayoutSummary& summary) : handler(summary) {}
    scanning::SummaryHandler handler;
    std::string copy;
};

LayoutScan::LayoutScan(LayoutSummary& summary) : m_state(std::make_unique<State>(summary)) {}

LayoutScan::~LayoutScan() = default;

bool LayoutScan::quick(std::string_view bytes) {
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
