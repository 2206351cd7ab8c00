#include "framework/services/parsers/ParseError.h"

namespace vorn::parsers {

namespace {

String errorText(const SourcePosition& position, const String& message) {
    if (position.line == 0 || position.column == 0) return message;
    return String(L"%0 (%1,%2): %3").arg(position.name).arg(position.line).arg(position.column).arg(message);
}

}  // namespace

ErrorException::ErrorException(const Report& report)
    : Exception(errorText(report.position, detail::utf8ToString(report.message))), m_report(report) {}

ErrorException::ErrorException(const SourcePosition& position, const String& message)
    : Exception(errorText(position, message)) {
    m_report.position = position;
    m_report.message = toStdString(message);
}

}  // namespace vorn::parsers
