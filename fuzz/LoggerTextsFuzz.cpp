// The texts logger recordings and set-ups hand over: a logger's information
// text, and a set-up formula's token list translated into maths text. The
// first byte picks which. Nothing may crash; a translated formula must read
// back whole through the maths compiler.
#include "logdata/formats/LoggerInfo.h"
#include "logdata/maths/MathCompiler.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/SetupFormula.h"

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void loggerInfo(const uint8_t* data, std::size_t size) {
    yev::LoggerInfo info;
    try {
        yev::parseLoggerInfo(info, vorn::String(reinterpret_cast<const char*>(data), size));
    } catch (const vorn::Exception&) {
        if (size != 0) std::abort();
        return;
    }
    if (size == 0) std::abort();
}

// Nine bytes a token: the kind as a signed byte (127 stands for a number)
// and an 8-byte value.
void formula(const uint8_t* data, std::size_t size) {
    std::vector<yev::SetupFormulaToken> tokens;
    for (std::size_t at = 0; at + 9 <= size; at += 9) {
        yev::SetupFormulaToken token;
        const auto kind = static_cast<int8_t>(data[at]);
        token.kind = kind == 127 ? yev::kSetupFormulaNumber : kind;
        std::memcpy(&token.value, data + at + 1, sizeof token.value);
        tokens.push_back(token);
    }
    vorn::String text;
    try {
        text = yev::setupFormulaText(tokens);
    } catch (const yev::MathVMException&) {
        return;
    }
    yev::MathProgram program;
    const yev::MathCompileResult read = yev::compileMaths(text, program, nullptr, yev::MathInfoPtr());
    if (read.unreadOffset >= 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        formula(data + 1, size - 1);
    else
        loggerInfo(data + 1, size - 1);
    return 0;
}
