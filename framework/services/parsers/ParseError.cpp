/*
 * Builds the message texts and exceptions of the readers, and decides which exception an error
 * record becomes. Every exception passes through the protected ErrorException constructor, which
 * puts the location before the shown text and keeps the record beside it. Records arrive either
 * through ThrowingReporter, which lets warnings pass, or through throwErrorRecord, which always
 * throws.
 */
#include "framework/services/parsers/ParseError.h"

#include "framework/services/parsers/ParserText.h"

namespace vorn::parsers {

namespace {

struct CodeName {
    int32_t code;
    const char* name;
};

// In ascending order of code.
constexpr CodeName kCodeNames[] = {
    {0, "None"},
    {1, "Internal"},
    {1000, "SyntaxError"},
    {1001, "Unexpected Symbol"},
    {1002, "Unicode Encoding"},
    {2000, "Expected ASAP2_VERSION"},
    {2001, "Expected PROJECT"},
    {2002, "Expected A2ML Declaration"},
    {2003, "Unknown Enum Value"},
    {2004, "Duplicate Name in AML"},
    {2005, "Undeclared identifier"},
    {2006, "Undeclared AML identifier"},
    {2007, "Invalid string length"},
    {3000, "Failed to open file"},
    {3001, "Failed to read from file"},
    {3002, "Node not bound"},
    {3003, "Attemped to access null Ptr field"},
    {3004, "Expected Ptr or List element"},
    {3005, "Expected tag"},
    {3006, "Enum class not defined"},
    {3007, "Invalid enum identifier"},
    {3008, "Enum class duplicate definition"},
    {3009, "Object already created"},
    {3010, "Required object"},
    {3011, "Illegal identifier"},
    {3012, "Enum value not set"},
    {3013, "Execution error"},
    {4000, "Warning"},
    {4001, "Ignored unexpected node"},
    {4002, "Inexact floating point type conversion"},
    {4003, "Integer out of range of underlying type"},
    {4004, "Feature not supported"},
    {4005, "Duplicate name"},
    {4006, "System constant not defined"},
    {4007, "Invalid format string"},
};

std::string syntaxText(const std::string& message) { return "SyntaxError: " + message; }

}  // namespace

// An exact match is needed: 3011 gives "Illegal identifier", while an unlisted code such as 1500
// gives "Error", so the result is never null.
const char* errorCodeName(int32_t code) {
    for (const CodeName& entry : kCodeNames)
        if (entry.code == code) return entry.name;
    return "Error";
}

std::string locatedMessage(const SourceLocation& location, const std::string& message) {
    if (!location.hasPosition()) return message;
    return location.name + " (" + std::to_string(location.line) + "," + std::to_string(location.column) +
           "): " + message;
}

std::string unexpectedSymbolMessage(std::string_view name, std::string_view text) {
    std::string message = "Unexpected symbol: ";
    message.append(name).append(" \"").append(text).append("\".");
    return message;
}

// An empty foundText drops the whole first sentence, so found is then ignored and only "Expected
// ..." remains.
std::string expectedSymbolMessage(std::string_view expected, std::string_view found, std::string_view foundText) {
    std::string message;
    if (!foundText.empty()) {
        message.append("Unexpected symbol: ").append(found).append(" \"").append(foundText).append("\". ");
    }
    message.append("Expected ").append(expected);
    return message;
}

ErrorException::ErrorException(const ErrorRecord& record)
    : ErrorException(record, record.message) {}

ErrorException::ErrorException(const SourceLocation& location, const std::string& message, int32_t code)
    : ErrorException(ErrorRecord{code, location, message}) {}

// Only the shown text gets the location and any prefix; the record keeps its plain message, so
// code that reads record() can format it anew without doubling them.
ErrorException::ErrorException(const ErrorRecord& record, const std::string& shownText)
    : Exception(utf8ToString(locatedMessage(record.location, shownText))), m_record(record) {}

SyntaxError::SyntaxError(const SourceLocation& location, const std::string& message, int32_t code)
    : ErrorException(ErrorRecord{code, location, message}, syntaxText(message)) {}

// The record's message is the full sentence, so the bare name is stored separately for
// identifier().
IllegalIdentifierError::IllegalIdentifierError(const SourceLocation& location, const std::string& identifier)
    : SyntaxError(location, "Illegal Identifier: \"" + identifier + "\"", kIllegalIdentifier),
      m_identifier(identifier) {}

// messageFor is static, so it can be called here before the base class exists.
IncludeError::IncludeError(const SourceLocation& location, int32_t code, const std::string& fileName)
    : ErrorException(location, messageFor(fileName), code), m_fileName(fileName) {}

std::string IncludeError::messageFor(const std::string& fileName) { return "including file: \"" + fileName + "\""; }

// Code 3000 with message "x" shows "Failed to open file: x", after the location if there is one.
ReporterError::ReporterError(const ErrorRecord& record)
    : ErrorException(record, std::string(errorCodeName(record.code)) + ": " + record.message) {}

// Returns normally for code 0 and for warnings, so the reader that reported them carries on.
void ThrowingReporter::report(const ErrorRecord& record) {
    if (record.code != kNoError && !isWarningCode(record.code)) throw ReporterError(record);
}

// Each branch throws, as [[noreturn]] demands. Warnings and code 0 are not filtered here: they
// reach the default and throw as well. Code 1001 also lands there, and so shows no "SyntaxError: "
// prefix.
void throwErrorRecord(const ErrorRecord& record) {
    switch (record.code) {
    case kSyntaxError: throw SyntaxError(record.location, record.message, kSyntaxError);
    case kIllegalIdentifier: throw IllegalIdentifierError(record.location, record.message);
    default: throw ErrorException(record);
    }
}

}  // namespace vorn::parsers
