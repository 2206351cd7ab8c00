#include "logdata/maths/MathFolding.h"

#include "framework/core/Exception.h"
#include "logdata/files/ChannelSampleReader.h"

#include <algorithm>
#include <cmath>

namespace yev {

namespace {

bool isNumber(int32_t kind) { return kind == Int || kind == UInt || kind == Real; }

MathInstruction pushOf(const MathValue& value) {
    MathInstruction in;
    in.opcode = static_cast<MathOp>(value.kind);
    in.operand.unsignedValue = value.bits;
    return in;
}

MathInstruction immediate(MathOp op, double operand) {
    MathInstruction in;
    in.opcode = op;
    in.operand.real = operand;
    return in;
}

// Functions that read the time, laps, distance or other samples give
// another value at every sample, whatever their arguments.
constexpr uint32_t kContextFlags = NeedsTimeBase | EvaluatesElsewhere | UsesLaps | UsesDistance | NeedsFixedRate;

// x / d and x * (1 / d) agree for every x only when 1 / d is exact: d a
// power of two whose reciprocal is a normal number, or d zero or infinite.
bool exactReciprocal(double d) {
    if (d == 0.0 || std::isinf(d)) return true;
    if (!std::isfinite(d)) return false;
    int e = 0;
    if (std::fabs(std::frexp(d, &e)) != 0.5) return false;
    const double r = 1.0 / d;
    return std::isnormal(r) && std::fabs(std::frexp(r, &e)) == 0.5;
}

// The value of a channel that holds exactly one sample, as the machine
// reads it at any time; false when the channel must be read at run time
// (no sample, a first sample after time 0, or raw elements that bitwise
// operations would read instead of the value).
bool singleValue(const MathChannelInput& input, double& value) {
    if (!input.channel || !input.reader || !input.channel->isSingleValued()) return false;
    ChannelSampleReader& reader = *input.reader;
    if (reader.sampleCount() != 1 || reader.hasLeadingSample()) return false;
    reader.rewind();
    if (reader.atEnd() || reader.currentRawValue().type() != 0) return false;
    value = reader.currentValue().toDouble();
    return true;
}

}  // namespace

double MathOptimiser::toDouble(const MathValue& value) {
    switch (value.kind) {
    case Int: return static_cast<double>(value.integer());
    case UInt: return static_cast<double>(value.bits);
    case Real: return value.real();
    default: throw MathVMException("Optimizer internal error");
    }
}

int32_t MathOptimiser::optimise(MathInstruction* code, int32_t count) {
    m_code = code;
    m_count = count;
    m_stack.clear();
    for (m_cursor = 0; m_cursor < m_count; ++m_cursor) {
        const MathInstruction& in = m_code[m_cursor];
        const int32_t op = in.opcode;
        if (op == EndOfProgram) return m_cursor + 1;
        if (op == UnitsRequest) throw MathVMException("Unresolved Units.");
        if (op >= Negate && op <= BitNot) {
            unary();
        } else if ((op >= Add && op <= LessEqual) || (op >= Assign && op <= BitXorAssign)) {
            binary(op);
        } else if (op == IntegerLiteral || op == UnsignedLiteral || op == RealLiteral) {
            m_stack.push_back(Entry{MathValue{op, in.operand.unsignedValue}, nullptr});
        } else if (op == ChannelByName || op == VariableRef || op == InputVariableRef) {
            m_stack.push_back(Entry{MathValue{op, in.operand.unsignedValue}, nullptr});
        } else if (op == BoundChannel) {
            const auto* input = static_cast<const MathChannelInput*>(in.operand.pointer);
            double value = 0.0;
            if (input && singleValue(*input, value))
                m_stack.push_back(Entry{MathValue::ofReal(value), input});
            else
                m_stack.push_back(Entry{MathValue{ChannelValue, in.operand.unsignedValue}, nullptr});
        } else if (op == FunctionCall) {
            call();
        } else if (op == UnitConversion) {
            scale();
        } else if (op == LayerUnitConversion) {
            scaleByTable();
        } else if (op == Layer) {
            pop();  // the layer number
        } else if (op == LayerEnd) {
            // The scope's value is read in its layer and stands after the
            // scope's instructions, not as one push: never folded further.
            if (!m_stack.empty()) top() = Entry{};
        } else {
            throw MathVMException("Unhandled Instruction.");
        }
    }
    return m_count;
}

MathOptimiser::Entry& MathOptimiser::top(int32_t depth) {
    if (depth < 0 || static_cast<std::size_t>(depth) >= m_stack.size()) throw MathVMException("Optimizer internal error");
    return m_stack[m_stack.size() - 1 - static_cast<std::size_t>(depth)];
}

void MathOptimiser::pop(int32_t n) {
    if (n < 0 || static_cast<std::size_t>(n) > m_stack.size()) throw MathVMException("Optimizer internal error");
    m_stack.resize(m_stack.size() - static_cast<std::size_t>(n));
}

void MathOptimiser::pushUnknown() { m_stack.push_back(Entry{}); }

bool MathOptimiser::isConstant(const Entry& entry) const { return isNumber(entry.value.kind); }

MathValue MathOptimiser::constantOf(const Entry& entry) const {
    if (!isConstant(entry)) throw MathVMException("Optimizer: unexpected fold of non-const result.");
    return entry.value;
}

void MathOptimiser::materialise(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        Entry& entry = top(n - 1 - i);
        if (!entry.channel) continue;
        const int32_t at = m_cursor - n + i;
        if (at < 0 || m_code[at].opcode != BoundChannel)
            throw MathVMException("Optimizer: unexpected fold of non-const expression.");
        m_code[at] = pushOf(entry.value);
        entry.channel = nullptr;
    }
}

void MathOptimiser::fold(int32_t n, const MathValue& value) {
    if (!isNumber(value.kind)) throw MathVMException("Optimizer: unexpected fold of non-const result.");
    const int32_t first = m_cursor - n;
    if (first < 0) throw MathVMException("Optimizer internal error");
    for (int32_t i = first; i < m_cursor; ++i) {
        const int32_t op = m_code[i].opcode;
        if (op != IntegerLiteral && op != UnsignedLiteral && op != RealLiteral)
            throw MathVMException("Optimizer: unexpected fold of non-const expression.");
    }
    m_code[first] = pushOf(value);
    std::move(m_code + m_cursor + 1, m_code + m_count, m_code + first + 1);
    m_count -= n;
    m_cursor = first;
}

void MathOptimiser::erase(int32_t index) {
    std::move(m_code + index + 1, m_code + m_count, m_code + index);
    --m_count;
    if (index <= m_cursor) --m_cursor;
}

int32_t MathOptimiser::operandStart(int32_t index) const {
    int32_t need = 1;
    for (int32_t i = index; i >= 0; --i) {
        need += MathProgram::getArity(m_code[i]) - 1;
        if (need == 0) return i;
    }
    throw MathVMException("Optimizer internal error");
}

MathValue MathOptimiser::evaluate(int32_t first, int32_t count) {
    MathProgram scratch;
    std::vector<MathInstruction>& code = scratch.code();
    code.assign(m_code + first, m_code + first + count);
    MathInstruction end;
    end.opcode = EndOfProgram;
    code.push_back(end);
    const MathValueBlock result = m_vm.run(scratch, 1);
    return result.count ? result.lanes[0] : MathValue();
}

void MathOptimiser::unary() {
    if (!isConstant(top())) {
        top() = Entry{};
        return;
    }
    materialise(1);
    const MathValue value = evaluate(m_cursor - 1, 2);
    top() = Entry{value, nullptr};
    fold(1, value);
}

void MathOptimiser::binary(int32_t op) {
    const bool right = isConstant(top(0));
    const bool left = isConstant(top(1));
    // Assignments change variables: they are left to run.
    const bool assigns = op >= Assign && op <= BitXorAssign;
    const bool rewritable = op == Add || op == Subtract || op == Multiply || op == Divide;

    if (left && right && !assigns) {
        materialise(2);
        const MathValue value = evaluate(m_cursor - 2, 3);
        pop();
        top() = Entry{value, nullptr};
        fold(2, value);
        return;
    }
    if (right && !left && rewritable) {
        const double r = toDouble(constantOf(top(0)));
        // x op r becomes r op' x: with a NaN constant the machine would
        // pass on the other NaN; a division needs an exact reciprocal.
        if (!std::isnan(r) && (op != Divide || exactReciprocal(r))) {
            const MathOp to = op == Multiply || op == Divide ? MultiplyByConstant : AddConstant;
            const double value = op == Multiply ? r : op == Divide ? 1.0 / r : op == Add ? r : -r;
            m_code[m_cursor] = immediate(to, value);
            erase(m_cursor - 1);
            pop();
            top() = Entry{};
            return;
        }
    }
    if (left && !right && rewritable) {
        const double l = toDouble(constantOf(top(1)));
        const int32_t at = operandStart(m_cursor - 1) - 1;
        if (at < 0) throw MathVMException("Optimizer internal error");
        const int32_t pushed = m_code[at].opcode;
        if (pushed != IntegerLiteral && pushed != UnsignedLiteral && pushed != RealLiteral && pushed != BoundChannel)
            throw MathVMException("Optimizer: unexpected fold of non-const expression.");
        const MathOp to = op == Multiply ? MultiplyByConstant
                          : op == Divide ? ConstantDivide
                          : op == Add    ? AddConstant
                                         : ConstantMinus;
        m_code[m_cursor] = immediate(to, l);
        erase(at);
        m_stack.erase(m_stack.end() - 2);
        top() = Entry{};
        return;
    }
    pop();
    top() = Entry{};
}

void MathOptimiser::call() {
    const MathInstruction& in = m_code[m_cursor];
    const auto* f = static_cast<const MathFunction*>(in.operand.pointer);
    const int32_t k = in.count;
    auto leave = [&] {
        if (k < 1) {
            pushUnknown();
            return;
        }
        pop(k - 1);
        top() = Entry{};
    };
    // A function without arguments has nothing to fold from; a channel
    // argument stays a channel, since a function may read it as one.
    bool foldable = f && f->operation && (f->flags & kContextFlags) == 0 && k >= 1 &&
                    static_cast<std::size_t>(k) <= m_stack.size();
    for (int32_t i = 0; foldable && i < k; ++i) foldable = isConstant(top(i)) && !top(i).channel;
    if (!foldable) {
        leave();
        return;
    }
    // The call runs as the machine runs it; a marker pushed after it shows
    // that the function went on to the next instruction.
    MathProgram scratch;
    std::vector<MathInstruction>& code = scratch.code();
    code.assign(m_code + m_cursor - k, m_code + m_cursor + 1);
    code.back().handler = f->operation;
    code.push_back(pushOf(MathValue::ofReal(0.0)));
    MathInstruction end;
    end.opcode = EndOfProgram;
    code.push_back(end);
    MathValue value;
    try {
        m_vm.run(scratch, 1);
        if (m_vm.depth() == 2) value = m_vm.below(1).lanes[0];
    } catch (const vorn::Exception&) {
        // It fails at run time the same way.
        value = MathValue();
    }
    if (!isNumber(value.kind)) {
        leave();
        return;
    }
    pop(k);
    m_stack.push_back(Entry{value, nullptr});
    fold(k, value);
}

void MathOptimiser::scale() {
    const auto* conversion = static_cast<const MathConversion*>(m_code[m_cursor].operand.pointer);
    if (!conversion) {
        erase(m_cursor);  // the machine leaves the value as it is
        return;
    }
    if (!isConstant(top())) {
        top() = Entry{};
        return;
    }
    materialise(1);
    const MathValue value = MathValue::ofReal(conversion->factor * toDouble(top().value) + conversion->offset);
    top() = Entry{value, nullptr};
    fold(1, value);
}

void MathOptimiser::scaleByTable() {
    const auto* table = static_cast<const std::vector<MathConversion>*>(m_code[m_cursor].operand.pointer);
    if (!table) {
        erase(m_cursor);
        return;
    }
    const bool uniform =
        !table->empty() && std::all_of(table->begin(), table->end(), [&](const MathConversion& c) {
            return c.factor == table->front().factor && c.offset == table->front().offset;
        });
    // With pairs that differ, the value depends on each sample's layer.
    if (!uniform || !isConstant(top())) {
        top() = Entry{};
        return;
    }
    materialise(1);
    const MathConversion& c = table->front();
    const MathValue value = MathValue::ofReal(c.factor * toDouble(top().value) + c.offset);
    top() = Entry{value, nullptr};
    fold(1, value);
}

}  // namespace yev
