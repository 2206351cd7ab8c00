#pragma once
// Reading UTF-8 source text one code point at a time, and turning byte
// pointers into the positions that error reports show.

#include "framework/core/String.h"

#include <cstddef>

namespace vorn::parsers {

// Where something lies in a loaded source. Lines and columns count from 1;
// the column counts bytes, not characters. All zeros (and an empty name)
// when the pointer lies in no loaded source.
struct SourcePosition {
    String name;
    int line = 0;
    int column = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// A named UTF-8 text being parsed. The bytes are not copied and must outlive
// the source.
class Source {
public:
    Source(const char* begin, const char* end, const String& name = String())
        : m_name(name), m_begin(begin), m_end(end) {}

    const String& name() const { return m_name; }
    const char* begin() const { return m_begin; }
    const char* end() const { return m_end; }
    bool contains(const char* p) const { return p != nullptr && p >= m_begin && p <= m_end; }

    // The position of p, and of a range of length bytes starting there.
    SourcePosition position(const char* p, std::size_t length = 0) const;

private:
    String m_name;
    const char* m_begin;
    const char* m_end;
};

// The cursor over a byte range of a source: the code point under it, where
// that code point starts and where the next one starts.
class SourceView {
public:
    // Reads [begin, end) of source from its start; the first code point is
    // decoded at once.
    explicit SourceView(const Source& source) : SourceView(source, source.begin(), source.end()) {}
    SourceView(const Source& source, const char* begin, const char* end);

    uint32_t current() const { return m_codePoint; }
    const char* currentStart() const { return m_codePointStart; }
    // Where the code point after the current one starts.
    const char* currentEnd() const { return m_current; }
    // True once the whole range has been read.
    bool atEnd() const { return m_current == m_end && m_codePoint == 0; }

    // Moves to the next code point; at the end the code point stays 0.
    void advance();
    // Nothing more is read after this.
    void stop();

    const Source& source() const { return *m_source; }
    SourcePosition position(const char* p, std::size_t length = 0) const { return m_source->position(p, length); }

private:
    const Source* m_source;
    const char* m_begin;
    const char* m_end;
    const char* m_current;
    const char* m_codePointStart;
    uint32_t m_codePoint = 0;
};

}  // namespace vorn::parsers
