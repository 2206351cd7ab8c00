#pragma once
// A span of source text, from its first position to its last.

namespace vorn::parsers {

class SourceView {
public:
    SourceView() = default;
    SourceView(const char* first, const char* last) : m_first(first), m_last(last) {}

    const char* first() const { return m_first; }
    const char* last() const { return m_last; }
    bool isEmpty() const { return m_first == m_last; }

    void setFirst(const char* position) { m_first = position; }
    // A position before first throws vorn::InternalException
    // "SourceView::setLast: invalid range".
    void setLast(const char* position);

private:
    const char* m_first = nullptr;
    const char* m_last = nullptr;
};

}  // namespace vorn::parsers
