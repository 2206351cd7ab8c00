/*
 * Builds the parser's exceptions from a location and an error text and checks the message, code
 * and record they carry. The message shown to users puts the place and the kind of error in front,
 * while the record keeps the bare text. Two further tests cover reporting: ThrowingReporter throws
 * for errors and lets warnings pass, and throwErrorRecord picks the exception type by the code. A
 * small enumeration with its own symbolName stands in for a real language.
 */
#include "framework/services/parsers/ParseError.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace vorn;
using namespace vorn::parsers;

namespace {

// A language of three symbols, named as the error texts show them.
namespace lang_test {
enum Symbol { Undefined, Number, RightParen };
// The error templates are given just the enumeration type, so they find this function by
// argument-dependent lookup. It must stay in the same namespace as Symbol.
std::string_view symbolName(Symbol s) {
    switch (s) {
    case Number: return "Number";
    case RightParen: return "RightParen";
    default: return "Undefined";
    }
}
}  // namespace lang_test

SourceLocation at(const char* name, uint32_t line, uint32_t column) {
    SourceLocation location;
    location.name = name;
    location.line = line;
    location.column = column;
    return location;
}

}  // namespace

TEST(ParseError, TextOfEachKind) {
    using lang_test::Symbol;
    const SourceLocation place = at("source0", 3, 5);
    struct Case {
        const char* kind;
        // Storing by value cuts each exception down to its ErrorException part. Message, code and
        // location must therefore survive in the base and cannot rely on overrides in the derived
        // types.
        ErrorException error;
        int32_t code;
        std::wstring text;
    } cases[] = {
        {"ErrorException", ErrorException(place, "Node \xC3\xA9", kNodeNotBound), 3002, L"source0 (3,5): Node \u00E9"},
        {"SyntaxError", SyntaxError(place, "Expected a value"), 1000,
         L"source0 (3,5): SyntaxError: Expected a value"},
        {"IllegalIdentifierError", IllegalIdentifierError(place, "9x"), 3011,
         L"source0 (3,5): SyntaxError: Illegal Identifier: \"9x\""},
        {"IncludeError", IncludeError(place, kFailedToReadFile, "a/b.h"), 3001,
         L"source0 (3,5): including file: \"a/b.h\""},
        {"UnexpectedSymbolError", UnexpectedSymbolError<Symbol>(place, Symbol::Number, "12"), 1001,
         L"source0 (3,5): SyntaxError: Unexpected symbol: Number \"12\"."},
        {"ExpectedSymbolError", ExpectedSymbolError<Symbol>(place, Symbol::RightParen, Symbol::Number, "12"), 1001,
         L"source0 (3,5): SyntaxError: Unexpected symbol: Number \"12\". Expected RightParen"},
        {"ExpectedSymbolError at the end", ExpectedSymbolError<Symbol>(place, Symbol::RightParen, Symbol::Undefined, ""),
         1001, L"source0 (3,5): SyntaxError: Expected RightParen"},
        {"ReporterError", ReporterError(ErrorRecord{kExpectedProject, place, "no project"}), 2001,
         L"source0 (3,5): Expected PROJECT: no project"},
        {"without a position", SyntaxError(at("source0", 0, 5), "x"), 1000, L"SyntaxError: x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.error.message(), String(c.text));
        EXPECT_EQ(c.error.code(), c.code);
        EXPECT_EQ(c.error.location().name, "source0");
    }
}

TEST(ParseError, CopiesKeepTheRecordAndTheirOwnMembers) {
    const ExpectedSymbolError<lang_test::Symbol> original(at("f", 1, 2), lang_test::RightParen, lang_test::Number,
                                                           "7");
    const ExpectedSymbolError<lang_test::Symbol> copy(original);
    EXPECT_EQ(copy.expected(), lang_test::RightParen);
    EXPECT_EQ(copy.symbol(), lang_test::Number);
    EXPECT_EQ(copy.foundText(), "7");
    // The record holds the text without the place and without "SyntaxError: ", which appear in
    // message() alone.
    EXPECT_EQ(copy.record().message, "Unexpected symbol: Number \"7\". Expected RightParen");
    EXPECT_EQ(copy.message(), original.message());

    const IncludeError include(at("f", 1, 1), kFailedToOpenFile, "x.h");
    const IncludeError includeCopy(include);
    EXPECT_EQ(includeCopy.fileName(), "x.h");
    EXPECT_EQ(includeCopy.code(), kFailedToOpenFile);
}

// Codes between and after the known ones fall back to "Error": 999, 3014, 4008 and negative
// values.
TEST(ParseError, CodeNames) {
    struct Case {
        int32_t code;
        const char* name;
    } cases[] = {
        {0, "None"}, {1, "Internal"}, {999, "Error"}, {1001, "Unexpected Symbol"}, {2007, "Invalid string length"},
        {3003, "Attemped to access null Ptr field"}, {3010, "Required object"}, {3014, "Error"}, {4000, "Warning"},
        {4007, "Invalid format string"}, {4008, "Error"}, {-1, "Error"},
    };
    for (const Case& c : cases) EXPECT_STREQ(errorCodeName(c.code), c.name) << c.code;
}

// kInvalidFormatString passes as a warning just like kWarning. An unknown negative code is not
// taken for a warning and throws.
TEST(ParseError, ThrowingReporterLetsWarningsPass) {
    ThrowingReporter reporter;
    EXPECT_NO_THROW(reporter.report(ErrorRecord{kNoError, {}, "fine"}));
    EXPECT_NO_THROW(reporter.report(ErrorRecord{kWarning, {}, "careful"}));
    EXPECT_NO_THROW(reporter.report(ErrorRecord{kInvalidFormatString, {}, "careful"}));
    try {
        reporter.report(ErrorRecord{kExecutionError, at("s", 2, 1), "boom"});
        FAIL() << "no throw";
    } catch (const ReporterError& e) {
        // ReporterError puts the name of the code, "Execution error", between the place and the
        // reported text.
        EXPECT_EQ(e.message(), String(L"s (2,1): Execution error: boom"));
        EXPECT_EQ(e.record().message, "boom");
    }
    EXPECT_THROW(reporter.report(ErrorRecord{-5, {}, "odd"}), ReporterError);
}

// For kIllegalIdentifier the record's message is the identifier itself, which the exception gives
// back through identifier().
TEST(ParseError, ReadersWithoutAReporterThrowByCode) {
    const SourceLocation place = at("s", 1, 4);
    try {
        throwErrorRecord(ErrorRecord{kSyntaxError, place, "Expected a value"});
    } catch (const SyntaxError& e) {
        EXPECT_EQ(e.message(), String(L"s (1,4): SyntaxError: Expected a value"));
        EXPECT_EQ(e.code(), kSyntaxError);
    }
    try {
        throwErrorRecord(ErrorRecord{kIllegalIdentifier, place, "bad-name"});
    } catch (const IllegalIdentifierError& e) {
        EXPECT_EQ(e.identifier(), "bad-name");
    }
    try {
        // This handler must stand before the one for ErrorException: SyntaxError derives from it,
        // so the base handler would otherwise catch both.
        throwErrorRecord(ErrorRecord{kFailedToOpenFile, place, "gone"});
    } catch (const SyntaxError&) {
        FAIL() << "other codes are no syntax errors";
    } catch (const ErrorException& e) {
        EXPECT_EQ(e.code(), kFailedToOpenFile);
        // Unlike ReporterError, the general exception adds no code name before the text.
        EXPECT_EQ(e.message(), String(L"s (1,4): gone"));
    }
}
