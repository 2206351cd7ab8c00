/*
 * Evaluates compiled math programs on a stack of blocks that hold one value per lane, the lanes
 * being consecutive samples computed together. run() binds a program, takes the start sample from
 * the time base reader and steps through execute(), which pushes operands and lets operators
 * replace them. Channel and variable references stay on the stack unread until a cast or resolve()
 * needs numbers, so the layer and sample in force at that moment decide what is read. Function
 * handlers may evaluate their arguments at other samples through probe(). Variables outlive a run;
 * the binding to the program does not.
 */
#include "logdata/maths/MathVM.h"

#include "ecu/definition/Var.h"
#include "logdata/files/SampleRate.h"
#include "logdata/maths/MathCallState.h"
#include "logdata/maths/MathMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace yev {

namespace {

using mathtext::decimal;
using mathtext::fill;

constexpr int64_t kMinInt = std::numeric_limits<int64_t>::min();

// Truncation toward zero that never faults: what the processor's
// truncating conversion gives, NaN and out-of-range values becoming the
// smallest signed value.
int64_t truncToInt(double d) {
    // The test is written as a negation because comparisons with NaN are false, so NaN falls into
    // this branch too. The upper bound is 2^63 itself, which a signed 64-bit integer can't hold;
    // casting an unrepresentable double would be undefined behaviour.
    if (!(d > -9223372036854775808.0 - 1024.0 && d < 9223372036854775808.0)) return kMinInt;
    if (d <= -9223372036854775808.0) return kMinInt;
    return static_cast<int64_t>(d);
}

// Negative input goes through the signed conversion and keeps its bit pattern: -1.0 becomes
// 18446744073709551615. NaN and values from 2^64 up end as the bits of the smallest signed value,
// 2^63.
uint64_t truncToUInt(double d) {
    if (d >= 0 && d < 18446744073709551616.0) return static_cast<uint64_t>(d);
    return static_cast<uint64_t>(truncToInt(d));
}

// Kinds whose bits say where a value is found instead of being the value: a channel address, a
// channel slot or a variable index.
bool isReference(int32_t kind) { return kind == ChannelNameValue || kind == ChannelValue || kind == VariableValue || kind == InputVariableValue; }

// Decides what a block's uniform flag means. Two plain values match when their kinds match, even
// if the numbers differ, while references must also point at the same thing. Lanes holding 1.5 and
// 2.5 as Real are therefore uniform.
bool sameLane(const MathValue& a, const MathValue& b) {
    if (a.kind != b.kind) return false;
    return !isReference(a.kind) || a.bits == b.bits;
}

// Int and UInt share the same bits and differ in reading: all bits set is -1 as Int but about
// 1.8e19 as UInt. Any other kind is read as a double, so references must be resolved first.
double toReal(const MathValue& v) {
    switch (v.kind) {
    case Int: return static_cast<double>(v.integer());
    case UInt: return static_cast<double>(v.bits);
    default: return v.real();
    }
}

// Only the low eight bits of the count matter: 259 shifts by 3, and -1 becomes 255 and gives 0.
// Counts of 64 or more are answered here because C++ leaves such shifts undefined. Working on the
// unsigned value makes the right shift fill with zeros, so -8 shifted right by 1 is
// 9223372036854775804.
int64_t shifted(int64_t value, uint64_t count, bool left) {
    const uint64_t n = count & 0xFF;
    if (n >= 64) return 0;
    const uint64_t u = static_cast<uint64_t>(value);
    return static_cast<int64_t>(left ? u << n : u >> n);
}

// The result takes the sign of the dividend, so -7 and 3 give -1. A zero divisor would fault in
// the processor and is answered with the smallest integer instead.
int64_t signedRemainder(int64_t a, int64_t b) {
    if (b == 0) return kMinInt;
    if (b == -1) return 0;  // kMinInt % -1 overflows
    return a % b;
}

// Restores the lane count and instruction of a sub-program run, and
// forgets the program after a run, however they end.
struct RunScope {
    RunScope(MathProgram*& program, const MathInstruction*& instruction) : program(program), instruction(instruction) {}
    ~RunScope() {
        // The members are references to the machine's own pointers, so this clears them also when
        // an exception leaves the run. Later calls such as setPosition() or callState() then see a
        // null program and refuse, instead of using one that may be gone.
        program = nullptr;
        instruction = nullptr;
    }
    MathProgram*& program;
    const MathInstruction*& instruction;
};

}  // namespace

// Packs a plain value with its bits unchanged under the type that valueOfSample() maps back to the
// same kind. An unresolved reference has no number to store and becomes NaN.
PackedSample sampleOfValue(const MathValue& value) {
    PackedSample s;
    switch (value.kind) {
    case Real:
        s.type = 72;
        s.payload = value.bits;
        break;
    case Int:
        s.type = 136;
        s.payload = value.bits;
        break;
    case UInt:
        s.type = 8;
        s.payload = value.bits;
        break;
    default: return doubleSample(std::numeric_limits<double>::quiet_NaN());
    }
    return s;
}

MathValue valueOfSample(const PackedSample& sample) {
    const uint8_t type = sample.type;
    // Bit 0x40 marks a sample that reads as Real and bit 0x80 a signed payload. Type 72 already
    // holds the bits of a double, and type 68 holds a float in its low 32 bits. Other types with
    // 0x40 carry an integer payload that is converted, signed or unsigned by 0x80.
    if (type & 0x40) {
        if (type == 72) return MathValue{Real, sample.payload};
        if (type == 68) {
            float f;
            const uint32_t low = static_cast<uint32_t>(sample.payload);
            std::memcpy(&f, &low, sizeof f);
            return MathValue::ofReal(double(f));
        }
        return MathValue::ofReal(type & 0x80 ? double(static_cast<int64_t>(sample.payload)) : double(sample.payload));
    }
    return type & 0x80 ? MathValue{Int, sample.payload} : MathValue{UInt, sample.payload};
}

// Variables keep their values from one run to the next. With several lanes per run, a lane would
// find what the same lane left a whole batch earlier, not what the sample before it left, so
// programs with variables go one sample at a time.
uint32_t lanesPerRun(const MathProgram& program) { return program.variableNames().empty() ? kMathLanes : 1; }

// Blocks are held by unique pointers and have to be cloned one by one. The program, the reader and
// the stack depth are not taken over, so the copy needs its own run() before it can evaluate
// anything.
MathVM::MathVM(const MathVM& other)
    : m_lanes(other.m_lanes), m_variables(other.m_variables), m_inputs(other.m_inputs), m_saved(other.m_saved) {
    for (const auto& block : other.m_stack) m_stack.push_back(std::make_unique<MathValueBlock>(*block));
}

// Adds 32 blocks at a time. The blocks live on the heap, so references obtained from top() or
// below() stay valid when the vector of pointers reallocates. The limit turns runaway pushing into
// an exception.
void MathVM::grow() {
    if (m_stack.size() >= kMaxBlocks) throw MathVMException("Stack overflow error");
    for (int i = 0; i < 32; ++i) m_stack.push_back(std::make_unique<MathValueBlock>());
}

MathValueBlock& MathVM::pushEmpty() {
    // Grows one slot early, so at least one unused block remains above the stack: with 32 blocks
    // this happens when 31 are in use.
    if (m_sp + 1 >= m_stack.size()) grow();
    MathValueBlock& b = *m_stack[m_sp++];
    b.count = m_lanes;
    // Marked as not uniform because the caller fills the lanes one by one, possibly with different
    // kinds; resolve() then inspects each lane instead of trusting lane 0.
    b.uniform = false;
    for (uint32_t i = 0; i < m_lanes; ++i) b.lanes[i] = MathValue();
    return b;
}

MathValueBlock& MathVM::pushFilled(MathValue value) {
    if (m_sp + 1 >= m_stack.size()) grow();
    MathValueBlock& b = *m_stack[m_sp++];
    b.count = m_lanes;
    b.uniform = true;
    for (uint32_t i = 0; i < m_lanes; ++i) b.lanes[i] = value;
    return b;
}

// The block itself stays allocated with its old contents and is reused by the next push. Popping
// an empty stack does nothing.
void MathVM::pop() {
    if (m_sp > 0) --m_sp;
}

// Invalidates block references handed out earlier. The next run() allocates again because it finds
// the stack empty.
void MathVM::releaseStack() {
    m_stack.clear();
    m_sp = 0;
}

// The caller chooses the first sample by positioning the time base reader before run(). A reader
// with no position yet is sent to sample 0. If it still has none, or there is no time base, index
// and time stay 0.
void MathVM::currentPosition() {
    m_timeBase = m_program && m_program->timeBase() ? m_program->timeBase()->reader.get() : nullptr;
    m_sampleIndex = 0;
    m_time = TimeValue(0);
    if (!m_timeBase) return;
    uint64_t position = m_timeBase->position();
    if (position == ChannelSampleReader::kNoIndex) {
        m_timeBase->loadBlockFor(0);
        position = m_timeBase->position();
    }
    if (position == ChannelSampleReader::kNoIndex) return;
    m_sampleIndex = position;
    m_time = m_timeBase->currentTime();
}

bool MathVM::setPosition(uint64_t sampleIndex) {
    // Only during a run: the reader belongs to the program being run.
    if (!m_program || !m_timeBase) return false;
    // The reader is moved before it is known whether the sample exists. On failure m_sampleIndex
    // and m_time keep their old values while the reader may already stand elsewhere.
    m_timeBase->loadBlockFor(sampleIndex);
    if (m_timeBase->position() != sampleIndex || m_timeBase->atEnd()) return false;
    m_sampleIndex = sampleIndex;
    m_time = m_timeBase->currentTime();
    return true;
}

// Evaluates the program for the requested lanes, clamped to 1 through kMathLanes, and returns a
// copy of the top block. An empty program, or one that leaves nothing on the stack, gives a
// default block. Variables, inputs and saved variables are deliberately not reset here, so they
// carry over between runs.
MathValueBlock MathVM::run(MathProgram& program, uint32_t lanes) {
    RunScope scope(m_program, m_instruction);
    struct ForgetReader {
        ChannelSampleReader*& reader;
        ~ForgetReader() { reader = nullptr; }
    } forget{m_timeBase};
    m_program = &program;
    m_usesLayers = program.usesLayers();
    m_lanes = lanes < 1 ? 1 : lanes > kMathLanes ? kMathLanes : lanes;
    if (m_stack.empty()) grow();
    m_layerStack.clear();
    currentPosition();
    m_sp = 0;
    const std::vector<MathInstruction>& code = program.code();
    if (code.empty()) return MathValueBlock();
    m_first = code.data();
    const MathInstruction* const end = code.data() + code.size();
    for (m_instruction = m_first; m_instruction < end; ++m_instruction)
        if (!execute()) break;
    if (m_sp == 0) return MathValueBlock();
    // The program may end on a bare reference, such as a formula that is just a channel. It has to
    // be read now, while program and time base are still bound, since the guards clear both on
    // return.
    resolve(top());
    return top();
}

// Runs the instructions first through last, both included, on the current stack, leaving their
// results there. Lane count and current instruction are put back afterwards, as the calling
// handler still relies on them; sample index and time are not. Returns false when an instruction
// stops the program.
bool MathVM::runSubProgram(int32_t first, int32_t last, uint32_t lanes) {
    struct Restore {
        MathVM& vm;
        uint32_t lanes;
        const MathInstruction* instruction;
        ~Restore() {
            vm.m_lanes = lanes;
            vm.m_instruction = instruction;
        }
    } restore{*this, m_lanes, m_instruction};
    // Sub-programs run sub-programs (functions over other samples); the
    // native stack bounds how deep.
    struct Depth {
        uint32_t& depth;
        ~Depth() { --depth; }
    } depthGuard{++m_subDepth};
    // The guard above has already counted this level and is constructed, so throwing here still
    // lowers the depth again.
    if (m_subDepth > kMaxSubProgramDepth) throw MathVMException("Stack overflow error");
    m_lanes = lanes < 1 ? 1 : lanes > kMathLanes ? kMathLanes : lanes;
    const uint64_t index = m_sampleIndex;
    // The reader's position wins over the stored index, so the sub-program starts at the sample
    // the reader actually stands on. That is why code that reads other lanes has to call
    // restoreTimeBase() afterwards.
    if (m_timeBase && m_timeBase->position() != ChannelSampleReader::kNoIndex) {
        m_sampleIndex = m_timeBase->position();
        m_time = m_timeBase->currentTime();
    }
    (void)index;
    const std::vector<MathInstruction>& code = m_program->code();
    for (int32_t i = first; i >= 0 && static_cast<std::size_t>(i) < code.size(); ++i) {
        if (i > last) return true;
        m_instruction = &code[static_cast<std::size_t>(i)];
        if (!execute()) {
            // A range is meant to lie inside the program. Reaching the end marker is an error,
            // whereas StopProgram or a handler returning false is an ordinary stop passed up to
            // the caller.
            if (m_instruction->opcode == EndOfProgram) throw MathVMException("Unexpected program termination");
            return false;
        }
    }
    return true;
}

// Carries out the current instruction. False ends the run; it comes from the two terminating
// opcodes or from a function handler. Type errors and unresolved instructions throw.
bool MathVM::execute() {
    const MathInstruction& in = *m_instruction;
    const int32_t op = in.opcode;
    switch (op) {
    case StopProgram: return false;
    case EndOfProgram: return false;
    case Negate: {
        MathValueBlock& b = top();
        resolve(b);
        for (uint32_t i = 0; i < b.count; ++i) {
            MathValue& v = b.lanes[i];
            // Flipping the sign bit negates a double exactly, including zero and infinity.
            // Integers are negated modulo 2^64, which never overflows: UInt 1 becomes
            // 18446744073709551615 and the smallest Int stays itself.
            if (v.kind == Real)
                v.bits ^= 0x8000000000000000ull;
            else if (v.kind == Int || v.kind == UInt)
                v.bits = 0 - v.bits;
            else
                throw MathVMException(b.uniform ? "castF64: invalid argument type (a)." : "castF64: invalid argument type.");
        }
        return true;
    }
    case LogicalNot: {
        MathValueBlock& b = top();
        castBool(b);
        for (uint32_t i = 0; i < b.count; ++i) b.lanes[i].bits = b.lanes[i].bits == 0 ? 1 : 0;
        return true;
    }
    case BitNot: {
        MathValueBlock& b = top();
        castUInt(b);
        for (uint32_t i = 0; i < b.count; ++i) b.lanes[i].bits = ~b.lanes[i].bits;
        return true;
    }
    case IntegerLiteral:
    case UnsignedLiteral:
    case RealLiteral:
    case ChannelByName:
    case BoundChannel:
    case VariableRef:
    // The opcode is stored directly as the value's kind, so these opcodes must carry the same
    // numbers as the kinds tested elsewhere. Nothing is read yet; a channel or variable stays a
    // reference until an operator resolves it.
    case InputVariableRef: pushFilled(MathValue{op, in.operand.unsignedValue}); return true;
    case UnitsRequest: throw MathVMException("Unresolved Units.");
    case FunctionCall:
        if (!in.handler) throw MathVMException("Unresolved function call");
        return in.handler(*this);
    case MultiplyByConstant:
    case AddConstant:
    case ConstantMinus:
    case ConstantDivide: {
        MathValueBlock& b = top();
        castF64(b);
        // The constant is the left operand throughout: with c = 10 and x = 4, ConstantMinus gives
        // 6 and ConstantDivide gives 2.5. Dividing by zero follows IEEE rules and does not throw.
        const double c = in.operand.real;
        for (uint32_t i = 0; i < b.count; ++i) {
            const double x = b.lanes[i].real();
            const double r = op == MultiplyByConstant ? c * x : op == AddConstant ? c + x : op == ConstantMinus ? c - x : c / x;
            b.lanes[i] = MathValue::ofReal(r);
        }
        return true;
    }
    case Assign: assign(); return true;
    case LayerUnitConversion: {
        const auto* perLayer = static_cast<const std::vector<MathConversion>*>(in.operand.pointer);
        if (!perLayer) return true;
        MathValueBlock& b = top();
        castF64(b);
        for (uint32_t i = 0; i < b.count; ++i) {
            // Lanes may belong to different layers, each with its own conversion. The selection
            // has to come before currentLayerIndex(), which otherwise still reports the layer of
            // an earlier lane. A layer beyond the table takes a default MathConversion.
            selectLaneLayer(i);
            const int32_t layer = m_program->currentLayerIndex() < 0 ? 0 : m_program->currentLayerIndex();
            const MathConversion c = static_cast<std::size_t>(layer) < perLayer->size()
                                         ? (*perLayer)[static_cast<std::size_t>(layer)]
                                         : MathConversion();
            b.lanes[i] = MathValue::ofReal(c.factor * b.lanes[i].real() + c.offset);
        }
        return true;
    }
    case UnitConversion: {
        const auto* conversion = static_cast<const MathConversion*>(in.operand.pointer);
        if (!conversion) return true;
        MathValueBlock& b = top();
        // The factor is applied before the offset: factor 1.8 and offset 32 turn 100 into 212.
        castF64(b);
        for (uint32_t i = 0; i < b.count; ++i)
            b.lanes[i] = MathValue::ofReal(conversion->factor * b.lanes[i].real() + conversion->offset);
        return true;
    }
    case Layer: enterLayer(); return true;
    case LayerEnd: leaveLayer(); return true;
    default: break;
    }
    // The range tests rely on the order of the opcodes. Add through LessEqual must stay
    // contiguous, with the comparisons from Equal on at its end, and compound() likewise needs the
    // four real assignments first.
    if (op >= Add && op <= LessEqual) {
        binary(op);
        return true;
    }
    if (op >= AddAssign && op <= BitXorAssign) {
        compound(op);
        return true;
    }
    throw MathVMException("Unhandled Instruction.");
}

// Brings both operands to a common kind lane by lane: Real if either is Real, else UInt if either
// is UInt, else Int. Both must be resolved before, as a remaining reference throws. Int to UInt
// only changes the label, so -1 meets a UInt as 18446744073709551615.
void MathVM::unify(MathValueBlock& a, MathValueBlock& b) {
    auto promoted = [](int32_t x, int32_t y) {
        if (x == Real || y == Real) return Real;
        if (x == UInt || y == UInt) return UInt;
        return Int;
    };
    auto castLane = [](MathValue& v, int32_t kind) {
        if (v.kind == kind) return;
        if (kind == Real) v = MathValue::ofReal(toReal(v));
        else if (kind == UInt) v.kind = UInt;
    };
    const uint32_t n = std::min(a.count, b.count);
    for (uint32_t i = 0; i < n; ++i) {
        if (!a.lanes[i].isValue() || !b.lanes[i].isValue())
            throw MathVMException(a.uniform && b.uniform ? "castF64: invalid argument type (a)." : "castF64: invalid argument type.");
        const int32_t kind = promoted(a.lanes[i].kind, b.lanes[i].kind);
        castLane(a.lanes[i], kind);
        castLane(b.lanes[i], kind);
    }
    recomputeUniform(a);
    recomputeUniform(b);
}

// The right operand is on top and the left one below it. The result overwrites the left block and
// the right one is popped, leaving the result on top.
void MathVM::binary(int32_t op) {
    MathValueBlock& right = top();
    MathValueBlock& left = below(1);
    const uint32_t n = std::min(left.count, right.count);
    switch (op) {
    case ShiftLeft:
    case ShiftRight:
    case BitAnd:
    case BitOr:
    case BitXor: {
        // Bit operators work on a channel's raw value, so the raw read has to come first. Once it
        // has replaced the references, resolve() finds plain values and does not read the
        // engineering value instead.
        resolveRaw(left);
        resolveRaw(right);
        resolve(left);
        resolve(right);
        unify(left, right);
        castInt(left);
        castInt(right);
        for (uint32_t i = 0; i < n; ++i) {
            const int64_t a = left.lanes[i].integer(), b = right.lanes[i].integer();
            int64_t r = 0;
            switch (op) {
            case ShiftLeft: r = shifted(a, static_cast<uint64_t>(b), true); break;
            case ShiftRight: r = shifted(a, static_cast<uint64_t>(b), false); break;
            case BitAnd: r = a & b; break;
            case BitOr: r = a | b; break;
            default: r = a ^ b; break;
            }
            left.lanes[i] = MathValue::ofInt(r);
        }
        left.uniform = true;
        break;
    }
    case Modulo: {
        resolve(left);
        resolve(right);
        unify(left, right);
        for (uint32_t i = 0; i < n; ++i) {
            MathValue& a = left.lanes[i];
            const MathValue& b = right.lanes[i];
            // A zero divisor behaves differently by kind: fmod gives NaN, UInt gives 0 and
            // signedRemainder() gives the smallest integer. For nonzero divisors a Real operand
            // keeps its fraction, so 7.9 modulo 4 is 3.9.
            if (a.kind == Real)
                a = MathValue::ofReal(std::fmod(a.real(), b.real()));
            else if (a.kind == UInt)
                a.bits = b.bits == 0 ? 0 : a.bits % b.bits;
            else
                a = MathValue::ofInt(signedRemainder(a.integer(), b.integer()));
        }
        recomputeUniform(left);
        break;
    }
    case LogicalAnd:
    case LogicalOr: {
        // Both sides were evaluated before this instruction runs, so there is no short circuit: an
        // error in the right operand surfaces even when the left one already decides the result.
        castBool(left);
        castBool(right);
        for (uint32_t i = 0; i < n; ++i) {
            const bool a = left.lanes[i].bits != 0, b = right.lanes[i].bits != 0;
            left.lanes[i] = MathValue::ofInt(op == LogicalAnd ? (a && b) : (a || b));
        }
        left.uniform = true;
        break;
    }
    default: {
        castF64(left);
        castF64(right);
        // Comparisons are made on doubles as well and yield Int 0 or 1. Integers beyond 2^53 can
        // therefore compare equal although they differ, as 9007199254740992 and 9007199254740993
        // do. With NaN on either side only NotEqual is true.
        const bool comparison = op >= Equal && op <= LessEqual;
        for (uint32_t i = 0; i < n; ++i) {
            const double a = left.lanes[i].real(), b = right.lanes[i].real();
            double r = 0;
            bool truth = false;
            switch (op) {
            case Add: r = a + b; break;
            case Subtract: r = a - b; break;
            case Multiply: r = a * b; break;
            case Divide: r = a / b; break;  // IEEE: 1/0 = inf, -1/0 = -inf, 0/0 = NaN
            case Power: r = std::pow(a, b); break;
            case Equal: truth = a == b; break;
            case NotEqual: truth = a != b; break;
            case Greater: truth = a > b; break;
            case Less: truth = a < b; break;
            case GreaterEqual: truth = a >= b; break;
            case LessEqual: truth = a <= b; break;
            default: break;
            }
            left.lanes[i] = comparison ? MathValue::ofInt(truth ? 1 : 0) : MathValue::ofReal(r);
        }
        left.uniform = true;
        break;
    }
    }
    pop();
}

// Looks up one step: the stored lane may itself be a reference, so callers loop until they reach a
// value. A variable beyond the table has never been assigned and throws, with its name in the
// message when the program knows it.
MathValue MathVM::variableLane(const MathValue& ref, uint32_t lane) {
    if (ref.kind == VariableValue) {
        if (ref.bits >= m_variables.size()) {
            const auto& names = m_program ? m_program->variableNames() : std::vector<vorn::String>();
            const vorn::String name = ref.bits < names.size() ? names[ref.bits] : decimal(int64_t(ref.bits));
            throw MathVMException(fill("Variable '%0' does not have a value", name));
        }
        return m_variables[ref.bits].lanes[lane];
    }
    if (ref.bits >= m_inputs.size()) {
        vorn::String name;
        if (m_program) {
            const auto it = m_program->inputVariableTexts().find(static_cast<int64_t>(ref.bits));
            if (it != m_program->inputVariableTexts().end()) name = it->second;
        }
        // Input variables count from 1 in messages, so index 0 without a text is reported as $1.
        if (name.isEmpty()) name = vorn::String("$") + decimal(int64_t(ref.bits) + 1);
        throw MathVMException(fill("Variable '%0' does not have a value", name));
    }
    return m_inputs[ref.bits].lanes[lane];
}

void MathVM::assignVariableLane(const MathValue& target, const MathValue& value, uint32_t lane) {
    if (target.kind != VariableValue) throw MathVMException("Internal error: assigning to non-variable.");
    // Variables are named in the program's table, so it bounds the index.
    if (m_program && target.bits >= m_program->variableNames().size())
        throw MathVMException("Internal error: assigning to non-variable.");
    if (target.bits >= m_variables.size()) m_variables.resize(target.bits + 1);
    MathValueBlock& block = m_variables[target.bits];
    block.count = m_lanes;
    block.lanes[lane] = value;
    // recomputeUniform() can clear the flag but not set it, so it is raised first. While the lanes
    // are written one after another the others still hold old values; the last lane written
    // settles the flag.
    block.uniform = true;
    recomputeUniform(block);
}

void MathVM::setInputVariable(uint32_t index, const MathValueBlock& block) {
    // Inputs may be set in any order; skipped indexes are filled with default blocks.
    if (index >= m_inputs.size()) m_inputs.resize(index + 1);
    m_inputs[index] = block;
}

// Stores the top block in the variables named by the block below and pops the value. The target
// reference stays on the stack, so an assignment is itself an expression that yields the variable.
void MathVM::assign() {
    MathValueBlock& value = top();
    MathValueBlock& target = below(1);
    for (uint32_t i = 0; i < target.count; ++i)
        if (target.lanes[i].kind != VariableValue)
            throw MathVMException("operator=: assignment to a non-variable is not allowed.");
    const uint32_t n = std::min(target.count, value.count);
    for (uint32_t i = 0; i < n; ++i) {
        MathValue v = value.lanes[i];
        bool followed = false;
        // Copies what the other variable holds now, not a link to it, so later changes there do
        // not show through. The limit of 1024 steps ends a chain of variables that refer to each
        // other.
        for (int guard = 0; v.kind == VariableValue && guard < 1024; ++guard) {
            v = variableLane(v, i);
            followed = true;
        }
        // A channel assigned directly is kept as a reference and read when the variable is used.
        // One reached through another variable is read at this sample: after a = channel and b =
        // a, the variable a follows the channel while b holds a number.
        if (followed && (v.kind == ChannelValue || v.kind == ChannelNameValue)) {
            MathChannelInput* input = channelOf(v, i);
            v = MathValue::ofReal(readEngineering(*input, i));
            restoreTimeBase();
        }
        assignVariableLane(target.lanes[i], v, i);
    }
    pop();
}

void MathVM::compound(int32_t op) {
    MathValueBlock& value = top();
    MathValueBlock& target = below(1);
    for (uint32_t i = 0; i < target.count; ++i)
        if (target.lanes[i].kind != VariableValue) throw MathVMException("Internal error: assigning to non-variable.");
    // The casts below change the block in place, so they work on a copy and leave the variable's
    // stored lanes, which may be channel references, untouched.
    MathValueBlock current;
    current.count = target.count;
    for (uint32_t i = 0; i < target.count; ++i) current.lanes[i] = variableLane(target.lanes[i], i);
    current.uniform = true;
    recomputeUniform(current);
    // The four arithmetic assignments compute in doubles, the others in signed integers. Modulo
    // thus truncates first, unlike the plain operator: 7.9 in the variable, taken modulo 4, leaves
    // 3.
    const bool real = op <= DivideAssign;
    if (real) {
        castF64(current);
        castF64(value);
    } else {
        castInt(current);
        castInt(value);
    }
    const uint32_t n = std::min(target.count, value.count);
    for (uint32_t i = 0; i < n; ++i) {
        MathValue r;
        if (real) {
            const double a = current.lanes[i].real(), b = value.lanes[i].real();
            const double x = op == AddAssign ? a + b : op == SubtractAssign ? a - b : op == MultiplyAssign ? a * b : a / b;
            r = MathValue::ofReal(x);
        } else {
            const int64_t a = current.lanes[i].integer(), b = value.lanes[i].integer();
            int64_t x = 0;
            switch (op) {
            case ModuloAssign: x = signedRemainder(a, b); break;
            case ShiftLeftAssign: x = shifted(a, static_cast<uint64_t>(b), true); break;
            case ShiftRightAssign: x = shifted(a, static_cast<uint64_t>(b), false); break;  // zero-fill, as >>
            case BitAndAssign: x = a & b; break;
            case BitOrAssign: x = a | b; break;
            default: x = a ^ b; break;
            }
            r = MathValue::ofInt(x);
        }
        assignVariableLane(target.lanes[i], r, i);
    }
    pop();
}

// Only ever clears the flag. Callers whose lanes have just become alike must set it to true
// beforehand. Blocks of zero or one lane are left as they are.
void MathVM::recomputeUniform(MathValueBlock& block) const {
    for (uint32_t i = 1; i < block.count; ++i)
        if (!sameLane(block.lanes[i], block.lanes[0])) {
            block.uniform = false;
            return;
        }
}

// Resolves references and converts to Real. All lanes share one kind afterwards, which is why the
// flag can be set without checking.
void MathVM::castF64(MathValueBlock& b) {
    resolve(b);
    for (uint32_t i = 0; i < b.count; ++i) {
        MathValue& v = b.lanes[i];
        if (v.kind == Real) continue;
        if (v.kind == Int || v.kind == UInt) {
            v = MathValue::ofReal(toReal(v));
            continue;
        }
        throw MathVMException(b.uniform ? "castF64: invalid argument type (a)." : "castF64: invalid argument type.");
    }
    b.uniform = true;
}

void MathVM::castInt(MathValueBlock& b) {
    // A uniform block of integers needs no lookup, so resolve() is skipped; anything else may
    // still contain references.
    if (!(b.uniform && b.count > 0 && (b.lanes[0].kind == Int || b.lanes[0].kind == UInt))) resolve(b);
    for (uint32_t i = 0; i < b.count; ++i) {
        MathValue& v = b.lanes[i];
        if (v.kind == Int) continue;
        // Relabels the bits without a range check, so UInt 18446744073709551615 becomes -1. Real
        // values are cut toward zero, 3.9 to 3 and -3.9 to -3.
        if (v.kind == UInt) v.kind = Int;
        else if (v.kind == Real) v = MathValue::ofInt(truncToInt(v.real()));
        else throw MathVMException("castInt: invalid argument type.");
    }
    b.uniform = true;
}

void MathVM::castUInt(MathValueBlock& b) {
    if (!(b.uniform && b.count > 0 && (b.lanes[0].kind == Int || b.lanes[0].kind == UInt))) resolve(b);
    for (uint32_t i = 0; i < b.count; ++i) {
        MathValue& v = b.lanes[i];
        if (v.kind == UInt) continue;
        if (v.kind == Int) v.kind = UInt;
        else if (v.kind == Real) v = MathValue::ofUInt(truncToUInt(v.real()));
        else throw MathVMException("castUInt: invalid argument type.");
    }
    b.uniform = true;
}

void MathVM::castBool(MathValueBlock& b) {
    resolve(b);
    for (uint32_t i = 0; i < b.count; ++i) {
        MathValue& v = b.lanes[i];
        if (v.kind == Int || v.kind == UInt) {
            v = MathValue::ofInt(v.bits != 0 ? 1 : 0);
        } else if (v.kind == Real) {
            const double d = v.real();
            // Truth is decided on the integer part: 0.5 and -0.9 are false, -1.2 is true. NaN
            // counts as true.
            v = MathValue::ofInt(std::isnan(d) || std::trunc(std::fabs(d)) != 0.0 ? 1 : 0);
        } else {
            throw MathVMException("castBool: invalid argument type.");
        }
    }
    b.uniform = true;
}

// Like castInt() but reads channels through readRaw() and leaves UInt values as they are.
void MathVM::castRaw(MathValueBlock& b) {
    resolveRaw(b);
    for (uint32_t i = 0; i < b.count; ++i) {
        MathValue& v = b.lanes[i];
        if (v.kind == Int || v.kind == UInt) continue;
        if (v.kind == Real) v = MathValue::ofInt(truncToInt(v.real()));
        else throw MathVMException("castRaw: invalid argument type.");
    }
}

TimeValue MathVM::laneTime(uint32_t lane) {
    if (!m_timeBase) return TimeValue(0);
    // Lane 0 uses the time fixed when the position was taken, which spares a query and does not
    // depend on where the reader has moved since.
    if (lane == 0) return m_time;
    return m_timeBase->timeOfIndex(m_sampleIndex + lane);
}

// Makes the lane's layer the program's current one. The current layer is shared state, so code
// that asks the program for a channel or layer state has to select first. Outside any layer block
// the main layer, index 0, applies.
void MathVM::selectLaneLayer(uint32_t lane) {
    if (!m_usesLayers || !m_program) return;
    const int32_t wanted = m_layerStack.empty() ? 0 : m_layerStack.back().layer[lane];
    if (wanted == m_program->currentLayerIndex()) return;
    // Indexes are zero-based here while formulas count layers from 1, hence the added 1: a formula
    // asking for layer 0 arrives as -1 and is reported as 0.
    if (wanted < 0) throw MathVMException(fill("Invalid layer '%0'.", decimal(int64_t(wanted) + 1)));
    if (static_cast<std::size_t>(wanted) >= m_program->layerCount())
        throw MathVMException(fill("Invalid layer: '%0'", decimal(int64_t(wanted) + 1)));
    m_program->selectLayer(wanted);
}

// Translates the lane's time on the main layer into the time of its own layer, and leaves that
// layer selected, which the distance and lap methods rely on. The main layer's time is returned
// unchanged.
TimeValue MathVM::laneLayerTime(uint32_t lane) {
    const TimeValue t = laneTime(lane);
    if (!m_usesLayers || !m_program) return t;
    selectLaneLayer(lane);
    const int32_t current = m_program->currentLayerIndex();
    if (current <= 0) return t;
    MathLayerState& layer = m_program->layerState(current);
    if (!m_program->distanceAligned()) return TimeValue(t.count + layer.context.timeOffset.count);
    if (!layer.distance.hasChannel())
        throw MathVMException(fill("Invalid distance channel on layer %0", decimal(int64_t(current) + 1)));
    MathLayerState& main = m_program->layerState(0);
    if (!main.distance.hasChannel()) throw MathVMException("Invalid distance channel on main layer");
    // Finds the moment when the layer had covered the same distance since its start as the main
    // layer. With 1250 on the main layer, start distances of 1000 and 400, the layer is asked for
    // the time at 650.
    const double d = main.distance.distanceAt(TimeValue(t.count + main.context.timeOffset.count));
    return layer.distance.timeAt(d - main.startDistance + layer.startDistance);
}

MathChannelInput* MathVM::channelOf(const MathValue& value, uint32_t lane) {
    selectLaneLayer(lane);
    // The value's bits are the address of the input object itself, which must stay alive as long
    // as the value is in use, including inside a stored variable.
    if (value.kind == ChannelValue) return static_cast<MathChannelInput*>(reinterpret_cast<void*>(value.bits));
    if (value.kind == ChannelNameValue && m_program) return m_program->channelForSlot(static_cast<int32_t>(value.bits));
    throw MathVMException("Failure to get channel from non-channel instruction");
}

// Reads by sample index where the channel shares the time base's samples, otherwise by the lane's
// time on its layer. An index past the end gives NaN. When the channel is the time base this moves
// its reader, so callers follow up with restoreTimeBase().
double MathVM::readEngineering(MathChannelInput& input, uint32_t lane) {
    ChannelSampleReader& reader = *input.reader;
    if (&reader == m_timeBase) {
        reader.loadBlockFor(m_sampleIndex + lane);
        return reader.atEnd() ? std::numeric_limits<double>::quiet_NaN() : reader.currentValue().toDouble();
    }
    // Whether the rates match is settled at linking: asking the channels here
    // would take their information's lock at every lane of every thread.
    if (m_timeBase && !m_usesLayers && input.readByIndex) {
        reader.loadBlockFor(m_sampleIndex + lane);
        return reader.atEnd() ? std::numeric_limits<double>::quiet_NaN() : reader.currentValue().toDouble();
    }
    return reader.valueAt(laneLayerTime(lane)).toDouble();
}

MathValue MathVM::readRaw(MathChannelInput& input, uint32_t lane) {
    ChannelSampleReader& reader = *input.reader;
    if (&reader == m_timeBase) reader.loadBlockFor(m_sampleIndex + lane);
    else reader.seek(laneLayerTime(lane));
    const vorncom::Var raw = reader.currentRawValue();
    // Type 0 here means there is no raw value, so the engineering value stands in as Real, or NaN
    // at the end. In the other cases the result is an integer, floating raw values being
    // truncated.
    if (raw.type() == 0) return MathValue::ofReal(reader.atEnd() ? std::numeric_limits<double>::quiet_NaN() : reader.currentValue().toDouble());
    if (raw.isFloating()) return MathValue::ofInt(truncToInt(raw.toDouble()));
    if (raw.type() == 8) return MathValue::ofUInt(raw.payload());
    return MathValue::ofInt(static_cast<int64_t>(raw.payload()));
}

// Puts the reader back on the sample of lane 0. Left on lane 5, it would make the next sub-program
// start five samples late.
void MathVM::restoreTimeBase() {
    if (m_timeBase) m_timeBase->loadBlockFor(m_sampleIndex);
}

// Reads one channel for the whole block. Lane 0 stands for all lanes, which holds because a
// uniform block of channel references has the same address in each lane.
void MathVM::resolveChannelsUniform(MathValueBlock& b) {
    MathChannelInput* input = channelOf(b.lanes[0], 0);
    ChannelSampleReader& reader = *input->reader;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Whether the rates match was settled at linking (readByIndex): asking
    // the channels here would take their information's lock at every run
    // of every reading thread.
    bool byIndex = &reader == m_timeBase || (m_timeBase && !m_usesLayers && input->readByIndex);
    bool stepped = false;
    TimeValue step;
    if (!byIndex && m_timeBase && !m_usesLayers) {
        const SampleRate base = m_timeBase->channel()->sampleRate();
        const SampleRate mine = input->channel->sampleRate();
        if (base.kind() == SampleRate::Fixed) {
            if (mine.kind() == SampleRate::Fixed && base.period() == mine.period())
                byIndex = true;
            else {
                // With a fixed base period the lane times can be computed instead of asked for: at
                // a period of 10 ms, lane 3 is read 30 ms after m_time. This needs a program
                // without layers, as offsets between layers are not included.
                stepped = true;
                step = base.period();
            }
        }
    }
    if (byIndex) {
        // Same samples as the time base: the lanes' values in one block
        // read, NaN past the end of the channel.
        double values[kMathLanes];
        const std::size_t got = reader.readValues(m_sampleIndex, b.count, values);
        for (uint32_t i = 0; i < got; ++i) b.lanes[i] = MathValue::ofReal(values[i]);
        // A read that came short: each lane left tries its own sample, as a
        // source may answer again after a block it could not deliver.
        for (uint32_t i = static_cast<uint32_t>(got); i < b.count; ++i) {
            // The block is loaded only when the reader is not already on the lane's sample; next()
            // at the end of the step usually puts it there for the following lane.
            if (reader.atEnd() || reader.position() != m_sampleIndex + i) reader.loadBlockFor(m_sampleIndex + i);
            b.lanes[i] = MathValue::ofReal(reader.atEnd() ? nan : reader.currentValue().toDouble());
            reader.next();
        }
    } else if (stepped) {
        for (uint32_t i = 0; i < b.count; ++i)
            b.lanes[i] = MathValue::ofReal(reader.valueAt(TimeValue(m_time.count + int64_t(i) * step.count)).toDouble());
    } else {
        for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = MathValue::ofReal(reader.valueAt(laneLayerTime(i)).toDouble());
    }
    b.uniform = true;
    restoreTimeBase();
}

// Replaces references by engineering values in place. Plain uniform blocks return at once and
// uniform channels take the block read. Channels by name go lane by lane, since the layer selected
// for a lane can decide which channel the slot means.
void MathVM::resolve(MathValueBlock& b) {
    if (b.count == 0) return;
    if (b.uniform && b.lanes[0].isValue()) return;
    if (b.uniform && b.lanes[0].kind == ChannelValue) {
        resolveChannelsUniform(b);
        return;
    }
    bool readChannel = false;
    for (uint32_t i = 0; i < b.count; ++i) {
        MathValue& v = b.lanes[i];
        // A variable may hold another reference, so the lookup repeats until a value appears. The
        // limit keeps variables that refer to each other from looping forever; the cast that
        // follows then rejects what is left.
        for (int guard = 0; guard < 1024 && isReference(v.kind); ++guard) {
            if (v.kind == VariableValue || v.kind == InputVariableValue) {
                v = variableLane(v, i);
                continue;
            }
            MathChannelInput* input = channelOf(v, i);
            v = MathValue::ofReal(readEngineering(*input, i));
            readChannel = true;
        }
    }
    if (readChannel) restoreTimeBase();
    recomputeUniform(b);
}

// The raw counterpart of resolve(). It has no block read for uniform channels, because readRaw()
// works on one lane at a time.
void MathVM::resolveRaw(MathValueBlock& b) {
    if (b.count == 0) return;
    if (b.uniform && b.lanes[0].isValue()) return;
    bool readChannel = false;
    for (uint32_t i = 0; i < b.count; ++i) {
        MathValue& v = b.lanes[i];
        for (int guard = 0; guard < 1024 && isReference(v.kind); ++guard) {
            if (v.kind == VariableValue || v.kind == InputVariableValue) {
                v = variableLane(v, i);
                continue;
            }
            MathChannelInput* input = channelOf(v, i);
            v = readRaw(*input, i);
            readChannel = true;
        }
    }
    if (readChannel) restoreTimeBase();
    recomputeUniform(b);
}

void MathVM::enterLayer() {
    MathValueBlock& b = top();
    // The layer number is evaluated before the new record is pushed, so an expression used as
    // layer number is read in the surrounding layer.
    castInt(b);
    LayerRecord record;
    record.count = b.count;
    for (uint32_t i = 0; i < b.count; ++i) {
        const int64_t n = b.lanes[i].integer();
        // Layer 1 of a formula becomes index 0. Clamping comes before the narrowing to 32 bits, so
        // a huge number can't wrap around to a valid layer. Invalid numbers are reported later,
        // when a lane selects them.
        record.layer[i] = n < -1000000 ? -1000000 : n > 1000000 ? 1000000 : static_cast<int32_t>(n - 1);
    }
    m_layerStack.push_back(record);
    pop();
}

void MathVM::leaveLayer() {
    // A reference still waiting on top must be read while its layer is in force; after the record
    // is popped it would be read from the surrounding layer.
    if (m_sp > 0) resolve(top());
    if (!m_layerStack.empty()) m_layerStack.pop_back();
    // Leaving the outermost block returns the program to the main layer. Inside nested blocks the
    // next lane access selects the right layer by itself.
    if (m_layerStack.empty() && m_program && m_program->layerCount() > 0) m_program->selectLayer(0);
}

double MathVM::laneDistance(uint32_t lane) {
    // This call comes first because it selects the lane's layer; currentLayer() below then refers
    // to that one.
    const TimeValue t = laneLayerTime(lane);
    MathLayerState* layer = m_program ? m_program->currentLayer() : nullptr;
    return layer ? layer->distance.distanceAt(t) : 0.0;
}

// Time since the start of the lane's layer. A program without layers gets the plain sample time,
// with no start subtracted.
TimeValue MathVM::layerSeconds(uint32_t lane) {
    if (!m_usesLayers || !m_program) return laneTime(lane);
    const TimeValue t = laneLayerTime(lane);
    MathLayerState* layer = m_program->currentLayer();
    return TimeValue(t.count - (layer ? layer->startTime.count : 0));
}

double MathVM::layerDistance(uint32_t lane) {
    const double d = laneDistance(lane);
    if (!m_usesLayers || !m_program) return d;
    MathLayerState* layer = m_program->currentLayer();
    return d - (layer ? layer->startDistance : 0.0);
}

// Expects the laps ordered by start time. With starts at 0, 60 and 125, a time of 60 gives lap 1
// and 130 gives lap 2. A time before the first start counts as lap 0, and -1 means there are no
// laps.
int64_t MathVM::lapAt(TimeValue t, const MathLayerState& layer) const {
    if (!layer.hasLapTable || layer.laps.empty()) return -1;
    // The last lap that starts at or before t.
    const auto after = std::upper_bound(layer.laps.begin(), layer.laps.end(), t,
                                        [](TimeValue v, const LogDataLap& lap) { return v < lap.start; });
    return after == layer.laps.begin() ? 0 : static_cast<int64_t>(after - layer.laps.begin()) - 1;
}

int64_t MathVM::lapIndex(uint32_t lane) {
    const TimeValue t = laneLayerTime(lane);
    MathLayerState* layer = m_program ? m_program->currentLayer() : nullptr;
    return layer ? lapAt(t, *layer) : -1;
}

TimeValue MathVM::lapStartTime(uint32_t lane) {
    // lapIndex() selects the layer, so it has to run before currentLayer(). Without a lap the time
    // is 0, which makes lapSeconds() return the layer time itself.
    const int64_t lap = lapIndex(lane);
    MathLayerState* layer = m_program ? m_program->currentLayer() : nullptr;
    return lap < 0 || !layer ? TimeValue(0) : layer->laps[static_cast<std::size_t>(lap)].start;
}

TimeValue MathVM::lapEndTime(uint32_t lane) {
    const int64_t lap = lapIndex(lane);
    MathLayerState* layer = m_program ? m_program->currentLayer() : nullptr;
    return lap < 0 || !layer ? TimeValue(0) : layer->laps[static_cast<std::size_t>(lap)].end;
}

TimeValue MathVM::lapSeconds(uint32_t lane) {
    const TimeValue t = laneLayerTime(lane);
    return TimeValue(t.count - lapStartTime(lane).count);
}

double MathVM::lapStartDistance(uint32_t lane) {
    const int64_t lap = lapIndex(lane);
    return m_program ? m_program->lapStartDistance(lap) : 0.0;
}

double MathVM::lapEndDistance(uint32_t lane) {
    const int64_t lap = lapIndex(lane);
    return m_program ? m_program->lapEndDistance(lap) : 0.0;
}

double MathVM::lapDistance(uint32_t lane) { return laneDistance(lane) - lapStartDistance(lane); }

// True for the first sample at or after the start of a lap, since samples rarely fall exactly on
// it. With a lap starting at 100 and samples at 95, 105 and 115, only 105 qualifies, as the sample
// before it lies ahead of the start.
bool MathVM::isLapStart(uint32_t lane) {
    selectLaneLayer(lane);
    MathLayerState* layer = m_program ? m_program->currentLayer() : nullptr;
    if (!layer || !layer->hasLapTable) return false;
    const TimeValue t = laneLayerTime(lane);
    const int64_t b = lapAt(t, *layer);
    if (b < 0 || static_cast<std::size_t>(b) >= layer->laps.size()) return false;
    const LogDataLap& lap = layer->laps[static_cast<std::size_t>(b)];
    if (b == 0 && t.count == 0) return true;
    if (lap.start == t) return true;
    // Before the first lap no lap has started yet.
    if (t < lap.start) return false;
    const uint64_t index = laneSampleIndex(lane);
    // The very first sample has no predecessor and is compared with time 0, so it counts as a
    // start if its lap begins after 0.
    TimeValue previous(0);
    if (index > 0 && m_timeBase) {
        const TimeValue base = m_timeBase->timeOfIndex(index - 1);
        previous = base;
        // Lap starts are in the layer's own time, so the previous sample needs the same offset
        // that laneLayerTime() applied to the current one.
        if (m_usesLayers && m_program->currentLayerIndex() > 0 && !m_program->distanceAligned())
            previous = TimeValue(base.count + layer->context.timeOffset.count);
    }
    return previous < lap.start;
}

// Pushes a copy of the whole variable table, so saves can nest and must be paired with
// restoreVariables(). Input variables are not included.
void MathVM::saveVariables() { m_saved.push_back(m_variables); }

void MathVM::restoreVariables() {
    if (m_saved.empty()) return;
    m_variables = std::move(m_saved.back());
    m_saved.pop_back();
}

// ---- Sample history: a call's arguments evaluated at other samples ----

MathCallState& MathVM::callState() {
    if (!m_program || !m_instruction || !m_first) throw MathVMException("Unhandled Instruction.");
    // The state is filed under the position of the call instruction, so two calls of the same
    // function in one formula don't share it. It belongs to the program, is created on first use
    // and outlasts the run.
    std::shared_ptr<MathCallState>& slot = m_program->callStateSlot(static_cast<int32_t>(m_instruction - m_first));
    if (!slot) slot = std::make_shared<MathCallState>();
    return *slot;
}

// Without a time base the program is treated as having a single sample.
uint64_t MathVM::sampleCount() { return m_timeBase ? m_timeBase->sampleCount() : 1; }

TimeValue MathVM::timeOfSample(uint64_t index) { return m_timeBase ? m_timeBase->timeOfIndex(index) : TimeValue(0); }

uint64_t MathVM::indexOfTime(TimeValue t) {
    if (!m_timeBase) return 0;
    const uint64_t index = m_timeBase->indexAtTime(t);
    // A time with no matching sample gives 0, which callers can't tell apart from the first
    // sample.
    return index == ChannelSampleReader::kNoIndex ? 0 : index;
}

double MathVM::sampleRateHz() {
    MathChannelInput* base = m_program ? m_program->timeBase() : nullptr;
    if (!base || !base->channel) return -1.0;
    const SampleRate rate = base->channel->sampleRate();
    const int64_t period = rate.period().count;
    if (rate.kind() != SampleRate::Fixed || period <= 0) return -1.0;
    // Periods are in nanoseconds: 10000000 gives 100 Hz. Channels without a fixed, positive period
    // have answered -1 above.
    return 1e9 / static_cast<double>(period);
}

// Evaluates a range of instructions at another sample. Variables are saved before and restored on
// every way out, exceptions included, so assignments in an argument don't leak into the calling
// formula. The sample position is not put back here.
bool MathVM::runArgumentRange(int32_t first, int32_t last, uint64_t sample, uint32_t lanes) {
    const uint32_t depth = m_sp;
    saveVariables();
    struct Restore {
        MathVM& vm;
        ~Restore() { vm.restoreVariables(); }
    } restore{*this};
    // A sample the time base lacks leaves the readers where they are: the
    // code reads whatever they give there.
    if (!setPosition(sample)) m_sampleIndex = sample;
    // A stopped range may leave partial results, so the stack is cut back to its old depth. On
    // success the results stay on top for the caller to use and pop.
    if (!runSubProgram(first, last, lanes)) {
        popTo(depth);
        return false;
    }
    return true;
}

bool MathVM::probe(uint64_t sample, uint32_t lanes) {
    if (!m_program || !m_instruction || !m_first) throw MathVMException("Unhandled Instruction.");
    const auto& ranges = m_program->argumentRanges();
    // Argument ranges are found by the index of the running call, so this works only from a
    // handler whose instruction has a recorded range. An entry for instruction 0 is refused like a
    // missing one.
    const auto it = ranges.find(static_cast<int32_t>(m_instruction - m_first));
    if (it == ranges.end() || it->first == 0) throw MathVMException("Unhandled Instruction.");
    return runArgumentRange(it->second.first, it->second.second, sample, lanes);
}

bool MathVM::probeProgram(uint64_t sample) {
    if (!m_program) throw MathVMException("Unhandled Instruction.");
    // Leaves out the last instruction, because runSubProgram() throws when it meets the end
    // marker: a program of five instructions runs 0 through 3.
    const int32_t last = static_cast<int32_t>(m_program->code().size()) - 2;
    if (last < 0) throw MathVMException("Unhandled Instruction.");
    return runArgumentRange(0, last, sample, 1);
}

// ---- end of sample history ----

}  // namespace yev
