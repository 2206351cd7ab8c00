#pragma once
// What every text reader reports: where in its sources something is, the
// numbered error codes shared by all readers, the error record and the
// interface that receives records.

#include <cstdint>
#include <string>

namespace vorn::parsers {

// A place in a source. Lines and columns count from 1 and columns count
// bytes; a location whose line or column is 0 has no position.
struct SourceLocation {
    std::string name;  // UTF-8, the source's name
    uint32_t line = 0;
    uint32_t column = 0;
    uint32_t offset = 0;  // bytes from the start of the content
    uint32_t length = 0;  // bytes

    bool hasPosition() const { return line != 0 && column != 0; }
};

// The codes shared by all readers: 1000-1999 syntax errors, 2000-2999 the
// A2L reader's, 3000-3999 errors of reading and building, 4000 and above
// warnings.
enum ErrorCode : int32_t {
    kNoError = 0,
    kInternalError = 1,
    kSyntaxError = 1000,
    kSymbolError = 1001,
    kUnicodeEncoding = 1002,
    kExpectedAsap2Version = 2000,
    kExpectedProject = 2001,
    kExpectedA2mlDeclaration = 2002,
    kUnknownEnumValue = 2003,
    kDuplicateNameInAml = 2004,
    kUndeclaredIdentifier = 2005,
    kUndeclaredAmlIdentifier = 2006,
    kInvalidStringLength = 2007,
    kFailedToOpenFile = 3000,
    kFailedToReadFile = 3001,
    kNodeNotBound = 3002,
    kNullPtrField = 3003,
    kExpectedPtrOrList = 3004,
    kExpectedTag = 3005,
    kEnumClassNotDefined = 3006,
    kInvalidEnumIdentifier = 3007,
    kEnumClassDuplicate = 3008,
    kObjectAlreadyCreated = 3009,
    kNotAnObjectAtRoot = 3010,  // "Required object"
    kIllegalIdentifier = 3011,
    kEnumValueNotSet = 3012,
    kExecutionError = 3013,
    kWarning = 4000,
    kIgnoredUnexpectedNode = 4001,
    kInexactFloatConversion = 4002,
    kIntegerOutOfRange = 4003,
    kFeatureNotSupported = 4004,
    kDuplicateName = 4005,
    kSystemConstantNotDefined = 4006,
    kInvalidFormatString = 4007,
};

// The name a report shows for a code; "Error" for codes not in the table.
const char* errorCodeName(int32_t code);

// Warnings (codes from 4000 up) never stop a reader that throws.
constexpr bool isWarningCode(int32_t code) { return code >= kWarning; }

struct ErrorRecord {
    int32_t code = kNoError;
    SourceLocation location;
    std::string message;  // UTF-8
};

// The message with its place in front, as every reader shows an error:
// "name (line,column): message", or the message alone without a position.
std::string locatedMessage(const SourceLocation& location, const std::string& message);

// Receives the records of a reader that is given one.
class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void report(const ErrorRecord& record) = 0;
};

}  // namespace vorn::parsers
