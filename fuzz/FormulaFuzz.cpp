// Evaluates arbitrary bytes as a formula of the formula evaluator and reads
// them with the formula and definition-language lexers. Beyond the sanitizers'
// checks it traps when a failed evaluation leaves a result, when an
// evaluation is not repeatable, or when a lexer stops making progress.

#include "framework/services/parsers/FormulaEvaluator.h"
#include "framework/services/parsers/DefinitionLexer.h"
#include "framework/services/parsers/FormulaLexer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

class NullReporter : public vorn::parsers::Reporter {
public:
    void report(const vorn::parsers::ErrorRecord&) override {}
};

template <class LexerT>
void readAll(const std::string& text, int endSymbol) {
    using namespace vorn::parsers;
    const SourceFile source("", text.data(), text.data() + text.size());
    NullReporter reporter;
    LexerT lexer(source, &reporter);
    // Each token but a directive's end moves on, and each directive begins
    // with a byte of its own: two tokens per byte are plenty.
    for (std::size_t n = 0; n <= 2 * text.size() + 2; ++n) {
        lexer.next();
        const Token& token = lexer.token();
        check(token.begin >= text.data() && token.end <= text.data() + text.size() && token.begin <= token.end);
        if (token.symbol == endSymbol && token.begin == token.end) {
            if (lexer.failed() || token.end == text.data() + text.size()) return;
        }
    }
    check(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    double result = 1.0;
    const bool ok = vorn::evaluateFormula(result, text.c_str(), 10.0);
    if (!ok) check(result == 0.0);
    double again = 2.0;
    check(vorn::evaluateFormula(again, text.c_str(), 10.0) == ok);
    if (ok) check(std::memcmp(&again, &result, sizeof(double)) == 0 || (std::isnan(again) && std::isnan(result)));

    readAll<vorn::parsers::FormulaLexer>(text, vorn::parsers::lang_formula_a2l::Undefined);
    readAll<vorn::parsers::DefinitionLexer>(text, vorn::parsers::lang_c::EndOfInput);
    return 0;
}
