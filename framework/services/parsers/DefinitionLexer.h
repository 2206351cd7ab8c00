#pragma once
// Tokens of the C-like language of ECU definition extensions: C with
// preprocessor lines and a further group of keywords (class, namespace,
// typename...). Declared type names and enumeration constants, which the
// parser registers as it reads them, come back as their own kinds.

#include "framework/services/parsers/Lexer.h"

#include <string>
#include <string_view>
#include <unordered_set>

namespace vorn::parsers {

namespace lang_c {

enum Symbol : int32_t {
    Undefined = 0,
    EndInclude = 1,
    EndOfInput = 2,
    StartOfInput = 3,
    LEXEME_MIN = 4,
    Comment = 5,
    PreprocessorStart = 6,
    PreprocessorEnd = 7,
    IntLiteral = 8,
    FloatLiteral = 9,
    DoubleLiteral = 10,
    CharLiteral = 11,
    EnumLiteral = 12,
    TypedefName = 13,
    Identifier = 14,
    StringLiteral = 15,
    OPERATOR_MIN = 16,
    // operators 18 to 67 and keywords 70 to 126 take the numbers of the
    // operator and keyword tables
    FirstOperator = 18,
    LeftBracket = 20,
    RightBracket = 21,
    Semicolon = 47,
    Comma = 48,
    Minus = 55,
    LastOperator = 67,
    FirstKeyword = 70,
    LastKeyword = 126,
};

// The name of a symbol ("IntLiteral", "Semicolon", "Namespace"); "Unknown"
// for other numbers.
std::string_view symbolName(int n);

}  // namespace lang_c

class DefinitionLexer : public Lexer {
public:
    DefinitionLexer(const SourceFile& source, Reporter* reporter) : Lexer(source, reporter) {}

    // Reads the next token, comments included; EndOfInput at the end. The end
    // of the text also ends an open directive (PreprocessorEnd first).
    void next();

    bool inDirective() const { return m_inDirective; }

    // Names the parser declares.
    void addTypedefName(std::string_view name) { m_typedefNames.emplace(name); }
    void addEnumConstant(std::string_view name) { m_enumConstants.emplace(name); }

private:
    // Skips white space; in a directive stops at a line end that is not
    // escaped. True when a line end ends the directive here.
    bool skipBlanks();
    void readDivideOrComment();
    void readNumber();
    void readIdentifier();

    bool m_inDirective = false;
    std::unordered_set<std::string> m_typedefNames;
    std::unordered_set<std::string> m_enumConstants;
};

}  // namespace vorn::parsers
