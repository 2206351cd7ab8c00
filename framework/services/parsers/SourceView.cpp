#include "framework/services/parsers/SourceView.h"

#include "framework/core/SourceText.h"

#include <algorithm>

namespace vorn::parsers {

SourcePosition Source::position(const char* p, std::size_t length) const {
    SourcePosition pos;
    if (!contains(p)) return pos;
    pos.name = m_name;
    pos.offset = static_cast<std::size_t>(p - m_begin);
    pos.length = std::min(length, static_cast<std::size_t>(m_end - p));
    const char* lineStart = m_begin;
    int line = 1;
    for (const char* q = m_begin; q < p; ++q) {
        if (*q == '\n') {
            ++line;
            lineStart = q + 1;
        }
    }
    pos.line = line;
    pos.column = 1 + static_cast<int>(p - lineStart);
    return pos;
}

SourceView::SourceView(const Source& source, const char* begin, const char* end)
    : m_source(&source), m_begin(begin), m_end(end), m_current(begin), m_codePointStart(begin) {
    advance();
}

void SourceView::advance() {
    m_codePointStart = m_current;
    m_codePoint = m_current < m_end ? utf8Decode(m_current, m_end) : 0;
}

void SourceView::stop() {
    m_current = m_end;
    m_codePointStart = m_end;
    m_codePoint = 0;
}

}  // namespace vorn::parsers
