#pragma once
// A compiled maths text: postfix instructions with an 8-byte operand, the
// name tables they refer to, the errors of names that could not be
// resolved, and, once linked, the per-layer state and channel inputs the
// machine reads. The front end fills it through IMathProgramBuilder.

#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/units/UnitId.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogValueTypes.h"
#include "logdata/files/MathInfo.h"
#include "logdata/files/TimeValue.h"
#include "logdata/maths/MathCatalogue.h"
#include "logdata/maths/MathCompiler.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace vorn::units {
class UnitsModel;
}

namespace yev {

class MathVM;
struct MathCallState;

// An error of maths evaluation or linking; its text is the user's message.
// Not logged: it belongs to the user's maths, and the math channel keeps it
// as its status (a failing channel would otherwise log at every read).
class MathVMException : public vorn::Exception {
public:
    explicit MathVMException(const vorn::String& message) : vorn::Exception(NoLog{}, message) {}
};

// A function argument the function cannot take.
class MathVMInvalidArgument : public MathVMException {
public:
    explicit MathVMInvalidArgument(const vorn::String& function);
};

// A math channel's compile before its file has given it a maths
// catalogue; not an error of the maths itself.
class MathVMWaitingForContextException : public vorn::Exception {
public:
    MathVMWaitingForContextException() : vorn::Exception(NoLog{}, vorn::String("Waiting for maths context...")) {}
};

// factor * value + offset
struct MathConversion {
    double factor = 1.0;
    double offset = 0.0;
};

// A channel the program reads, with its reader. Nodes never move:
// instructions, caches and lanes point at them.
struct MathChannelInput {
    LogChannelPtr channel;
    std::unique_ptr<ChannelSampleReader> reader;
    uint32_t blockSize = 256;
    bool isDistance = false;
    bool isTimeBase = false;
    // Same fixed period as the time base: read by the time base's index,
    // decided once when linking rather than at every lane.
    bool readByIndex = false;
};

union MathOperand {
    int64_t integer;
    uint64_t unsignedValue;
    double real;
    uint64_t index;
    const void* pointer;
};

struct MathInstruction {
    MathOperation handler = nullptr;  // a function call's operation, once linked
    MathOp opcode = Undefined;
    MathOperand operand{0};
    int32_t count = 0;  // the argument count of a call
};

// Distance against time on one layer's distance channel (rising).
class MathDistanceLookup {
public:
    void setChannel(const LogChannelPtr& channel);
    bool hasChannel() const { return bool(m_reader); }
    const LogChannelPtr& channel() const { return m_channel; }
    // The channel's value at t; past the last sample the last value; 0
    // without a channel.
    double distanceAt(TimeValue t);
    // When the channel reaches d, interpolated between the samples around
    // it; 0 without a channel.
    TimeValue timeAt(double d);

private:
    double valueOf(uint64_t index, TimeValue& time);

    LogChannelPtr m_channel;
    std::unique_ptr<ChannelSampleReader> m_reader;
};

// One layer the program is linked to.
struct MathLayerContext {
    vorn::RCPtr<LogDataSource> source;  // may be null
    // The channels the layer offers; searched by name when there is no
    // data source (the user-function evaluator, tests).
    std::vector<LogChannelPtr> channels;
    TimeValue timeOffset;
    double distanceOffset = 0.0;
    // The layer's distance channel; the source's when null and the source
    // has one.
    LogChannelPtr distance;
    TimeValue startTime;  // where the layer's span begins
    // The layer's laps when it has no data source to take them from.
    std::vector<LogDataLap> laps;
    bool hasLaps = false;
};

struct MathLayerState {
    MathLayerContext context;
    std::vector<MathChannelInput*> cache;  // one per channel name
    MathDistanceLookup distance;
    double startDistance = 0.0;
    TimeValue startTime;
    bool hasLapTable = false;
    std::vector<LogDataLap> laps;
    // Distances at each lap's start and end; negative until computed.
    std::vector<double> lapStartDistances, lapEndDistances;
};

class MathProgram final : public IMathProgramBuilder {
public:
    explicit MathProgram(MathInfoPtr info = MathInfoPtr());
    MathProgram(const MathProgram&) = delete;
    MathProgram& operator=(const MathProgram&) = delete;
    ~MathProgram();

    // IMathProgramBuilder
    void setSource(const vorn::String& text) override { m_source = text; }
    void reset() override;
    void emit(MathOp op) override;
    void pushInteger(int64_t value) override;
    void pushUnsigned(uint64_t value) override;
    void pushReal(double value) override;
    void channel(const vorn::String& name, int32_t offset, const MathInfoPtr& info) override;
    void units(const vorn::String& text, int32_t offset, const MathInfoPtr& info) override;
    void variable(const vorn::String& name, int32_t offset, const MathInfoPtr& info) override;
    void inputVariable(const vorn::String& text, int64_t index, int32_t offset, const MathInfoPtr& info) override;
    void call(const vorn::String& name, int32_t count, int32_t offset, const MathInfoPtr& info) override;
    void constant(const vorn::String& name, int32_t offset, const MathInfoPtr& info) override;

    // How many values the instruction takes from the stack.
    static int32_t getArity(const MathInstruction& instruction);
    // The first instruction of the operand that ends at index.
    int32_t operandStart(int32_t index) const;
    void computeArgumentRanges();
    // First and last instruction of the ranges the machine may re-run, by
    // the instruction they belong to.
    const std::map<int32_t, std::pair<int32_t, int32_t>>& argumentRanges() const { return m_argumentRanges; }

    std::unique_ptr<MathProgram> clone() const;

    // Links the program to its layers: channel inputs, time base, units.
    // Throws MathVMException; false for a program that reads channels but
    // was given no layers.
    bool link(const std::vector<MathLayerContext>& layers, LogChannel* compiling = nullptr, int32_t mode = 0);
    MathChannelInput* channelForSlot(int32_t slot);
    MathLayerState& layerState(int32_t index);
    void selectLayer(int32_t index);
    int32_t currentLayerIndex() const { return m_currentLayer; }
    std::size_t layerCount() const { return m_layers.size(); }
    bool readsChannel(const LogChannel& channel) const;
    // The current layer's state (the first layer before any is selected);
    // null without layers.
    MathLayerState* currentLayer();
    // Distance at a lap's start or end on the current layer, computed once;
    // 0 for an index outside its lap list.
    double lapStartDistance(int64_t lap);
    double lapEndDistance(int64_t lap);

    int32_t channelSlot(const vorn::String& name) const;
    bool callsFunction(const vorn::String& name) const { return m_calledFunctions.count(name) != 0; }
    // Whether the time base and every channel input have a channel that
    // needs no compiling.
    bool inputsCompiled() const;
    std::set<vorn::String> referencedChannelNames() const { return m_referencedChannels; }
    void collectChannels(std::vector<LogChannelPtr>& out) const;
    bool usesLayers() const { return m_usesLayers; }
    bool ordered() const { return m_ordered; }
    bool usesLaps() const { return m_usesLaps; }
    bool perLayerMode() const { return m_perLayerMode; }
    // Other layers line up with the main layer by distance instead of by
    // their time offsets; set before linking.
    void setDistanceAligned(bool aligned) { m_distanceAligned = aligned; }
    bool distanceAligned() const { return m_distanceAligned; }
    void releaseInputs();

    // ---- Per-call state of the functions that evaluate elsewhere ----
    // By call instruction; a clone starts without any.
    std::shared_ptr<MathCallState>& callStateSlot(int32_t instruction) { return m_callStates[instruction]; }
    // ---- end of per-call state ----

    const std::vector<MathInstruction>& code() const { return m_code; }
    std::vector<MathInstruction>& code() { return m_code; }
    const std::vector<MathCompileResult>& deferredErrors() const { return m_deferred; }
    const std::vector<vorn::String>& channelNames() const { return m_channelNames; }
    const std::vector<vorn::String>& variableNames() const { return m_variableNames; }
    const std::vector<vorn::String>& unitsTexts() const { return m_unitsTexts; }
    const std::map<int64_t, vorn::String>& inputVariableTexts() const { return m_inputTexts; }
    const std::map<int64_t, int32_t>& inputVariableSlots() const { return m_inputSlots; }
    const vorn::String& source() const { return m_source; }
    const MathInfoPtr& catalogue() const { return m_info; }
    MathChannelInput* timeBase() const { return m_timeBase; }
    MathChannelInput* distanceInput() const { return m_distance; }
    double outputPeriod() const { return m_outputPeriod; }
    const std::list<MathChannelInput>& channelInputs() const { return m_inputs; }
    const LogChannelPtr& syntheticTimeBase() const { return m_syntheticTimeBase; }

    // The name of the channel a synthetic time base reads.
    static constexpr const char* kSyntheticTimeBaseName = "{8D858F0F-7FFD-4c9f-B6EB-94B76740F91A}";
    // The definition flag that asks for a fixed rate of its own.
    static constexpr uint32_t kOwnFixedRateFlag = 0x200000;

private:
    MathChannelInput* addInput(const LogChannelPtr& channel, uint32_t blockSize);
    void buildSyntheticTimeBase(LogChannel& compiling, bool ownRate);
    void competeForTimeBase(MathChannelInput* input);
    void unitsPass();
    void foldConstants();
    vorn::String unitsOf(const LogChannelPtr& channel) const;
    int32_t addDeferred(const vorn::String& message, int32_t offset, int32_t length);
    void append(MathOp op, uint64_t bits = 0, int32_t count = 0);

    MathInfoPtr m_info;
    vorn::String m_source;
    int32_t m_currentLayer = -1;
    std::vector<MathInstruction> m_code;
    // The code as compiled: linking rewrites m_code in place, so a second
    // link starts again from this.
    std::vector<MathInstruction> m_compiled;
    bool m_linked = false;
    std::vector<vorn::String> m_unitsTexts;
    std::vector<vorn::String> m_variableNames;
    std::map<int64_t, vorn::String> m_inputTexts;
    std::map<int64_t, int32_t> m_inputSlots;
    std::vector<vorn::String> m_channelNames;
    std::vector<MathCompileResult> m_deferred;
    std::list<MathConversion> m_conversions;
    std::list<std::vector<MathConversion>> m_layerConversions;  // one record per layer
    std::vector<MathFunctionPtr> m_functions;  // the records calls point at
    std::list<MathChannelInput> m_inputs;
    LogChannelPtr m_syntheticTimeBase;
    MathChannelInput* m_timeBase = nullptr;
    MathChannelInput* m_distance = nullptr;
    double m_outputPeriod = -1.0;
    std::vector<std::unique_ptr<MathLayerState>> m_layers;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_argumentRanges;
    std::set<vorn::String> m_referencedChannels;
    std::set<vorn::String> m_calledFunctions;
    bool m_usesLaps = false;
    bool m_usesDistance = false;
    bool m_usesLayers = false;
    bool m_needsFixedRate = false;
    bool m_ordered = false;
    bool m_perLayerMode = false;
    bool m_distanceAligned = false;
    LogChannel* m_linkedChannel = nullptr;
    std::map<int32_t, std::shared_ptr<MathCallState>> m_callStates;
};

}  // namespace yev
