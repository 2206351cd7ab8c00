/*
 * Computes a log channel from a maths expression: the script is compiled into a program, linked to
 * its layers and handed to an engine that answers the reads. Changes to the inputs raise a
 * generation number under the channel lock, and a compile result is adopted only if its generation
 * is still current. Definitions are changed by publishing a modified copy. Change notifications
 * are sent after the method's own Hold has ended. A second channel class has no program and
 * forwards its reads to the channel of the same id in its data source.
 */
#include "logdata/maths/MathChannel.h"

#include "framework/core/Exception.h"
#include "framework/core/StaticRegistration.h"
#include "logdata/files/SampleRate.h"
#include "logdata/maths/MathMessages.h"

#include <sstream>
#include <utility>

namespace yev {

namespace {

vorn::String decimalText(int64_t value) { return mathtext::decimal(value); }

// As a wide stream writes a double by default: at most 6 significant digits.
vorn::String doubleText(double value) {
    // So 1234.5678 becomes 1234.57 and 1000000 becomes 1e+06; cut-off frequencies enter the
    // generated script with this rounding.
    std::ostringstream out;
    out << value;
    return vorn::String::FromUTF8(out.str());
}

// Sources, channels and distance are compared by pointer, so an equal but separate object counts
// as a change and leads to a new compile. The order of layers and channels matters too.
bool sameContexts(const std::vector<MathLayerContext>& a, const std::vector<MathLayerContext>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const MathLayerContext& x = a[i];
        const MathLayerContext& y = b[i];
        if (x.source.get() != y.source.get() || x.channels.size() != y.channels.size()) return false;
        for (std::size_t k = 0; k < x.channels.size(); ++k)
            if (x.channels[k].get() != y.channels[k].get()) return false;
        // Offsets and spans move the samples a layer expression reads.
        if (x.timeOffset != y.timeOffset || x.distanceOffset != y.distanceOffset || x.distance.get() != y.distance.get() ||
            x.startTime != y.startTime || x.hasLaps != y.hasLaps || !(x.laps == y.laps))
            return false;
    }
    return true;
}

// Lets compileMaths() tell a repeated failure from a new one, so that the same error is not
// announced again.
bool sameResult(const MathCompileResult& a, const MathCompileResult& b) {
    return a.ok == b.ok && a.errorOffset == b.errorOffset && a.errorLength == b.errorLength && a.message == b.message;
}

CompileStatus statusOf(const MathCompileResult& r) {
    CompileStatus s;
    s.ok = r.ok ? 1 : 0;
    s.first = r.errorOffset;
    s.second = r.errorLength;
    s.message = r.message;
    return s;
}

}  // namespace

// ---- definitions ----

void prepareForMaths(LogChannelInfo& definition) {
    definition.setFlag(LogChannelInfo::OwnData, true);
    definition.setFlag(LogChannelInfo::Raw, false);
    definition.setFlag(LogChannelInfo::FieldDecode, false);
    definition.layout.setRawType(0x48);
    definition.size = 8;
    // The rate is unknown until a compile succeeds; adoptCompileResult() then takes it from the
    // program's time base.
    definition.rate = SampleRate(SampleRate::Undefined);
}

void prepareForMaths(LogChannelInfo& definition, const vorn::String& name) {
    prepareForMaths(definition);
    definition.name = name;
}

void prepareForAdjustment(LogChannelInfo& definition, const vorn::String& name) {
    prepareForMaths(definition, name);
    // buildAdjustmentExpression() does nothing without this flag, so a definition lacking it keeps
    // the script it has.
    definition.setFlag(LogChannelInfo::IsAdjustment, true);
}

// Builds the script from the inside out: base plus offset, then declick, then filter, so the
// filter sees declicked values. With base Speed, an offset printing as 2, a threshold printing as
// 5, a width of 3 and an average filter of 8 taps, the script is filter_avg(declick('Speed' +
// 2,5,3),8).
void buildAdjustmentExpression(LogChannelInfo& d) {
    if (!d.flag(LogChannelInfo::IsAdjustment)) return;
    // Without a base channel there is nothing to adjust, and clearing the script keeps an earlier
    // expression from living on.
    if (d.adjustmentBase.empty()) {
        d.script.clear();
        return;
    }
    vorn::String e = vorn::String("'") + d.adjustmentBase + vorn::String("'");
    if (d.adjustmentOffset.type() != 0) e += vorn::String(" + ") + d.adjustmentOffset.toString();
    if (d.declick == DeclickKind::Declick)
        e = vorn::String("declick(") + e + vorn::String(",") + d.declickThreshold.toString() + vorn::String(",") +
            decimalText(d.declickMaxWidth) + vorn::String(")");
    if (d.filter != FilterKind::None) {
        // Zero taps leaves the argument out altogether. Functions are looked up by argument count,
        // so this selects a different form of the filter from one called with an explicit 0.
        const vorn::String t = d.filterTaps != 0 ? vorn::String(",") + decimalText(d.filterTaps) : vorn::String();
        const vorn::String comma(",");
        const vorn::String close(")");
        switch (d.filter) {
        case FilterKind::Average: e = vorn::String("filter_avg(") + e + t + close; break;
        case FilterKind::Lowpass: e = vorn::String("filter_lp(") + e + comma + doubleText(d.filterHz1) + t + close; break;
        case FilterKind::Highpass: e = vorn::String("filter_hp(") + e + comma + doubleText(d.filterHz1) + t + close; break;
        case FilterKind::Bandpass:
            e = vorn::String("filter_bp(") + e + comma + doubleText(d.filterHz1) + comma + doubleText(d.filterHz2) + t +
                close;
            break;
        case FilterKind::Bandstop:
            e = vorn::String("filter_bs(") + e + comma + doubleText(d.filterHz1) + comma + doubleText(d.filterHz2) + t +
                close;
            break;
        case FilterKind::Guassian: e = vorn::String("filter_gaussian(") + e + t + close; break;
        default: break;
        }
    }
    d.script = e;
}

// ---- the channel lock ----

MathChannel::Hold::Hold(MathChannel& channel) : m_channel(channel), m_lock(channel.lockChannel()) {
    // The body runs with the lock already taken, so the depth needs no protection of its own.
    // Holds may nest on one thread: the outermost one, going from 0 to 1, records the thread, and
    // inner ones just count.
    if (m_channel.m_holdDepth++ == 0) m_channel.m_holder.store(std::this_thread::get_id());
}

MathChannel::Hold::~Hold() {
    // The body runs before m_lock is destroyed, so the holder is cleared while the lock is still
    // held and cannot wipe out the id of the next thread to get it.
    if (--m_channel.m_holdDepth == 0) m_channel.m_holder.store(std::thread::id());
}

// ---- construction ----

namespace {

// Works on a copy, leaving the caller's definition as it was, and has the adjustment script ready
// before the base class receives the definition.
LogChannelInfoPtr preparedCopy(const LogChannelInfoPtr& definition) {
    LogChannelInfoPtr copy(new LogChannelInfo(*definition));
    prepareForMaths(*copy);
    buildAdjustmentExpression(*copy);
    return copy;
}

}  // namespace

MathChannel::MathChannel(const LogChannelInfoPtr& definition, LogDataSource* source)
    : LogChannel(preparedCopy(definition), source), m_dataSource(source) {
    createBuiltinFunctionModel();
    m_engine = std::make_unique<MathChannelEngine>(static_cast<MathEngineOwner&>(*this));
}

// The engine refers to this channel as its owner, so it must go while the channel's members and
// base class still exist.
MathChannel::~MathChannel() { m_engine.reset(); }

// ---- reads ----

uint32_t MathChannel::readSamples(SampleBlock& block, uint64_t& nextIndex) {
    // The guard goes along to the engine, so the block is read under the same acquisition of the
    // lock.
    UpgradeableReadGuard guard(m_engine->lock());
    return m_engine->readBlock(block, nextIndex, guard);
}

bool MathChannel::indexAtTime(TimeValue time, uint64_t& index) {
    const LogChannelInfoPtr d = info();
    // With a fixed rate the index is the time divided by the period, rounded down: time 25 with
    // period 10 gives index 2. A time or period of zero or less gives index 0. The index is
    // written even when it lies past the end and the result is false.
    if (d->sampleRate().kind() == SampleRate::Fixed) {
        const int64_t period = d->sampleRate().period().count;
        index = period > 0 && time.count > 0 ? uint64_t(time.count / period) : 0;
        return index < d->sampleCount;
    }
    return m_engine->indexAtTime(time, index);
}

TimeValue MathChannel::timeAtIndex(uint64_t index) {
    const LogChannelInfoPtr d = info();
    if (d->sampleRate().kind() == SampleRate::Fixed) return TimeValue(d->sampleRate().period().count * int64_t(index));
    return m_engine->timeAtIndex(index);
}

TimeValue MathChannel::duration() {
    const LogChannelInfoPtr d = info();
    // Counts a full period for the last sample too: 5 samples with period 10 last 50, although the
    // last one starts at 40.
    if (d->sampleRate().kind() == SampleRate::Fixed)
        return TimeValue(d->sampleRate().period().count * int64_t(d->sampleCount));
    return m_engine->duration();
}

bool MathChannel::hasSamples() {
    {
        Hold hold(*this);
        // The sample count may still belong to the previous program until the next compile, so a
        // pending channel reports no samples. Asking does not start a compile.
        if (pending()) return false;
    }
    return info()->sampleCount != 0;
}

bool MathChannel::needsCompile() {
    Hold hold(*this);
    return pending();
}

uint32_t MathChannel::dataVersion() {
    Hold hold(*this);
    // This moves when a compile finishes, not when the channel is invalidated, so it describes the
    // data now being served.
    return m_compiledGeneration;
}

// ---- compiling ----

vorn::String MathChannel::inputFailure(const MathProgram& program) {
    // Called after linking failed. It compiles the computed inputs in turn and passes on the
    // message of the first that fails, so the user sees the cause rather than the general text,
    // which remains for when no input reports an error.
    for (const MathChannelInput& input : program.channelInputs()) {
        if (!input.channel || !input.channel->isComputed()) continue;
        const CompileStatus status = input.channel->compile();
        if (!status.ok) return status.message;
    }
    return vorn::String("Failed to link maths");
}

CompileStatus MathChannel::compile() { return statusOf(compileMaths()); }

// Takes a snapshot of the layers under the lock, compiles and links without it, then offers the
// program to the engine. If the channel was invalidated meanwhile, the result is refused and the
// loop starts again from the new state. Failures are stored as results too, so calling again
// without a change returns the stored one.
MathCompileResult MathChannel::compileMaths() {
    for (;;) {
        uint32_t g = 0;
        std::unique_ptr<MathProgram> program;
        MathProgram* built = nullptr;
        try {
            std::vector<MathLayerContext> layers;
            int32_t mode = 0;
            {
                Hold hold(*this);
                if (!pending()) return m_result;
                // An entry for this thread at the current generation means that compiling an input
                // has led back here, as when A reads B and B reads A. Throwing ends the recursion.
                // Since g is still 0, the handler does not mark the generation as compiled, and
                // that is left to the outer call.
                const auto it = m_compiling.find(std::this_thread::get_id());
                if (it != m_compiling.end() && it->second == m_generation)
                    throw MathVMException(mathtext::fill("Recursive channel reference [%0]", name()));
                m_compiling[std::this_thread::get_id()] = m_generation;
                g = m_generation;
                layers = m_layers;
                mode = m_layerMode;
            }
            cancelLimits();
            const LogChannelInfoPtr definition = info();
            if (definition->flag(LogChannelInfo::MathsRefused))
                throw MathVMException("Maths is not allowed on this file");
            MathInfoPtr catalogue = mathInfo();
            if (!catalogue && m_dataSource) {
                // Fetching the first catalogue invalidates the channel and raises the generation.
                // The result of this pass is then out of date, adoptCompileResult() refuses it,
                // and the next pass compiles with the catalogue in place.
                refreshMathInfo();
                catalogue = mathInfo();
            }
            if (!catalogue) throw MathVMWaitingForContextException();

            program = std::make_unique<MathProgram>(catalogue);
            // Lets the handler read names from a partly built program. The owning pointer is
            // declared outside the try block, so the program outlives a throw during compiling or
            // linking.
            built = program.get();
            MathCompileResult result = yev::compileMaths(definition->script, *program, nullptr, catalogue);
            if (result.ok) {
                // A script that uses no layers is linked to one layer made of the channel's own
                // data source, replacing the layers from the snapshot.
                if (!program->usesLayers() && m_dataSource) {
                    MathLayerContext own;
                    own.source = LogDataSourcePtr(m_dataSource);
                    layers.assign(1, own);
                }
                if (!program->link(layers, this, mode)) {
                    result.ok = false;
                    result.errorOffset = 0;
                    result.errorLength = 0;
                    result.message = inputFailure(*program);
                }
            }
            // Must be read now, because install() takes the program away.
            const bool inputsDone = program->inputsCompiled();
            MathCompileResult previous;
            {
                Hold hold(*this);
                // The old result is saved before install(), since adoptCompileResult() overwrites
                // it and the comparison below needs both.
                previous = m_result;
            }
            const bool installed = m_engine->install(std::move(program), g, result);
            built = nullptr;
            if (!inputsDone) LogChannel::notifyDataChanged();
            if (!installed) continue;
            if (result.ok) {
                requestLimits();
                LogChannel::notifyDataChanged();
            } else if (!sameResult(result, previous)) {
                LogChannel::notifyDataChanged();
            }
            return result;
        } catch (const vorn::Exception& e) {
            // Names are recorded before the program is dropped, because onChannelChanged() asks
            // the engine about them, and a channel whose input was missing has to react when a
            // channel of that name turns up.
            m_engine->recordReferencedNames(built);
            m_engine->resetProgram();
            MathCompileResult failed;
            failed.ok = false;
            failed.errorOffset = -1;
            failed.message = e.message();
            Hold hold(*this);
            // Marks this generation as tried, so the next call returns the stored failure instead
            // of compiling again. If the channel changed meanwhile, the generation stays pending.
            if (g != 0 && g == m_generation) m_compiledGeneration = g;
            m_result = failed;
            return failed;
        }
    }
}

// Accepts a result once per generation. Of two threads that compiled the same generation the first
// wins and the second is refused, as is a result for a generation that has since been replaced.
bool MathChannel::adoptCompileResult(MathProgram* program, uint32_t g, const MathCompileResult& result) {
    Hold hold(*this);
    if (g != m_generation || g == m_compiledGeneration) return false;
    m_compiledGeneration = g;
    m_errorMessage.clear();
    m_errorDetail.clear();
    const LogChannelInfoPtr current = info();
    if (result.ok && program) {
        LogChannelInfoPtr copy(new LogChannelInfo(*current));
        // The channel is sampled like its time base: a base of 500 samples gives 500 results at
        // the same rate. An expression without a time base, such as a plain number, becomes a
        // constant with one sample.
        if (MathChannelInput* base = program->timeBase(); base && base->channel) {
            copy->rate = base->channel->sampleRate();
            copy->setSampleCount(base->channel->sampleCount());
        } else {
            copy->rate = SampleRate(SampleRate::Constant);
            copy->setSampleCount(1);
        }
        copy->setFlag(LogChannelInfo::UsesLayers, program->usesLayers());
        publishInfo(copy);
        m_dependencies.clear();
        program->collectChannels(m_dependencies);
    } else if (current->sampleCount != 0) {
        LogChannelInfoPtr copy(new LogChannelInfo(*current));
        copy->setSampleCount(0);
        publishInfo(copy);
    }
    m_result = result;
    return true;
}

// Stores a failure met while evaluating, after the compile succeeded. The generation is left
// alone, so compileMaths() keeps returning this failed result until something invalidates the
// channel. The texts are kept apart from the result, whose own message stays empty.
void MathChannel::recordEvaluationFailure(const vorn::String& message, const vorn::String& detail) {
    Hold hold(*this);
    m_errorMessage = message;
    m_errorDetail = detail;
    MathCompileResult failed;
    failed.ok = false;
    failed.errorOffset = 0;
    failed.errorLength = 0;
    m_result = failed;
}

void MathChannel::mathStatus(vorn::String& message, vorn::String& detail, MathCompileResult& result) {
    Hold hold(*this);
    message = m_errorMessage;
    detail = m_errorDetail;
    result = m_result;
}

void MathChannel::errorState(vorn::String& text, vorn::String& second, CompileStatus& status) {
    MathCompileResult result;
    mathStatus(text, second, result);
    status = statusOf(result);
    // An evaluation error takes precedence; the compiler's message is used when there is none and
    // the result is a failure.
    if (text.empty() && !result.ok) text = result.message;
}

// ---- invalidation ----

void MathChannel::invalidate() {
    // Takes no lock itself: callers hold the channel lock, which guards the generation. Raising
    // the generation also makes a compile that is already running on another thread come out as
    // outdated.
    cancelLimits();
    m_engine->markDirty();
    ++m_generation;
}

void MathChannel::invalidateAndNotify() {
    {
        Hold hold(*this);
        invalidate();
    }
    // Sent after the Hold has ended, so listeners are not called with the channel locked by this
    // method.
    LogChannel::notifyDataChanged();
}

bool MathChannel::onChannelChanged(LogChannel& c) {
    if (&c == this) return false;
    bool wasPending;
    {
        Hold hold(*this);
        wasPending = pending();
        // Even a waiting channel is invalidated again, because a compile in progress may already
        // have read the input in its old state.
        if (wasPending) invalidate();
    }
    // A channel that already waited for its compile has been announced: a
    // second announcement would only echo between channels that read each
    // other.
    if (wasPending) return true;
    // The name is checked as well as the linked channels, since a new or renamed channel may now
    // answer to a name in the script.
    if (m_engine->referencesName(c.name()) || m_engine->dependsOnChannel(c)) {
        invalidateAndNotify();
        return true;
    }
    return false;
}

bool MathChannel::onFunctionChanged(const vorn::String& functionName) {
    {
        Hold hold(*this);
        // A pending or failed channel cannot rule out that it needs the function, perhaps the very
        // one it was missing, so it is invalidated without asking which functions it calls.
        if (pending() || !m_result.ok) {
            m_catalogueStale = true;
            // Read before invalidate(), after which the channel would count as pending in any
            // case. A channel that was already waiting is not announced again.
            const bool announce = !pending();
            invalidate();
            if (!announce) return true;
        } else if (!m_engine->callsFunction(functionName)) {
            return false;
        } else {
            m_catalogueStale = true;
            invalidate();
        }
    }
    LogChannel::notifyDataChanged();
    return true;
}

bool MathChannel::onLapsChanged() {
    if (m_engine->usesLapFunctions()) {
        invalidateAndNotify();
        return true;
    }
    Hold hold(*this);
    return pending();
}

void MathChannel::setLayers(const std::vector<MathLayerContext>& contexts, int32_t mode) {
    Hold hold(*this);
    // Setting the same layers again costs no compile. A real change invalidates the channel but
    // sends no notification from here.
    if (mode == m_layerMode && sameContexts(contexts, m_layers)) return;
    m_layers = contexts;
    m_layerMode = mode;
    invalidate();
}

void MathChannel::setDependencies(const std::vector<LogLayerSource>& sources, int32_t mode) {
    std::vector<MathLayerContext> contexts;
    contexts.reserve(sources.size());
    for (const LogLayerSource& s : sources) {
        // Channels, distance and laps keep their defaults, as the layer source supplies just the
        // source, offsets and start time.
        MathLayerContext layer;
        layer.source = s.source;
        layer.timeOffset = s.timeOffset;
        layer.distanceOffset = s.distanceOffset;
        layer.startTime = s.start;
        contexts.push_back(std::move(layer));
    }
    setLayers(contexts, mode);
}

void MathChannel::detach() {
    m_engine->resetProgram();
    Hold hold(*this);
    m_layers.clear();
}

void MathChannel::collectDependencies(std::vector<LogChannelPtr>& out) {
    std::vector<LogChannelPtr> mine;
    {
        Hold hold(*this);
        // The list is copied so that the walk below runs without this method holding the lock
        // while other channels take theirs.
        mine = m_dependencies;
    }
    for (const LogChannelPtr& c : mine) {
        bool seen = false;
        for (const LogChannelPtr& o : out) seen = seen || o.get() == c.get();
        if (seen) continue;  // shared inputs are listed (and walked) once
        // Added before its own inputs are walked, so the output list also marks visited channels
        // and a circular reference ends. If A reads B and C, and both read D, the result is B, D,
        // C.
        out.push_back(c);
        c->collectDependencies(out);
    }
}

// ---- the catalogue ----

MathInfoPtr MathChannel::mathInfo() {
    Hold hold(*this);
    return m_catalogue;
}

void MathChannel::refreshMathInfo() {
    if (!m_dataSource) return;
    // The host is asked before the lock is taken, and a host without a catalogue leaves the
    // present one in place.
    const MathInfoPtr fresh = m_dataSource->hostMathInfo();
    if (!fresh) return;
    bool announce = false;
    {
        Hold hold(*this);
        const bool first = !m_catalogue;
        m_catalogue = fresh;
        // A newer catalogue alone does not force a compile. That takes a first catalogue, or a
        // function change noted earlier by onFunctionChanged().
        if (m_catalogueStale || first) {
            m_catalogueStale = false;
            announce = !pending();
            invalidate();
        }
    }
    if (announce) LogChannel::notifyDataChanged();
}

void MathChannel::setMathInfo(const MathInfoPtr& catalogue) {
    bool announce = false;
    {
        Hold hold(*this);
        m_catalogue = catalogue;
        // Unlike refreshMathInfo(), a first catalogue does not invalidate by itself here; the
        // stale mark is what counts.
        if (m_catalogueStale) {
            m_catalogueStale = false;
            announce = !pending();
            invalidate();
        }
    }
    if (announce) LogChannel::notifyDataChanged();
}

// ---- the definition ----

void MathChannel::setExpression(const vorn::String& text) {
    {
        Hold hold(*this);
        const LogChannelInfoPtr current = info();
        if (current->script == text) return;
        // The published definition may be in use by readers, so the change goes into a copy that
        // replaces it.
        LogChannelInfoPtr copy(new LogChannelInfo(*current));
        copy->script = text;
        publishInfo(copy);
        invalidate();
    }
    LogChannel::notifyDataChanged();
}

vorn::String MathChannel::expression() {
    Hold hold(*this);
    return info()->script;
}

// Merges the differing fields into a copy of the current definition, so the rate found by the last
// compile survives. Changes that affect the computed samples or the name invalidate the channel;
// units, range and similar settings are published without a new compile.
bool MathChannel::updateDefinition(const LogChannelInfoPtr& d) {
    bool changed = false;
    bool limits = false;
    {
        Hold hold(*this);
        const LogChannelInfoPtr current = info();
        LogChannelInfoPtr copy(new LogChannelInfo(*current));
        if (d->script != current->script) {
            copy->script = d->script;
            invalidate();
            changed = true;
        } else if (d->flag(LogChannelInfo::Enabled) != current->flag(LogChannelInfo::Enabled)) {
            copy->setFlag(LogChannelInfo::Enabled, d->flag(LogChannelInfo::Enabled));
            changed = true;
        }
        if (d->name != current->name) {
            copy->name = d->name;
            invalidate();
            changed = true;
        }
        // The conversion changes how values are shown and therefore the limits, but not the
        // program.
        if (!(d->userUnits == current->userUnits) || !(d->fileUnits == current->fileUnits) ||
            !(d->conversionUnits == current->conversionUnits) || d->conversionGain != current->conversionGain ||
            d->conversionOffset != current->conversionOffset) {
            copy->userUnits = d->userUnits;
            copy->fileUnits = d->fileUnits;
            copy->conversionUnits = d->conversionUnits;
            copy->conversionGain = d->conversionGain;
            copy->conversionOffset = d->conversionOffset;
            changed = limits = true;
        }
        if (d->flag(LogChannelInfo::AutoRange) != current->flag(LogChannelInfo::AutoRange)) {
            copy->setFlag(LogChannelInfo::AutoRange, d->flag(LogChannelInfo::AutoRange));
            changed = true;
            limits = limits || d->flag(LogChannelInfo::AutoRange);
        }
        if (d->range.low != current->range.low || d->range.high != current->range.high) {
            copy->range = d->range;
            changed = true;
            limits = limits || !d->flag(LogChannelInfo::AutoRange);
        }
        if (d->canspec != current->canspec) {
            copy->canspec = d->canspec;
            changed = true;
        }
        if (d->flag(LogChannelInfo::Resample) != current->flag(LogChannelInfo::Resample) ||
            d->resampleMs != current->resampleMs) {
            copy->setFlag(LogChannelInfo::Resample, d->flag(LogChannelInfo::Resample));
            copy->resampleMs = d->resampleMs;
            // The count comes from the new definition for the time being; the next successful
            // compile sets it again.
            copy->setSampleCount(d->sampleCount);
            invalidate();
            changed = true;
        }
        if (d->cacheTime != current->cacheTime) {
            copy->cacheTime = d->cacheTime;
            invalidate();
            changed = true;
        }
        if (d->flag(LogChannelInfo::IsAdjustment)) {
            const bool adjusted = d->adjustmentBase != current->adjustmentBase || d->filter != current->filter ||
                                  d->declick != current->declick || !(d->adjustmentOffset == current->adjustmentOffset) ||
                                  d->filterHz1 != current->filterHz1 || d->filterHz2 != current->filterHz2 ||
                                  d->filterTaps != current->filterTaps ||
                                  !(d->declickThreshold == current->declickThreshold) ||
                                  d->declickMaxWidth != current->declickMaxWidth;
            if (adjusted) {
                copy->adjustmentBase = d->adjustmentBase;
                copy->filter = d->filter;
                copy->declick = d->declick;
                copy->adjustmentOffset = d->adjustmentOffset;
                copy->filterHz1 = d->filterHz1;
                copy->filterHz2 = d->filterHz2;
                copy->filterTaps = d->filterTaps;
                copy->declickThreshold = d->declickThreshold;
                copy->declickMaxWidth = d->declickMaxWidth;
                // Compiling again is needed only if the generated text differs. Changing the
                // second cut-off of a low-pass filter, for example, publishes the new value but
                // leaves the script as it was.
                const vorn::String before = copy->script;
                buildAdjustmentExpression(*copy);
                if (copy->script != before) invalidate();
                changed = true;
            }
        }
        if (changed) publishInfo(copy);
    }
    if (changed) {
        LogChannel::notifyDataChanged();
        requestLimits();
    }
    // Reads the definition again, as it has just been replaced. A fixed range is known at this
    // point and can be announced at once; with automatic range, requestLimits() above is the step
    // taken.
    if (limits && !info()->flag(LogChannelInfo::AutoRange)) notifyLimitsChanged();
    return changed;
}

// ---- the kind the data sources make ----

namespace {

// Lets the data sources create and redefine maths channels through an interface, without knowing
// the channel class.
class Kinds final : public MathChannelKinds {
public:
    LogChannelPtr makeMathChannel(LogDataSource& source, const LogChannelInfoPtr& definition) override {
        return LogChannelPtr(new MathChannel(definition, &source));
    }
    bool redefine(LogChannel& channel, const LogChannelInfoPtr& definition) override {
        // The result is false both for a channel of another class and for a definition that
        // changes nothing.
        auto* maths = dynamic_cast<MathChannel*>(&channel);
        return maths && maths->updateDefinition(definition);
    }
};

Kinds& kinds() {
    static Kinds instance;
    return instance;
}

CALVIX_REGISTER(setMathChannelKinds(&kinds()));

}  // namespace

// ---- the global layer's stand-in ----

DerivedMathChannel::DerivedMathChannel(LogDataSource* source, const LogChannelInfoPtr& definition)
    : LogChannel(LogChannelInfoPtr(new LogChannelInfo(*definition)), source),
      m_dataSource(source),
      m_key(definition->channelId) {}

// Looks the channel up by id on each call instead of keeping it, so a replaced channel is picked
// up. If the id leads back to this object the result is null, otherwise the forwarding calls would
// recurse without end.
LogChannelPtr DerivedMathChannel::target() const {
    if (!m_dataSource) return LogChannelPtr();
    LogChannelPtr c = m_dataSource->channelById(m_key);
    return c.get() == this ? LogChannelPtr() : c;
}

uint32_t DerivedMathChannel::readSamples(SampleBlock& block, uint64_t& nextIndex) {
    // Set first, so that without a target the caller gets zero samples and a defined position.
    nextIndex = block.start;
    const LogChannelPtr t = target();
    return t ? t->readSamples(block, nextIndex) : 0;
}

bool DerivedMathChannel::indexAtTime(TimeValue time, uint64_t& index) {
    const LogChannelPtr t = target();
    return t && t->indexAtTime(time, index);
}

TimeValue DerivedMathChannel::timeAtIndex(uint64_t index) {
    const LogChannelPtr t = target();
    return t ? t->timeAtIndex(index) : TimeValue(0);
}

bool DerivedMathChannel::hasSamples() {
    const LogChannelPtr t = target();
    return t && t->hasSamples();
}

TimeValue DerivedMathChannel::duration() {
    const LogChannelPtr t = target();
    return t ? t->duration() : TimeValue(0);
}

bool DerivedMathChannel::valueRange(double& minimum, double& maximum) {
    const LogChannelPtr t = target();
    // Without a target the result is false and both bounds stay as the caller left them.
    return t && t->valueRange(minimum, maximum);
}

bool DerivedMathChannel::onChannelChanged(LogChannel& c) {
    // Reacts only to the channel it stands for, matched by id, and ignores its own changes.
    if (&c == this || c.info()->channelId != m_key) return false;
    {
        auto hold = lockChannel();
        // Fetched once, so the fields copied below come from one and the same definition even if
        // the channel publishes another meanwhile.
        const LogChannelInfoPtr from = c.info();
        LogChannelInfoPtr copy(new LogChannelInfo(*info()));
        copy->rate = from->sampleRate();
        copy->setSampleCount(from->sampleCount);
        copy->range = from->range;
        copy->setFlag(LogChannelInfo::AutoRange, from->flag(LogChannelInfo::AutoRange));
        publishInfo(copy);
    }
    // Comes after the lock is released and the copy published, so listeners find the new rate,
    // count and range.
    if (LogChannelSourceHooks* source = dataSource()) source->notifyPropertiesChanged(*this);
    return true;
}

}  // namespace yev
