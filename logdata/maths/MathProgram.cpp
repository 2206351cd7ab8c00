/*
 * Collects a compiled formula as a flat list of stack instructions and links it to the channels of
 * its layers. Methods such as channel, units and call append to m_code; errors met there are
 * stored and thrown at link. link keeps the list as compiled, binds channels, chooses the time
 * base, settles units, folds constants and records argument ranges, in that order. Instructions,
 * layer caches and m_timeBase point into m_inputs, so link rebuilds them together and clone
 * redirects them.
 */
#include "logdata/maths/MathProgram.h"

#include "framework/core/TextConversion.h"
#include "framework/services/units/Units.h"
#include "logdata/files/DataChannels.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/SampleRate.h"
#include "logdata/maths/MathFolding.h"
#include "logdata/maths/MathMessages.h"
#include "logdata/maths/MathVM.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace yev {

namespace {

using mathtext::decimal;
using mathtext::fill;

uint64_t bitsOf(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

int32_t byteLength(const vorn::String& s) { return static_cast<int32_t>(vorn::toUtf8(s).size()); }

bool isFixedRate(MathChannelInput& input) {
    const uint8_t kind = input.channel ? input.channel->sampleRate().kind() : uint8_t(SampleRate::Undefined);
    return kind == SampleRate::Fixed || kind == SampleRate::Periodic;
}

}  // namespace

MathVMInvalidArgument::MathVMInvalidArgument(const vorn::String& function)
    : MathVMException(fill("Invalid argument passed to %0", function)) {}

void MathDistanceLookup::setChannel(const LogChannelPtr& channel) {
    m_channel = channel;
    m_reader = channel ? std::make_unique<ChannelSampleReader>(channel, 256) : nullptr;
}

// Needs a reader and at least one sample: the callers check both first. It moves the one reader
// they share, so time and value are taken together, before another call moves it on.
double MathDistanceLookup::valueOf(uint64_t index, TimeValue& time) {
    m_reader->loadBlockFor(index);
    time = m_reader->currentTime();
    return m_reader->atEnd() ? 0.0 : m_reader->currentValue().toDouble();
}

// Times at or after the last sample hold the last value. Before that, an unknown value (NaN)
// counts as 0, as do a missing channel and an empty one.
double MathDistanceLookup::distanceAt(TimeValue t) {
    if (!m_reader) return 0.0;
    const uint64_t n = m_reader->sampleCount();
    if (n == 0) return 0.0;
    TimeValue last;
    const double lastValue = valueOf(n - 1, last);
    if (t >= last) return lastValue;
    const double v = m_reader->valueAt(t).toDouble();
    return std::isnan(v) ? 0.0 : v;
}

// The inverse of distanceAt. It is a binary search, so distance must not decrease over time.
// Beyond the last sample it gives the last time, at or before the first sample the first time.
TimeValue MathDistanceLookup::timeAt(double d) {
    if (!m_reader) return TimeValue(0);
    const uint64_t n = m_reader->sampleCount();
    if (n == 0) return TimeValue(0);
    // The first sample at or beyond d.
    uint64_t lo = 0, hi = n;
    TimeValue t;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (valueOf(mid, t) < d) lo = mid + 1;
        else hi = mid;
    }
    if (lo == n) {
        valueOf(n - 1, t);
        return t;
    }
    TimeValue t1;
    const double d1 = valueOf(lo, t1);
    if (lo == 0 || d1 == d) return t1;
    TimeValue t0;
    const double d0 = valueOf(lo - 1, t0);
    if (d1 == d0) return t0;
    // Between two samples the time is interpolated: with distance 20 at time 100 and 30 at time
    // 200, d = 25 gives f = 0.5 and the time 150.
    const double f = (d - d0) / (d1 - d0);
    return TimeValue(t0.count + static_cast<int64_t>(std::llround(f * double(t1.count - t0.count))));
}

MathProgram::MathProgram(MathInfoPtr info) : m_info(std::move(info)) {}

MathProgram::~MathProgram() = default;

void MathProgram::reset() {
    m_code.clear();
    m_compiled.clear();
    m_linked = false;
    m_unitsTexts.clear();
    m_deferred.clear();
    // The caches point into m_inputs, so they are emptied before it is cleared.
    for (auto& layer : m_layers) std::fill(layer->cache.begin(), layer->cache.end(), nullptr);
    m_inputs.clear();
    m_argumentRanges.clear();
    m_calledFunctions.clear();
    m_timeBase = m_distance = nullptr;
    m_usesLaps = m_usesDistance = m_usesLayers = m_needsFixedRate = m_ordered = m_perLayerMode = false;
    m_outputPeriod = -1.0;
}

// A new instruction makes the earlier link void: the next link takes m_code as the compiled form
// instead of restoring m_compiled.
void MathProgram::append(MathOp op, uint64_t bits, int32_t count) {
    m_linked = false;
    MathInstruction instruction;
    instruction.opcode = op;
    instruction.operand.unsignedValue = bits;
    instruction.count = count;
    m_code.push_back(instruction);
}

void MathProgram::emit(MathOp op) {
    append(op);
    if (op == Layer) m_usesLayers = true;
}

void MathProgram::pushInteger(int64_t value) { append(IntegerLiteral, static_cast<uint64_t>(value)); }
void MathProgram::pushUnsigned(uint64_t value) { append(UnsignedLiteral, value); }
void MathProgram::pushReal(double value) { append(RealLiteral, bitsOf(value)); }

void MathProgram::channel(const vorn::String& name, int32_t, const MathInfoPtr&) {
    // One slot per name: in a + a both instructions carry the same slot, so they share one input
    // in each layer.
    int32_t slot = channelSlot(name);
    if (slot < 0) {
        slot = static_cast<int32_t>(m_channelNames.size());
        m_channelNames.push_back(name);
    }
    append(ChannelByName, static_cast<uint64_t>(slot));
}

// Stores the error and returns its index, which becomes the operand of a DeferredError. Compiling
// goes on, and unitsPass throws the message at link.
int32_t MathProgram::addDeferred(const vorn::String& message, int32_t offset, int32_t length) {
    MathCompileResult error;
    error.ok = false;
    error.errorOffset = offset;
    error.errorLength = length;
    error.message = message;
    m_deferred.push_back(error);
    return static_cast<int32_t>(m_deferred.size() - 1);
}

void MathProgram::units(const vorn::String& text, int32_t offset, const MathInfoPtr& info) {
    append(UnitsRequest, m_unitsTexts.size());
    m_unitsTexts.push_back(text);
    if (!info) return;
    const bool known = info->units && info->units->findUnitByText(vorn::units::UnitID(text));
    if (!known) {
        const int32_t index = addDeferred(fill("Undefined units: '%0'.", text), offset, byteLength(text));
        append(DeferredError, static_cast<uint64_t>(index));
    }
}

void MathProgram::variable(const vorn::String& name, int32_t, const MathInfoPtr&) {
    auto it = std::find(m_variableNames.begin(), m_variableNames.end(), name);
    if (it == m_variableNames.end()) it = m_variableNames.insert(m_variableNames.end(), name);
    append(VariableRef, static_cast<uint64_t>(it - m_variableNames.begin()));
}

// The placeholder name, "$1" for index 1, holds the slot until link writes the input channel's
// name over it. The instruction carries the index, not the slot; m_inputSlots leads from one to
// the other.
void MathProgram::inputVariable(const vorn::String& text, int64_t index, int32_t, const MathInfoPtr&) {
    m_inputTexts[index] = text;
    m_inputSlots[index] = static_cast<int32_t>(m_channelNames.size());
    m_channelNames.push_back(vorn::String("$") + decimal(index));
    append(InputVariableRef, static_cast<uint64_t>(index));
}

// The found record is kept in m_functions because the instruction holds only a bare pointer to it.
// The name is noted even when the lookup fails.
void MathProgram::call(const vorn::String& name, int32_t count, int32_t offset, const MathInfoPtr& info) {
    m_calledFunctions.insert(name);
    MathFunctionLookupFailure failure;
    const MathFunctionPtr found = findMathFunction(info ? info->functions.get() : nullptr, name, count, &failure);
    if (found) {
        m_functions.push_back(found);
        append(FunctionCall, 0, count);
        m_code.back().operand.pointer = found.get();
        return;
    }
    const int32_t index = addDeferred(lookupFailureMessage(name, failure), offset, byteLength(name));
    append(DeferredError, static_cast<uint64_t>(index));
}

// Constants in info hide built-in ones of the same name. Their bits go into the operand unchanged,
// so kind must choose the matching literal.
void MathProgram::constant(const vorn::String& name, int32_t offset, const MathInfoPtr& info) {
    if (const MathConstant* c = info ? info->findConstant(name) : nullptr) {
        const MathOp op = c->kind == 25 ? IntegerLiteral : c->kind == 26 ? UnsignedLiteral : RealLiteral;
        append(op, c->bits);
        return;
    }
    if (const auto* builtIn = vorn::parsers::lang_logmath::findConstant(vorn::toUtf8(name))) {
        if (builtIn->integer)
            pushInteger(builtIn->whole);
        else
            pushReal(builtIn->real);
        return;
    }
    // Uses the index that the error is about to get, so addDeferred must follow with no other
    // error stored between.
    append(DeferredError, m_deferred.size());
    addDeferred(fill("Undefined constant: '%0'.", name), offset, byteLength(name));
}

// The number of values an instruction takes from the stack. operandStart here and in the optimiser
// count on it, so a new opcode needs an entry or they throw. Opcode 33 takes as many as its own
// count says.
int32_t MathProgram::getArity(const MathInstruction& instruction) {
    const int32_t op = instruction.opcode;
    if (op >= 3 && op <= 5) return 1;
    if (op >= 6 && op <= 24) return 2;
    if ((op >= 25 && op <= 29) || op == 31 || op == 32) return 0;
    if (op == 30) return 1;
    if (op == 33) return instruction.count;
    if (op >= 34 && op <= 37) return 1;
    if (op >= 38 && op <= 48) return 2;
    if (op == 49 || op == 50 || op == 51) return 1;
    if (op == 52) return 0;
    throw MathVMException("MathProgram::getArity unhandled instruction type");
}

// Walks back from the end of an operand until all its values are supplied, taking each instruction
// to leave one. For b c Add, started at Add, need goes 1, 2, 1, 0 and the answer is the index of
// b. If the code runs out first, the answer is 0.
int32_t MathProgram::operandStart(int32_t index) const {
    int32_t need = 1;
    for (int32_t i = index; i >= 0; --i) {
        need += getArity(m_code[static_cast<std::size_t>(i)]) - 1;
        if (need == 0) return i;
    }
    return 0;
}

// For calls whose arguments are evaluated elsewhere, notes the first and last instruction of the
// arguments, both inclusive. It must run on the final code, since folding shifts the indices.
void MathProgram::computeArgumentRanges() {
    m_argumentRanges.clear();
    for (int32_t i = 0; i < static_cast<int32_t>(m_code.size()); ++i) {
        const MathInstruction& in = m_code[static_cast<std::size_t>(i)];
        if (in.opcode != FunctionCall || !in.operand.pointer) continue;
        const auto* f = static_cast<const MathFunction*>(in.operand.pointer);
        if (!(f->flags & EvaluatesElsewhere) || f->argumentCount <= 0 || in.count <= 0) continue;
        int32_t first = i;
        // Steps back one argument at a time. For f(a, b + c), coded as a b c Add call, the first
        // step lands on 1 and the second on 0, so the range is 0 to 3.
        for (int32_t a = 0; a < in.count && first > 0; ++a) first = operandStart(first - 1);
        m_argumentRanges[i] = {first, i - 1};
    }
    // Key 0 stands for the whole program without its last instruction. It cannot clash with a call
    // that has arguments, since those are pushed before the call.
    if (m_code.size() >= 2) m_argumentRanges[0] = {0, static_cast<int32_t>(m_code.size()) - 2};
}

int32_t MathProgram::channelSlot(const vorn::String& name) const {
    for (std::size_t i = 0; i < m_channelNames.size(); ++i)
        if (m_channelNames[i] == name) return static_cast<int32_t>(i);
    return -1;
}

void MathProgram::collectChannels(std::vector<LogChannelPtr>& out) const {
    for (const MathChannelInput& input : m_inputs)
        if (input.channel) out.push_back(input.channel);
}

MathLayerState* MathProgram::currentLayer() {
    if (m_layers.empty()) return nullptr;
    return m_layers[static_cast<std::size_t>(m_currentLayer < 0 ? 0 : m_currentLayer)].get();
}

// Looked up on first use and then cached; a negative entry means not yet known. max keeps a found
// distance at 0 or more, so a result of -3 is stored as 0 and not looked up again. A lap number
// outside the table gives 0.
double MathProgram::lapStartDistance(int64_t lap) {
    MathLayerState* layer = currentLayer();
    if (!layer || lap < 0 || static_cast<std::size_t>(lap) >= layer->laps.size()) return 0.0;
    double& cached = layer->lapStartDistances[static_cast<std::size_t>(lap)];
    if (cached < 0) cached = std::max(0.0, layer->distance.distanceAt(layer->laps[static_cast<std::size_t>(lap)].start));
    return cached;
}

double MathProgram::lapEndDistance(int64_t lap) {
    MathLayerState* layer = currentLayer();
    if (!layer || lap < 0 || static_cast<std::size_t>(lap) >= layer->laps.size()) return 0.0;
    double& cached = layer->lapEndDistances[static_cast<std::size_t>(lap)];
    if (cached < 0) cached = std::max(0.0, layer->distance.distanceAt(layer->laps[static_cast<std::size_t>(lap)].end));
    return cached;
}

bool MathProgram::readsChannel(const LogChannel& channel) const {
    for (const MathChannelInput& input : m_inputs)
        if (input.channel.get() == &channel) return true;
    return false;
}

bool MathProgram::inputsCompiled() const {
    if (m_timeBase && (!m_timeBase->channel || m_timeBase->channel->needsCompile())) return false;
    for (const MathChannelInput& input : m_inputs)
        if (!input.channel || input.channel->needsCompile()) return false;
    return true;
}

// Frees the call states and the buffers but keeps the readers and bindings, so the program stays
// linked.
void MathProgram::releaseInputs() {
    m_callStates.clear();
    for (MathChannelInput& input : m_inputs)
        if (input.reader) input.reader->releaseBuffers();
}

// Callers keep the returned address in instructions and caches, so the container must not move its
// elements when more are added.
MathChannelInput* MathProgram::addInput(const LogChannelPtr& channel, uint32_t blockSize) {
    m_inputs.emplace_back();
    MathChannelInput& input = m_inputs.back();
    input.channel = channel;
    input.blockSize = blockSize;
    input.reader = std::make_unique<ChannelSampleReader>(channel, blockSize);
    input.reader->useChannelTransform();
    return &input;
}

// The index counts from 0, the messages from 1: a bad index 2 is reported as layer 3.
MathLayerState& MathProgram::layerState(int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_layers.size())
        throw MathVMException(fill("Invalid layer: '%0'", decimal(int64_t(index) + 1)));
    return *m_layers[static_cast<std::size_t>(index)];
}

void MathProgram::selectLayer(int32_t index) {
    if (index < 0) throw MathVMException(fill("Invalid layer '%0'.", decimal(int64_t(index) + 1)));
    // Called for its range check alone, before the assignment, so a bad index leaves the current
    // layer as it was.
    layerState(index);
    m_currentLayer = index;
}

// Resolves a name in the current layer and keeps the input in that layer's cache, so one name in
// two layers gives two inputs. A source is asked when there is one; the plain channel list is
// searched only without it.
MathChannelInput* MathProgram::channelForSlot(int32_t slot) {
    MathLayerState& layer = layerState(m_currentLayer < 0 ? 0 : m_currentLayer);
    const std::size_t s = static_cast<std::size_t>(slot);
    // A slot added after the cache was sized makes it grow to the length of the name table; a slot
    // beyond that table is an error.
    if (s >= layer.cache.size()) layer.cache.resize(m_channelNames.size(), nullptr);
    if (s >= layer.cache.size()) throw MathVMException("Failure to get channel from non-channel instruction");
    if (layer.cache[s]) return layer.cache[s];
    const vorn::String layerNumber = decimal(int64_t(m_currentLayer < 0 ? 0 : m_currentLayer) + 1);
    const vorn::String& name = m_channelNames[s];
    LogChannelPtr found;
    if (layer.context.source) {
        found = layer.context.source->channelByName(name);
    } else if (!layer.context.channels.empty()) {
        for (const LogChannelPtr& c : layer.context.channels)
            if (c && c->name() == name) {
                found = c;
                break;
            }
    } else {
        throw MathVMException(fill("Layer '%0' has no source", layerNumber));
    }
    if (!found) throw MathVMException(fill("Layer '%0' does not have a channel named '%1'", layerNumber, name));
    layer.cache[s] = addInput(found, 256);
    return layer.cache[s];
}

// Keeps the better of the present time base and input: more samples win, a fixed rate beats one
// that is not, and of two fixed rates the shorter period wins. The order of calls counts: a
// variable channel of 1000 samples loses to a fixed one of 500 that comes later, but wins when it
// comes later itself.
void MathProgram::competeForTimeBase(MathChannelInput* input) {
    if (!input->channel || input->channel->isSingleValued()) return;
    if (!m_timeBase) {
        m_timeBase = input;
        return;
    }
    // The channels' own counts: the NaN a reader puts before a channel that
    // starts after time 0 is none of its samples.
    const uint64_t mine = input->channel->sampleCount();
    const uint64_t theirs =
        m_timeBase->channel ? m_timeBase->channel->sampleCount() : m_timeBase->reader->sampleCount();
    const bool mineFixed = isFixedRate(*input), theirsFixed = isFixedRate(*m_timeBase);
    if (mine > theirs || (mineFixed && !theirsFixed)) {
        m_timeBase = input;
    } else if (mineFixed && theirsFixed &&
               input->channel->sampleRate().period().count < m_timeBase->channel->sampleRate().period().count) {
        m_timeBase = input;
    }
}

// Gives false when the program cannot be linked now: a channel is named but there are no layers,
// or a computed input fails to compile. Other errors throw. compiling is the channel whose
// definition this is, or null.
bool MathProgram::link(const std::vector<MathLayerContext>& layers, LogChannel* compiling, int32_t mode) {
    // Linking rewrites m_code in place, so a second link starts again from the compiled copy;
    // otherwise pointers to the old inputs and folded values would stay.
    if (m_linked)
        m_code = m_compiled;
    else
        m_compiled = m_code;
    m_linked = true;
    m_callStates.clear();  // their caches belong to the old links
    m_conversions.clear();
    m_layerConversions.clear();
    m_linkedChannel = compiling;
    m_perLayerMode = mode == 1;
    m_currentLayer = -1;
    m_layers.clear();
    m_inputs.clear();
    m_timeBase = m_distance = nullptr;
    m_syntheticTimeBase = LogChannelPtr();
    for (const MathLayerContext& context : layers) {
        auto state = std::make_unique<MathLayerState>();
        state->context = context;
        state->cache.assign(m_channelNames.size(), nullptr);
        state->startTime = context.startTime;
        if (context.source) {
            if (const auto laps = context.source->lapInfo()) {
                state->hasLapTable = true;
                state->laps = laps->laps;
            }
        } else if (context.hasLaps) {
            state->hasLapTable = true;
            state->laps = context.laps;
        }
        state->lapStartDistances.assign(state->laps.size(), -1.0);
        state->lapEndDistances.assign(state->laps.size(), -1.0);
        if (!state->context.distance && context.source) state->context.distance = context.source->distanceChannel();
        state->distance.setChannel(state->context.distance);
        m_layers.push_back(std::move(state));
    }
    m_argumentRanges.clear();
    m_referencedChannels.clear();

    // Resolving.
    if (layers.empty()) {
        for (const MathInstruction& in : m_code)
            if (in.opcode == ChannelByName) return false;
    } else {
        selectLayer(0);
    }
    m_usesLaps = m_usesDistance = m_needsFixedRate = m_ordered = false;
    m_usesLayers = false;
    bool needsTimeBase = false, elsewhere = false;
    std::vector<MathChannelInput*> met;
    const LogChannelInfoPtr input = compiling ? compiling->info()->inputChannel : LogChannelInfoPtr();
    // A first pass over the whole code: m_usesLayers must be known before the next loop binds
    // channels, since a Layer may come after a channel in the list.
    for (MathInstruction& in : m_code) {
        switch (in.opcode) {
        case InputVariableRef: {
            // The definition's input channel stands for every argument.
            const auto slot = m_inputSlots.find(static_cast<int64_t>(in.operand.index));
            if (!input || slot == m_inputSlots.end()) break;
            // Written at each link: the compiled copy keeps its InputVariableRef, so a later link
            // with another input channel puts in the new name.
            m_channelNames[static_cast<std::size_t>(slot->second)] = input->name;
            in.opcode = ChannelByName;
            in.operand.index = static_cast<uint64_t>(slot->second);
            break;
        }
        case Layer:
            m_usesDistance = m_usesLayers = true;
            break;
        case FunctionCall: {
            const auto* f = static_cast<const MathFunction*>(in.operand.pointer);
            if (!f) break;
            needsTimeBase |= (f->flags & NeedsTimeBase) != 0;
            elsewhere |= (f->flags & EvaluatesElsewhere) != 0;
            m_usesLaps |= (f->flags & UsesLaps) != 0;
            m_usesDistance |= (f->flags & UsesDistance) != 0;
            m_needsFixedRate |= (f->flags & NeedsFixedRate) != 0;
            break;
        }
        default: break;
        }
    }
    for (MathInstruction& in : m_code) {
        if (in.opcode != ChannelByName) continue;
        const int32_t slot = static_cast<int32_t>(in.operand.index);
        const vorn::String& name = m_channelNames[static_cast<std::size_t>(slot)];
        // Recorded before the lookup: a channel that does not exist yet is
        // found by its name once it appears.
        m_referencedChannels.insert(name);
        MathChannelInput* input = channelForSlot(slot);
        // Comes before the compile below, so that a channel is refused before it is asked to
        // compile itself.
        if (compiling && input->channel.get() == compiling)
            throw MathVMException(fill("Recursive channel reference [%0]", name));
        if (input->channel && input->channel->isComputed() && input->channel.get() != compiling) {
            const CompileStatus status = input->channel->compile();
            if (!status.ok) return false;
        }
        // With layer scopes one instruction may read a different channel in each layer, so it
        // keeps its slot, to be resolved by layer. Otherwise the input is bound until the next
        // link.
        if (!m_usesLayers) {
            in.opcode = BoundChannel;
            in.operand.pointer = input;
        }
        if (std::find(met.begin(), met.end(), input) == met.end()) met.push_back(input);
    }
    // Done after the loop, when computed inputs have been compiled and their sample counts can be
    // compared.
    for (MathChannelInput* input : met) competeForTimeBase(input);

    if (m_usesDistance) {
        for (std::size_t i = 0; i < m_layers.size(); ++i) {
            MathLayerState& layer = *m_layers[i];
            if (layer.distance.hasChannel()) {
                // An offset moves the start along the distance: with 1000 at the start time and an
                // offset of 50, startDistance is 1050 and startTime becomes the moment it is
                // reached. Without an offset startTime stays exact, with no trip through the
                // lookup.
                layer.startDistance = layer.distance.distanceAt(layer.startTime) + layer.context.distanceOffset;
                if (layer.context.distanceOffset != 0.0) layer.startTime = layer.distance.timeAt(layer.startDistance);
            } else if (layer.context.distanceOffset != 0.0) {
                throw MathVMException(fill("Invalid distance channel on layer %0", decimal(int64_t(i) + 1)));
            }
        }
        // The first layer's distance also becomes an input; isDistance keeps it out of the period
        // and length of a synthetic time base.
        if (!m_layers.empty() && m_layers[0]->distance.hasChannel()) {
            MathChannelInput* d = addInput(m_layers[0]->distance.channel(), 256);
            d->isDistance = true;
            m_distance = d;
        }
    }
    bool inputWithoutFixedRate = false;
    if (m_needsFixedRate)
        for (MathChannelInput& input : m_inputs)
            if (!isFixedRate(input)) inputWithoutFixedRate = true;
    if (compiling) {
        const bool ownRate = compiling->info()->flag(kOwnFixedRateFlag);
        // This replaces the time base chosen above: either the channel asks for its own rate, or a
        // function needs a fixed rate that some input lacks.
        if (ownRate || inputWithoutFixedRate) buildSyntheticTimeBase(*compiling, ownRate);
    }
    if (!m_timeBase && m_distance) m_timeBase = m_distance;
    if (!m_timeBase && needsTimeBase && !m_layers.empty() && m_layers[0]->context.source) {
        // The main source's busiest enabled channel that maths does not
        // compute: more samples win, then a fixed rate, then the faster one.
        LogChannelPtr best;
        auto fixed = [](const LogChannelPtr& c) {
            const uint8_t kind = c->sampleRate().kind();
            return kind == SampleRate::Fixed || kind == SampleRate::Periodic;
        };
        for (const LogChannelPtr& c : m_layers[0]->context.source->channels()->all) {
            if (!c || c->isSingleValued()) continue;
            const LogChannelInfoPtr info = c->info();
            if (!info->flag(0x10000) || info->flag(0x2)) continue;
            if (!best || c->sampleCount() > best->sampleCount() || (fixed(c) && !fixed(best)) ||
                (fixed(c) && fixed(best) && c->sampleRate().period().count < best->sampleRate().period().count))
                best = c;
        }
        if (best) m_timeBase = addInput(best, 256);
    }
    if (m_timeBase) m_timeBase->isTimeBase = true;
    if (m_timeBase && m_timeBase->channel) {
        const SampleRate base = m_timeBase->channel->sampleRate();
        for (MathChannelInput& input : m_inputs) {
            const SampleRate mine = input.channel ? input.channel->sampleRate() : SampleRate();
            // Periodic does not qualify here, although isFixedRate accepts it. With equal periods,
            // one step of the index covers the same time in both channels.
            input.readByIndex = base.kind() == SampleRate::Fixed && mine.kind() == SampleRate::Fixed &&
                                base.period() == mine.period();
        }
    }
    // The size is taken before folding: 40 instructions that later fold to 3 still set this.
    m_ordered = elsewhere || m_usesDistance || m_usesLaps || m_usesLayers || m_code.size() > 32;

    if (m_timeBase) {
        m_timeBase->reader->rewind();
        m_outputPeriod = static_cast<double>(m_timeBase->channel->sampleRate().period().count);
    } else {
        m_outputPeriod = -1.0;
    }
    // The order matters. The optimiser throws on a UnitsRequest, which unitsPass replaces, and
    // folding turns channels into plain numbers, which have no units. Handlers are then set on the
    // calls that are left, and the ranges come last because they hold positions in the final code.
    unitsPass();
    foldConstants();
    for (MathInstruction& in : m_code) {
        if (in.opcode != FunctionCall) continue;
        const auto* f = static_cast<const MathFunction*>(in.operand.pointer);
        if (!f || !f->operation) throw MathVMException("Unresolved function call");
        in.handler = f->operation;
    }
    computeArgumentRanges();
    return true;
}

// Replaces m_timeBase by a NullChannel of fixed period, as long as the longest input or, without
// one, the longest channel of the first source. The period is the channel's own when ownRate is
// set and it is positive; otherwise the densest input decides.
void MathProgram::buildSyntheticTimeBase(LogChannel& compiling, bool ownRate) {
    const LogChannelInfoPtr own = compiling.info();
    int64_t period = 0;
    if (ownRate) period = own->sampleRate().period().count;
    if (period <= 0) {
        // The starting value is an upper limit: inputs with wider spacing do not raise it.
        double p = 100000.0;  // ns
        for (MathChannelInput& input : m_inputs) {
            if (input.isDistance || !input.channel) continue;
            const uint64_t n = input.reader->sampleCount();
            if (n == 0) continue;
            p = std::min(p, double(input.channel->duration().count) / double(n));
        }
        // Stands when the spacing is 0, which has no usable logarithm, or when the rounded result
        // is under 1 ns.
        period = 1000000;
        if (p > 0) {
            // Rounds the spacing to a power of ten: 400000 samples in 10 s are 25000 ns apart,
            // log10 of 0.000025 is about -4.6, which rounds to -5, and the period becomes 10000
            // ns.
            const double exponent = std::round(std::log10(p * 1e-9));  // half away from zero
            const double ns = std::pow(10.0, exponent) * 1e9;
            if (ns >= 1.0) period = static_cast<int64_t>(std::llround(ns));
        }
    }
    int64_t longest = 0;
    bool anyInput = false;
    for (MathChannelInput& input : m_inputs) {
        if (input.isDistance || !input.channel) continue;
        anyInput = true;
        longest = std::max(longest, input.channel->duration().count);
    }
    if (!anyInput && !m_layers.empty() && m_layers[0]->context.source) {
        const auto span = m_layers[0]->context.source->channels();
        for (const LogChannelPtr& c : span->all)
            if (c) longest = std::max(longest, c->duration().count);
    }
    LogChannelInfoPtr definition = LogChannelInfo::cloneBare(*own);
    definition->name = vorn::String(kSyntheticTimeBaseName);
    definition->rate = SampleRate::fromNanoseconds(uint64_t(period));
    // Whole periods only: 10 s at 10000 ns gives 1000000 samples, and a remainder is dropped.
    // Every path above leaves period at 1 or more, so this does not divide by zero.
    definition->sampleCount = static_cast<uint64_t>(longest / period);
    definition->setFlag(0xc0022, false);
    m_syntheticTimeBase = LogChannelPtr(new NullChannel(definition));
    m_timeBase = addInput(m_syntheticTimeBase, 1);
}

vorn::String MathProgram::unitsOf(const LogChannelPtr& channel) const {
    if (!channel) return vorn::String();
    return channel->info()->effectiveUnits().toString();
}

// Runs the code on a stack of unit texts instead of values, so that each UnitsRequest sees the
// units of the value before it and becomes a conversion. An empty text means units are not known.
// Without a model, the conversions get a null operand and change nothing.
void MathProgram::unitsPass() {
    const vorn::units::UnitsModel* model = m_info ? m_info->units.get() : nullptr;
    // One units text per value, or one per layer and value in per-layer mode.
    const std::size_t width = m_perLayerMode && !m_layers.empty() ? m_layers.size() : 1;
    using Entry = std::vector<vorn::String>;
    std::vector<Entry> stack;
    auto pop = [&]() {
        Entry top = stack.empty() ? Entry(width) : stack.back();
        if (!stack.empty()) stack.pop_back();
        return top;
    };
    // Needs a model, so callers test for one first. The source units must be known and of the
    // target's quantity: a length cannot become a temperature.
    auto conversion = [&](const vorn::String& sourceText, const vorn::String& text,
                          const vorn::units::UnitID& target) -> MathConversion {
        vorn::units::UnitID from(sourceText);
        if (!model->resolveUnitId(from))
            throw MathVMException(
                fill("Cannot convert from [%0] to [%1].  Source unit scaling is not defined in this project.", sourceText,
                     text));
        vorn::LinearTransform t;
        if (from.quantity != target.quantity || !model->convert(from, target, t))
            throw MathVMException(fill("Cannot convert between quantities: [%0] and [%1]", sourceText, text));
        return MathConversion{t.factor, t.offset};
    };
    for (MathInstruction& in : m_code) {
        const int32_t op = in.opcode;
        if (op == DeferredError) {
            const std::size_t i = in.operand.index;
            throw MathVMException(i < m_deferred.size() ? m_deferred[i].message : vorn::String("Unhandled Instruction."));
        }
        if ((op >= 3 && op <= 5) || (op >= 34 && op <= 37) || (op >= 49 && op <= 53)) {
            // The layer number is consumed by the scope: without dropping it
            // here, the units of the values below would shift by one.
            if (op == Layer) pop();
            continue;
        }
        if ((op >= 6 && op <= 11) || (op >= 13 && op <= 16)) {
            const Entry right = pop(), left = pop();
            Entry result(width);
            // A blank side takes the other's units: m with blank gives m, m with m gives m, m with
            // km gives blank. The texts are compared, not the units behind them.
            for (std::size_t l = 0; l < width; ++l)
                result[l] = left[l].isEmpty() ? right[l]
                                              : (right[l].isEmpty() || right[l] == left[l] ? left[l] : vorn::String());
            stack.push_back(result);
        } else if (op == 12 || (op >= 17 && op <= 24) || (op >= 38 && op <= 48)) {
            pop();
            pop();
            stack.push_back(Entry(width));
        } else if ((op >= 25 && op <= 27) || op == 31 || op == 32) {
            stack.push_back(Entry(width));
        } else if (op == ChannelByName || op == BoundChannel) {
            Entry units(width);
            // Used for ChannelByName alone: a BoundChannel holds a pointer in its operand.
            const std::size_t slot = in.operand.index;
            for (std::size_t l = 0; l < width; ++l) {
                const MathChannelInput* input = op == BoundChannel && l == 0
                                                    ? static_cast<const MathChannelInput*>(in.operand.pointer)
                                                    : nullptr;
                if (!input && l < m_layers.size() && op == ChannelByName)
                    input = slot < m_layers[l]->cache.size() ? m_layers[l]->cache[slot] : nullptr;
                if (!input && width > 1 && l < m_layers.size() && op == ChannelByName) {
                    // The layer's own channel of that name, when it has one.
                    const int32_t saved = m_currentLayer;
                    try {
                        // channelForSlot works on the current layer, so that is switched for the
                        // call and put back whether or not the lookup throws. A layer without the
                        // channel keeps blank units instead of failing the link. An input added
                        // here comes too late to compete for the time base.
                        m_currentLayer = static_cast<int32_t>(l);
                        input = channelForSlot(static_cast<int32_t>(slot));
                    } catch (const MathVMException&) {
                        input = nullptr;
                    }
                    m_currentLayer = saved;
                }
                if (input) units[l] = unitsOf(input->channel);
            }
            stack.push_back(units);
        } else if (op == UnitsRequest) {
            const vorn::String& text = m_unitsTexts[in.operand.index];
            vorn::units::UnitID target(text);
            if (model && !model->resolveUnitId(target))
                throw MathVMException(fill("Invalid Unit Reference [%0]", text));
            const Entry source = pop();
            // The operand held the index of the text; null now means that the value is left as it
            // is.
            in.operand.pointer = nullptr;
            in.opcode = UnitConversion;
            if (model && width > 1) {
                std::vector<MathConversion> perLayer(width);
                bool any = false;
                for (std::size_t l = 0; l < width; ++l) {
                    if (source[l].isEmpty()) continue;  // factor 1, offset 0
                    perLayer[l] = conversion(source[l], text, target);
                    any = true;
                }
                if (any) {
                    // The instruction points at the stored element, so this container, like
                    // m_conversions, must keep its elements in place while it grows.
                    m_layerConversions.push_back(std::move(perLayer));
                    in.opcode = LayerUnitConversion;
                    in.operand.pointer = &m_layerConversions.back();
                }
            } else if (model && !source[0].isEmpty()) {
                m_conversions.push_back(conversion(source[0], text, target));
                in.operand.pointer = &m_conversions.back();
            }
            // Later operations see the target units, even when the value's own were blank and no
            // factor was applied.
            stack.push_back(Entry(width, target.toString()));
        } else if (op == FunctionCall) {
            for (int32_t a = 0; a < in.count; ++a) pop();
            stack.push_back(Entry(width));
        } else {
            throw MathVMException("Unhandled Instruction.");
        }
    }
}

void MathProgram::foldConstants() {
    MathOptimiser optimiser;
    // The optimiser shortens the code in place; resize cuts off the tail behind the count it
    // returns.
    m_code.resize(static_cast<std::size_t>(optimiser.optimise(m_code.data(), static_cast<int32_t>(m_code.size()))));
}

// Makes a copy that keeps the link. Channels are shared, but each input gets its own reader, so
// the two programs do not move each other's read position. Pointers into the original are
// translated through moved, which must hold the conversions and inputs before layers and code are
// rewritten. Call states are not carried over.
std::unique_ptr<MathProgram> MathProgram::clone() const {
    auto copy = std::make_unique<MathProgram>(m_info);
    copy->m_source = m_source;
    copy->m_code = m_code;
    copy->m_compiled = m_compiled;
    copy->m_linked = m_linked;
    copy->m_unitsTexts = m_unitsTexts;
    copy->m_variableNames = m_variableNames;
    copy->m_inputTexts = m_inputTexts;
    copy->m_inputSlots = m_inputSlots;
    copy->m_channelNames = m_channelNames;
    copy->m_deferred = m_deferred;
    copy->m_outputPeriod = m_outputPeriod;
    copy->m_usesLaps = m_usesLaps;
    copy->m_usesDistance = m_usesDistance;
    copy->m_usesLayers = m_usesLayers;
    copy->m_needsFixedRate = m_needsFixedRate;
    copy->m_ordered = m_ordered;
    copy->m_perLayerMode = m_perLayerMode;
    copy->m_distanceAligned = m_distanceAligned;
    copy->m_linkedChannel = m_linkedChannel;
    copy->m_referencedChannels = m_referencedChannels;
    copy->m_calledFunctions = m_calledFunctions;
    std::map<const void*, const void*> moved;
    copy->m_functions = m_functions;  // shared records: calls keep pointing at them
    for (const MathConversion& c : m_conversions) {
        copy->m_conversions.push_back(c);
        moved[&c] = &copy->m_conversions.back();
    }
    for (const std::vector<MathConversion>& c : m_layerConversions) {
        copy->m_layerConversions.push_back(c);
        moved[&c] = &copy->m_layerConversions.back();
    }
    // The one channel that is not shared: the copy gets a new NullChannel over the same info.
    if (m_syntheticTimeBase) copy->m_syntheticTimeBase = LogChannelPtr(new NullChannel(m_syntheticTimeBase->info()));
    for (const MathChannelInput& input : m_inputs) {
        const bool synthetic = m_syntheticTimeBase && input.channel.get() == m_syntheticTimeBase.get();
        MathChannelInput* mine = copy->addInput(synthetic ? copy->m_syntheticTimeBase : input.channel, input.blockSize);
        mine->isDistance = input.isDistance;
        mine->isTimeBase = input.isTimeBase;
        mine->readByIndex = input.readByIndex;
        moved[&input] = mine;
    }
    for (const auto& layer : m_layers) {
        auto state = std::make_unique<MathLayerState>();
        state->context = layer->context;
        state->cache.assign(layer->cache.size(), nullptr);
        for (std::size_t i = 0; i < layer->cache.size(); ++i)
            if (layer->cache[i]) state->cache[i] = static_cast<MathChannelInput*>(const_cast<void*>(moved[layer->cache[i]]));
        state->distance.setChannel(layer->distance.channel());
        state->hasLapTable = layer->hasLapTable;
        state->laps = layer->laps;
        state->lapStartDistances = layer->lapStartDistances;
        state->lapEndDistances = layer->lapEndDistances;
        state->startDistance = layer->startDistance;
        state->startTime = layer->startTime;
        copy->m_layers.push_back(std::move(state));
    }
    if (m_timeBase) copy->m_timeBase = static_cast<MathChannelInput*>(const_cast<void*>(moved[m_timeBase]));
    if (m_distance) copy->m_distance = static_cast<MathChannelInput*>(const_cast<void*>(moved[m_distance]));
    for (MathInstruction& in : copy->m_code) {
        if (in.opcode == BoundChannel || in.opcode == UnitConversion || in.opcode == LayerUnitConversion ||
            in.opcode == FunctionCall) {
            // Calls keep their pointer, since both programs hold the same function records. A null
            // operand below stays null, as it marks a conversion that does nothing.
            if (in.opcode == FunctionCall) continue;
            if (in.operand.pointer) in.operand.pointer = moved[in.operand.pointer];
        }
    }
    // The copy starts at its first layer, whichever one the original had selected.
    if (!copy->m_layers.empty()) copy->selectLayer(0);
    copy->computeArgumentRanges();
    return copy;
}

}  // namespace yev
