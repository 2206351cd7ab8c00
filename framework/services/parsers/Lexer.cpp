#include "framework/services/parsers/Lexer.h"

#include "framework/core/SourceText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorn::parsers {

OperatorTrie::OperatorTrie(const Entry* begin, const Entry* end) : m_nodes(1) {
    for (const Entry* entry = begin; entry != end; ++entry) {
        const auto& [text, symbol] = *entry;
        uint32_t node = 0;
        for (const char* p = text; *p; ++p) {
            int next = child(node, *p);
            if (next < 0) {
                next = static_cast<int>(m_nodes.size());
                m_nodes[node].next.emplace_back(*p, static_cast<uint32_t>(next));
                m_nodes.emplace_back();
            }
            node = static_cast<uint32_t>(next);
        }
        m_nodes[node].symbol = symbol;
    }
}

int OperatorTrie::child(uint32_t node, char c) const {
    for (const auto& [ch, index] : m_nodes[node].next)
        if (ch == c) return static_cast<int>(index);
    return -1;
}

int OperatorTrie::match(const char* p, const char* end, std::size_t& length) const {
    int best = -1;
    length = 0;
    uint32_t node = 0;
    for (const char* q = p; q < end; ++q) {
        const int next = child(node, *q);
        if (next < 0) break;
        node = static_cast<uint32_t>(next);
        if (m_nodes[node].symbol >= 0) {
            best = m_nodes[node].symbol;
            length = static_cast<std::size_t>(q + 1 - p);
        }
    }
    return best;
}

bool OperatorTrie::startsEntry(char c) const { return child(0, c) >= 0; }

std::vector<std::string> splitSymbolNames(std::string_view list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view name = list.substr(start, comma - start);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        names.emplace_back(name);
        start = comma + 1;
    }
    return names;
}

std::size_t readUnsigned64(const char* begin, const char* end, uint64_t& value) {
    char buffer[64];
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(end - begin), 63);
    std::memcpy(buffer, begin, n);
    buffer[n] = '\0';
    const int base = n >= 2 && buffer[0] == '0' && buffer[1] == 'x' ? 16 : 10;
    char* stop = buffer;
    const int savedErrno = errno;
    value = std::strtoull(buffer, &stop, base);
    errno = savedErrno;
    return static_cast<std::size_t>(stop - buffer);
}

std::size_t numericLiteral(std::string_view literal, uint64_t& value) {
    const std::size_t consumed = readUnsigned64(literal.data(), literal.data() + literal.size(), value);
    return consumed >= literal.size() ? literal.size() : consumed;
}

void appendUtf8(std::string& out, uint32_t codePoint) {
    std::vector<char> bytes;
    try {
        utf8Encode(codePoint, bytes);
    } catch (const EncodingException&) {
        bytes.clear();
        utf8Encode(0xFFFD, bytes);
    }
    out.append(bytes.data(), bytes.size());
}

Lexer::Lexer(const SourceFile& source, Reporter* reporter)
    : m_source(source), m_view(source), m_reporter(reporter) {
    m_token.begin = m_token.end = source.begin();
}

SourceLocation Lexer::tokenLocation() const { return m_source.location(m_token.begin, m_token.end); }

bool Lexer::fail(const ErrorRecord& record) {
    if (!m_failed) m_firstError = record;
    m_failed = true;
    m_view.stop();
    if (!m_reporter) return false;
    m_reporter->report(record);
    return true;
}

bool Lexer::fail(int code, const std::string& message) {
    return fail(ErrorRecord{code, tokenLocation(), message});
}

void Lexer::takeIntoValue() {
    appendUtf8(m_token.value, current());
    advance();
}

void Lexer::beginToken(int symbol) {
    m_token.symbol = symbol;
    m_token.begin = m_token.end = here();
    m_token.value.clear();
    m_token.quoted = false;
    m_token.multiLine = false;
}

bool Lexer::readOperator(const OperatorTrie& operators) {
    std::size_t length = 0;
    const int symbol = operators.match(here(), end(), length);
    if (symbol < 0) return false;
    m_token.symbol = symbol;
    advanceTo(here() + length);
    endToken();
    return true;
}

bool Lexer::readComment(int commentSymbol) {
    const char second = peek(1);
    if (current() != '/' || (second != '/' && second != '*')) return false;
    m_token.symbol = commentSymbol;
    advance();
    advance();
    if (second == '/') {
        while (!atEnd() && current() != '\r' && current() != '\n') advance();
    } else {
        m_token.multiLine = true;
        while (!atEnd()) {
            if (current() == '*' && peek(1) == '/') {
                advance();
                advance();
                break;
            }
            advance();
        }
    }
    endToken();
    return true;
}

void Lexer::readEscapedLiteral(int symbol) {
    const uint32_t quote = current();
    m_token.symbol = symbol;
    m_token.quoted = true;
    advance();
    while (!atEnd()) {
        const uint32_t c = current();
        if (c == quote) {
            advance();
            break;
        }
        if (c != '\\') {
            takeIntoValue();
            continue;
        }
        advance();
        if (atEnd()) break;
        char replacement = 0;
        switch (current()) {
        case '"': replacement = '"'; break;
        case '\'': replacement = '\''; break;
        case '?': replacement = '?'; break;
        case '\\': replacement = '\\'; break;
        case 'a': replacement = 7; break;
        case 'b': replacement = 8; break;
        case 'f': replacement = 12; break;
        case 'n': replacement = '\n'; break;
        case 'r': replacement = '\r'; break;
        case 't': replacement = '\t'; break;
        case 'v': replacement = 11; break;
        default: break;  // an unknown escape stands for nothing
        }
        if (replacement) m_token.value.push_back(replacement);
        advance();
    }
    endToken();
}

}  // namespace vorn::parsers
