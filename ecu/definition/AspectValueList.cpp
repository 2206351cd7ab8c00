#include "ecu/definition/AspectValueList.h"

#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/services/parsers/DefinitionLexer.h"
#include "framework/services/parsers/ParserText.h"

#include <algorithm>

namespace vorncom {

namespace lc = vorn::parsers::lang_c;

namespace {

// An aspect file names its shape in text; a shape beyond this many values is
// no calibration object and would only exhaust memory.
constexpr uint64_t kMaxAspectValues = 0x1000000;

bool isAspectLiteral(int symbol) {
    return symbol == lc::IntLiteral || symbol == lc::DoubleLiteral || symbol == lc::StringLiteral;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the next token that is not a comment.
void nextAspectToken(vorn::parsers::DefinitionLexer& lexer) {
    do {
        lexer.next();
    } while (lexer.symbol() == lc::Comment);
}

// Whether a number text lexes back as exactly one number literal (after an
// optional minus sign), so that it may be written without quotes.
bool readsBackAsNumber(const std::string& text) {
    std::size_t start = 0;
    if (!text.empty() && text[0] == '-') start = 1;
    if (start >= text.size() || !isAsciiDigit(text[start])) return false;
    vorn::parsers::SourceFile source("", text.data() + start, text.data() + text.size());
    vorn::parsers::DefinitionLexer lexer(source, nullptr);
    lexer.next();
    if (lexer.symbol() != lc::IntLiteral && lexer.symbol() != lc::DoubleLiteral) return false;
    if (lexer.token().end != source.end()) return false;
    lexer.next();
    return lexer.symbol() == lc::EndOfInput;
}

std::string quotedAspectText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\v': out += "\\v"; break;
        default: out += c;
        }
    }
    out += '"';
    return out;
}

std::string aspectValueText(const CalibrationAspectItem& item, std::size_t i) {
    const Var& value = item.values[i];
    const vorn::String text = i < item.valueTexts.size() ? item.valueTexts[i] : value.toString();
    const std::string utf8 = vorn::toUtf8(text);
    if (value.isDefined() && readsBackAsNumber(utf8)) return utf8;
    return quotedAspectText(utf8);
}

}  // namespace

CalibrationAspectValueParser::CalibrationAspectValueParser(CalibrationAspectItem& item, const char* begin,
                                                           const char* end)
    : m_item(item),
      m_source(std::make_unique<vorn::parsers::SourceFile>("", begin, end)),
      m_lexer(std::make_unique<vorn::parsers::DefinitionLexer>(*m_source, nullptr)) {
    const int count = std::min(item.dims.count(), SiteIndex::kMaxAxes);
    uint64_t total = 1;
    for (int axis = 0; axis < count; ++axis) {
        total *= item.dims.size(axis);
        if (total > kMaxAspectValues)
            throw vorn::Exception(vorn::String(L"Aspect item \"") + item.name + L"\": too many values");
    }
    m_site.setCount(count);
    // Kept sparse: only the places a literal reaches take room.
    item.values.clear();
    item.valueTexts.clear();
    item.values.resize(std::size_t(total));
    item.valueTexts.resize(std::size_t(total));
}

CalibrationAspectValueParser::~CalibrationAspectValueParser() = default;

bool CalibrationAspectValueParser::takeLiteral() {
    vorn::parsers::DefinitionLexer& lexer = *m_lexer;
    if (lexer.symbol() == lc::Minus) {
        // Only a minus sign that touches a number is part of it.
        const char* after = lexer.token().end;
        if (after >= m_source->end() || !isAsciiDigit(*after)) return false;
        nextAspectToken(lexer);
        if (lexer.symbol() != lc::IntLiteral && lexer.symbol() != lc::DoubleLiteral) return false;
        m_tokenText = vorn::String(L"-") + vorn::parsers::utf8ToString(lexer.token().text());
        return true;
    }
    if (!isAspectLiteral(lexer.symbol())) return false;
    m_tokenText = vorn::parsers::utf8ToString(lexer.token().text());
    return true;
}

void CalibrationAspectValueParser::store() {
    const uint32_t offset = m_item.dims.toOffset(m_site, m_indexMode);
    if (offset < m_item.values.size()) m_item.values[offset] = Var::parse(m_tokenText);
    if (offset < m_item.valueTexts.size()) m_item.valueTexts[offset] = m_tokenText;
}

void CalibrationAspectValueParser::expectSemicolon() {
    vorn::parsers::DefinitionLexer& lexer = *m_lexer;
    if (lexer.symbol() == lc::Semicolon) return;
    vorn::parsers::reportExpected<lc::Symbol>(lexer, lc::Semicolon, lc::symbolName(lc::Semicolon),
                                              lc::symbolName(lexer.symbol()));
}

void CalibrationAspectValueParser::parse() {
    vorn::parsers::DefinitionLexer& lexer = *m_lexer;
    nextAspectToken(lexer);
    if (takeLiteral()) {
        m_item.values.resize(1);
        m_item.valueTexts.resize(1);
        m_item.values[0] = Var::parse(m_tokenText);
        m_item.valueTexts[0] = m_tokenText;
        return;
    }
    while (lexer.symbol() == lc::LeftBracket) {
        nextAspectToken(lexer);
        while (lexer.symbol() != lc::RightBracket) {
            if (takeLiteral()) {
                store();
                ++m_site[0];
            } else {
                expectSemicolon();
                m_site[0] = 0;
                ++m_site[1];
            }
            nextAspectToken(lexer);
        }
        m_site[0] = 0;
        m_site[1] = 0;
        ++m_site[2];
        nextAspectToken(lexer);
    }
}

namespace {

// One past the last place in [begin, end) given a value, or begin.
std::size_t keptEnd(const CalibrationAspectItem& item, std::size_t begin, std::size_t end) {
    return std::max(item.values.keptEnd(begin, end), item.valueTexts.keptEnd(begin, end));
}

}  // namespace

std::optional<vorn::String> writeAspectValues(const CalibrationAspectItem& item) {
    const std::size_t n = item.values.size();
    if (n == 0) return std::nullopt;
    std::string out;
    if (n == 1) {
        out = aspectValueText(item, 0);
    } else if (item.dims.count() <= 1) {
        out = "[";
        // Appended rather than prefixed: GCC 12 at -O3 takes a literal put
        // before a string for an overlapping copy.
        const std::size_t last = keptEnd(item, 0, n);
        for (std::size_t i = 0; i < last; ++i) {
            out += ' ';
            out += aspectValueText(item, i);
        }
        out += " ]";
    } else {
        const std::size_t row = std::max<std::size_t>(item.dims.size(0), 1);
        const std::size_t page = row * std::max<std::size_t>(item.dims.size(1), 1);
        const std::size_t last = keptEnd(item, 0, n);
        for (std::size_t pageStart = 0; pageStart == 0 || pageStart < last; pageStart += page) {
            if (pageStart > 0) out += "\n";
            out += "[ ";
            const std::size_t pageEnd = std::min(n, pageStart + page);
            const std::size_t pageLast = keptEnd(item, pageStart, pageEnd);
            for (std::size_t rowStart = pageStart; rowStart == pageStart || rowStart < pageLast; rowStart += row) {
                if (rowStart > pageStart) out += ";\n  ";
                const std::size_t rowEnd = keptEnd(item, rowStart, std::min(pageEnd, rowStart + row));
                for (std::size_t i = rowStart; i < rowEnd; ++i) {
                    if (i > rowStart) out += " ";
                    out += aspectValueText(item, i);
                }
            }
            out += " ]";
        }
    }
    vorn::String text = vorn::parsers::utf8ToString(out);
    if (containsChar(text, L'\n')) text = vorn::String(L"\n") + text + L"\n";
    return text;
}

std::vector<vorn::String> splitAltNames(const vorn::String& text) {
    std::vector<vorn::String> names;
    std::size_t start = 0;
    const std::wstring& s = text.ToStdWstring();
    while (start <= s.size()) {
        std::size_t end = s.find(L';', start);
        if (end == std::wstring::npos) end = s.size();
        // An empty part names nothing (a trailing ";" or an empty field).
        if (end > start) names.emplace_back(s.substr(start, end - start).c_str());
        start = end + 1;
    }
    return names;
}

vorn::String joinTexts(const std::vector<vorn::String>& texts, wchar_t separator) {
    vorn::String out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += separator;
        out += texts[i];
    }
    return out;
}

bool containsChar(const vorn::String& text, wchar_t character) {
    return text.ToStdWstring().find(character) != std::wstring::npos;
}

void CalibrationAspectItemMap::add(const ItemPtr& item) {
    if (item) m_items[item->name.toAnsi()] = item;
}

bool CalibrationAspectItemMap::remove(const vorn::String& name) { return m_items.erase(name.toAnsi()) > 0; }

CalibrationAspectItemMap::ItemPtr CalibrationAspectItemMap::findItem(const vorn::String& name) const {
    const auto it = m_items.find(name.toAnsi());
    return it == m_items.end() ? nullptr : it->second;
}

}  // namespace vorncom
