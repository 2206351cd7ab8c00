/*
 * Sets the end of a span, comparing through std::less because < on pointers into different texts
 * is unspecified.
 */
#include "framework/services/parsers/SourceView.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <functional>

namespace vorn::parsers {

void SourceView::setLast(const char* position) {
    if (std::less<const char*>()(position, m_first)) throw InternalException(tr("SourceView::setLast: invalid range"));
    m_last = position;
}

}  // namespace vorn::parsers
