/*
 * Moves a cursor to a position within its range; a refused position leaves it unchanged, and the
 * end itself is accepted.
 */
#include "framework/services/parsers/SourceCursor.h"

namespace vorn::parsers {

bool SourceCursor::seek(const char* position) {
    if (!position || position < m_begin || position > m_end) return false;
    m_next = position;
    advance();
    return true;
}

}  // namespace vorn::parsers
