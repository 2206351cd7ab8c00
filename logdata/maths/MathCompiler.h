#pragma once
// The front end of the maths language: the tokenizer, the recursive-descent
// parser and compileMaths, which turns a text into postfix calls on a
// program builder. It knows nothing of channels, functions or units; the
// builder looks names up and keeps what it cannot resolve for linking.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/parsers/LogMathTables.h"
#include "logdata/files/LogDataSource.h"

#include <cstdint>
#include <vector>

namespace yev {

// The outcome of compiling a text; also a deferred error of a program.
// Offsets and lengths count bytes of the UTF-8 text.
struct MathCompileResult {
    bool ok = true;
    int32_t errorOffset = 0;
    int32_t errorLength = 1;
    vorn::String message;
    // Where the parser stopped reading when text remains after the last
    // expression it took (that text is ignored); -1 when it read everything.
    int32_t unreadOffset = -1;
};

// One entry of the token list an editor asks for.
struct MathToken {
    int32_t begin = 0;
    int32_t end = 0;
    vorn::String text;
    MathOp kind = Undefined;
    int32_t value = 0;  // the argument count of a function call
};

// What the front end fills. The destructor is not virtual on purpose:
// programs are destroyed through their own type.
class IMathProgramBuilder {
public:
    virtual void setSource(const vorn::String& text) = 0;
    virtual void reset() = 0;
    virtual void emit(MathOp op) = 0;
    virtual void pushInteger(int64_t value) = 0;
    virtual void pushUnsigned(uint64_t value) = 0;
    virtual void pushReal(double value) = 0;
    virtual void channel(const vorn::String& name, int32_t offset, const MathInfoPtr& info) = 0;
    virtual void units(const vorn::String& text, int32_t offset, const MathInfoPtr& info) = 0;
    virtual void variable(const vorn::String& name, int32_t offset, const MathInfoPtr& info) = 0;
    virtual void inputVariable(const vorn::String& text, int64_t index, int32_t offset, const MathInfoPtr& info) = 0;
    virtual void call(const vorn::String& name, int32_t count, int32_t offset, const MathInfoPtr& info) = 0;
    virtual void constant(const vorn::String& name, int32_t offset, const MathInfoPtr& info) = 0;

protected:
    ~IMathProgramBuilder() = default;
};

// How deep expressions may nest (parentheses, prefix operators, layer
// scopes); deeper text is refused with "Stack overflow error" before the
// native stack is at risk.
inline constexpr int kMaxMathNesting = 256;

MathCompileResult compileMaths(const vorn::String& text, IMathProgramBuilder& builder,
                               std::vector<MathToken>* tokens, const MathInfoPtr& info);
// The same over UTF-8 bytes.
MathCompileResult compileMathsUtf8(const std::string& utf8, IMathProgramBuilder& builder,
                                   std::vector<MathToken>* tokens, const MathInfoPtr& info);

// Every token of a text as the compiler reads it (comments included), up
// to the end or the first error; the text is the token's own text. For
// editors that colour or mark maths.
std::vector<MathToken> tokenizeMaths(const std::string& utf8);

}  // namespace yev
