#pragma once
// The maths stack machine: it runs a linked program over up to 64
// consecutive samples of the program's time base at once. Its stack holds
// value blocks of 64 lanes; variables persist from run to run.

#include "logdata/files/SampleBlock.h"
#include "logdata/files/TimeValue.h"
#include "logdata/maths/MathProgram.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace yev {

struct MathCallState;

enum MathValueKind : int32_t {
    Empty = 0,
    Int = 25,
    UInt = 26,
    Real = 27,
    ChannelNameValue = 28,
    ChannelValue = 29,
    UnitsValue = 30,
    VariableValue = 31,
    InputVariableValue = 32,
};

struct MathValue {
    int32_t kind = Empty;
    uint64_t bits = 0;

    double real() const {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    int64_t integer() const { return static_cast<int64_t>(bits); }
    static MathValue ofReal(double d) {
        MathValue v;
        v.kind = Real;
        std::memcpy(&v.bits, &d, sizeof d);
        return v;
    }
    static MathValue ofInt(int64_t i) { return MathValue{Int, static_cast<uint64_t>(i)}; }
    static MathValue ofUInt(uint64_t u) { return MathValue{UInt, u}; }
    bool isValue() const { return kind == Int || kind == UInt || kind == Real; }
};

inline constexpr uint32_t kMathLanes = 64;

struct MathValueBlock {
    std::array<MathValue, kMathLanes> lanes{};
    uint32_t count = 0;
    bool uniform = false;
};

// A result lane as a stored sample: reals as type 72 (double), Int as 136
// (signed 8-byte), UInt as 8 (unsigned 8-byte), anything else as a NaN
// double.
PackedSample sampleOfValue(const MathValue& value);
// A stored sample as a lane: floating types as reals (a float widened,
// other floating types from the integer payload by their sign bit), other
// types as Int when signed, else UInt, the payload as it is.
MathValue valueOfSample(const PackedSample& sample);

// How many lanes a run of the program should take: one when it has
// variables (each sample sees the variables the previous one left), else 64.
uint32_t lanesPerRun(const MathProgram& program);

class MathVM {
public:
    // The stack never holds more blocks than this; the push that would
    // fill the last raises "Stack overflow error".
    static constexpr uint32_t kMaxBlocks = 512;
    static constexpr uint32_t kMaxSubProgramDepth = 64;

    MathVM() = default;
    MathVM(const MathVM& other);
    MathVM& operator=(const MathVM&) = delete;

    MathValueBlock run(MathProgram& program, uint32_t lanes);
    bool runSubProgram(int32_t first, int32_t last, uint32_t lanes);
    bool setPosition(uint64_t sampleIndex);

    // Block stack access for operations.
    MathValueBlock& top() { return below(0); }
    MathValueBlock& below(uint32_t depth) {
        if (depth >= m_sp) throw MathVMException("Unhandled Instruction.");
        return *m_stack[m_sp - 1 - depth];
    }
    uint32_t depth() const { return m_sp; }
    MathValueBlock& pushFilled(MathValue value);
    MathValueBlock& pushEmpty();
    void pop();

    void castBool(MathValueBlock& block);
    void castInt(MathValueBlock& block);
    void castUInt(MathValueBlock& block);
    void castF64(MathValueBlock& block);
    void castRaw(MathValueBlock& block);
    void resolve(MathValueBlock& block);
    void resolveRaw(MathValueBlock& block);
    void recomputeUniform(MathValueBlock& block) const;

    void assignVariableLane(const MathValue& target, const MathValue& value, uint32_t lane);
    // The host's values of the input variables ($1 is index 0).
    void setInputVariable(uint32_t index, const MathValueBlock& block);
    void saveVariables();
    void restoreVariables();
    void releaseStack();

    const MathInstruction& currentInstruction() const { return *m_instruction; }
    MathProgram* program() const { return m_program; }
    uint32_t laneCount() const { return m_lanes; }
    uint64_t laneSampleIndex(uint32_t lane) const { return m_sampleIndex + lane; }
    TimeValue laneTime(uint32_t lane);
    TimeValue laneLayerTime(uint32_t lane);
    void selectLaneLayer(uint32_t lane);
    MathChannelInput* channelOf(const MathValue& value, uint32_t lane);

    // Distance, layer and lap services of a lane, in the lane's layer.
    double laneDistance(uint32_t lane);
    TimeValue layerSeconds(uint32_t lane);
    double layerDistance(uint32_t lane);
    int64_t lapIndex(uint32_t lane);
    TimeValue lapStartTime(uint32_t lane);
    TimeValue lapEndTime(uint32_t lane);
    TimeValue lapSeconds(uint32_t lane);
    double lapStartDistance(uint32_t lane);
    double lapEndDistance(uint32_t lane);
    double lapDistance(uint32_t lane);
    bool isLapStart(uint32_t lane);

    // ---- Sample history: a call's arguments evaluated at other samples ----
    // The state of the call being executed, kept by the program for its
    // life; created on first use.
    MathCallState& callState();
    // The block's first sample, and the time base's samples; without a
    // time base there is one sample, at time 0.
    uint64_t sampleIndex() const { return m_sampleIndex; }
    bool hasTimeBase() const { return m_timeBase != nullptr; }
    uint64_t sampleCount();
    TimeValue timeOfSample(uint64_t index);
    // The time base's sample at or before t; 0 without a time base.
    uint64_t indexOfTime(TimeValue t);
    // The time base's rate in hertz: -1 without a time base, not above 0
    // without a fixed rate.
    double sampleRateHz();
    // Runs the executing call's argument code at sample j for that many
    // lanes, with the variables saved and restored, leaving one block per
    // argument on the stack (the last on top). False when the code stopped
    // the run; nothing is left on the stack then.
    bool probe(uint64_t sample, uint32_t lanes);
    // Runs the whole program but its end at sample j for one lane, leaving
    // its value on the stack.
    bool probeProgram(uint64_t sample);
    // Back to a block's first sample after probes elsewhere.
    void returnTo(uint64_t sample) {
        if (!setPosition(sample)) m_sampleIndex = sample;
    }
    // Pops blocks down to the given depth.
    void popTo(uint32_t depth) {
        if (depth < m_sp) m_sp = depth;
    }
    // The operators ** and % on the two top blocks, by their kind rules.
    void applyOperator(int32_t op) { binary(op); }
    // The layer of a lane from the innermost layer scope, 0 outside one.
    int32_t laneLayer(uint32_t lane) const {
        return m_usesLayers && !m_layerStack.empty() ? m_layerStack.back().layer[lane] : 0;
    }

private:
    bool runArgumentRange(int32_t first, int32_t last, uint64_t sample, uint32_t lanes);
    // ---- end of sample history ----

    struct LayerRecord {
        uint32_t count = 0;
        std::array<int32_t, kMathLanes> layer{};
    };

    void grow();
    bool execute();
    void binary(int32_t op);
    void compound(int32_t op);
    void assign();
    void unify(MathValueBlock& a, MathValueBlock& b);
    MathValue variableLane(const MathValue& ref, uint32_t lane);
    double readEngineering(MathChannelInput& input, uint32_t lane);
    MathValue readRaw(MathChannelInput& input, uint32_t lane);
    void resolveChannelsUniform(MathValueBlock& block);
    void restoreTimeBase();
    void enterLayer();
    void leaveLayer();
    void currentPosition();
    int64_t lapAt(TimeValue t, const MathLayerState& layer) const;

    std::vector<std::unique_ptr<MathValueBlock>> m_stack;
    uint32_t m_sp = 0;
    uint32_t m_subDepth = 0;
    const MathInstruction* m_instruction = nullptr;
    const MathInstruction* m_first = nullptr;
    MathProgram* m_program = nullptr;
    uint32_t m_lanes = 1;
    uint64_t m_sampleIndex = 0;
    TimeValue m_time;
    ChannelSampleReader* m_timeBase = nullptr;
    bool m_usesLayers = false;
    std::vector<LayerRecord> m_layerStack;
    std::vector<MathValueBlock> m_variables;
    std::vector<bool> m_variableSet;
    std::vector<MathValueBlock> m_inputs;
    std::vector<std::vector<MathValueBlock>> m_saved;
};

}  // namespace yev
