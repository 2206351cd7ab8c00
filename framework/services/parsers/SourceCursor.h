#pragma once
// The read position in one source text: the code point under the cursor,
// where it starts and where the next one starts.

#include "framework/core/SourceText.h"
#include "framework/services/parsers/SourceFiles.h"

#include <cstdint>

namespace vorn::parsers {

class SourceCursor {
public:
    // At the file's first code point. The file must outlive the cursor.
    explicit SourceCursor(const SourceFile& file) : SourceCursor(file, file.begin(), file.end()) {}
    // Reads only [begin, end) of the file.
    SourceCursor(const SourceFile& file, const char* begin, const char* end)
        : m_begin(begin), m_end(end), m_next(begin), m_start(begin), m_file(&file) {
        advance();
    }

    // The current code point; 0 at the end (a NUL in the text is 0 too, but
    // not the end).
    uint32_t current() const { return m_codePoint; }
    // Where the current code point starts, and where the next one does.
    const char* currentStart() const { return m_start; }
    const char* currentEnd() const { return m_next; }
    bool atEnd() const { return m_next == m_end && m_codePoint == 0; }

    const SourceFile& file() const { return *m_file; }
    const char* begin() const { return m_begin; }
    const char* end() const { return m_end; }

    // Decodes the next code point; false once the cursor is at its end. A
    // broken sequence reads as U+FFFD (SourceText.h says how much it takes).
    bool advance() {
        m_start = m_next;
        if (m_next >= m_end) {
            m_codePoint = 0;
            return false;
        }
        const unsigned char lead = static_cast<unsigned char>(*m_next);
        if (lead < 0x80) {
            ++m_next;
            m_codePoint = lead;
        } else {
            m_codePoint = utf8Decode(m_next, m_end);
        }
        return true;
    }

    // Moves to the code point at position, when the cursor's range holds it.
    bool seek(const char* position);
    // Reads nothing more.
    void stop() {
        m_next = m_start = m_end;
        m_codePoint = 0;
    }
    // Shows the code point marker in place of the current one; the current
    // code point is read again by the next advance. SourceInput uses it when
    // an included text ends.
    void showMarker(uint32_t marker) {
        m_next = m_start;
        m_codePoint = marker;
    }

private:
    const char* m_begin;
    const char* m_end;
    const char* m_next;   // behind the current code point
    uint32_t m_codePoint = 0;
    const char* m_start;  // of the current code point
    const SourceFile* m_file;
};

}  // namespace vorn::parsers
