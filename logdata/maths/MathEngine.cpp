/*
 * Answers block reads of a math channel by running its program over the samples of a time base
 * channel. A read enters at readBlock, which turns exceptions into a recorded failure, and goes on
 * to readLocked, which picks the constant, the ordered or the direct path. install and
 * resetProgram swap the program under the write lock and raise the generation; a read compares
 * generations after an upgrade, and a thread's copy is tagged with the one it was cloned at, so a
 * replaced program does not go on answering. The thread copies sit in one process-wide registry
 * under a mutex of its own, apart from the engine's lock.
 */
#include "logdata/maths/MathEngine.h"

#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/SampleRate.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace yev {

// Reference counted because a direct read holds a pointer of its own while it runs: forgetThreads
// may drop the registry's entry meanwhile, and the data then lives until that read returns.
struct alignas(64) MathChannelEngine::ThreadData : vorn::RCObject {
    std::unique_ptr<MathProgram> copy;
    std::unique_ptr<MathVM> machine = std::make_unique<MathVM>();
    // The engine generation that copy was cloned at; readDirect replaces the copy once the two
    // differ.
    uint32_t generation = 0;
    std::vector<PackedSample> scratch;
    // Runs of this thread's copy: counted here, not in the engine, so that
    // threads reading side by side do not share one counter's cache line.
    alignas(64) std::atomic<uint64_t> runs{0};
};

namespace {

using ThreadDataPtr = vorn::RCPtr<MathChannelEngine::ThreadData>;

// The per-thread copies of every engine. Left alive at exit: threads that
// end after the statics are destroyed still erase their entries here.
struct Registry {
    // Guards the maps, not what the entries point to. That belongs to the reading thread, except
    // for runs, which runCount reads from other threads and which is atomic for that reason.
    std::mutex lock;
    std::map<std::thread::id, std::map<const MathChannelEngine*, ThreadDataPtr>> threads;
};

Registry& registry() {
    static Registry* instance = new Registry();
    return *instance;
}

// Erases the thread's entries when the thread ends, so that a pool of
// short-lived readers does not leave copies of programs behind.
struct ThreadExit {
    bool armed = false;
    ~ThreadExit() {
        if (!armed) return;
        // Declared outside the locked block so that the copies die after the mutex is released.
        // Destroying one may destroy another engine, whose forgetThreads locks the same mutex, and
        // a thread must not lock a std::mutex twice.
        std::map<const MathChannelEngine*, ThreadDataPtr> gone;
        {
            Registry& r = registry();
            std::lock_guard<std::mutex> hold(r.lock);
            const auto it = r.threads.find(std::this_thread::get_id());
            if (it == r.threads.end()) return;
            gone.swap(it->second);
            r.threads.erase(it);
        }
    }
};

thread_local ThreadExit t_exit;

ThreadDataPtr threadDataFor(const MathChannelEngine* engine) {
    // Using the thread-local object here makes its destructor run when this thread ends; the flag
    // tells that destructor that there may be entries to erase.
    t_exit.armed = true;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    ThreadDataPtr& slot = r.threads[std::this_thread::get_id()][engine];
    if (!slot) slot = ThreadDataPtr(new MathChannelEngine::ThreadData());
    return slot;
}

// Grows to at least n, doubling, never shrinking.
template <class T>
void growScratch(std::vector<T>& v, std::size_t n) {
    if (v.size() >= n) return;
    v.resize(std::max(n, v.capacity() * 2));
}

// A missing definition counts as not fixed. The answer decides which cache an ordered program
// uses: m_values for fixed rates, m_timed for the others.
bool fixedRateOf(const LogChannelInfoPtr& definition) {
    const uint8_t kind = definition ? definition->sampleRate().kind() : uint8_t(SampleRate::Undefined);
    return kind == SampleRate::Fixed;
}

}  // namespace

// The engine starts with an empty program, so m_program can be dereferenced before the first
// install; m_installed is still false and keeps reads from running it.
MathChannelEngine::MathChannelEngine(MathEngineOwner& owner) : m_owner(owner), m_program(new MathProgram()) {
    const LogChannelInfoPtr definition = owner.engineDefinition();
    m_ordered = definition && definition->flag(LogChannelInfo::OrderedEvaluation);
}

// The registry finds copies by the engine's address. An entry left behind could be taken for that
// of a later engine created at the same address.
MathChannelEngine::~MathChannelEngine() { forgetThreads(); }

// m_runs counts the constant and ordered runs, the thread entries the direct ones. Runs of entries
// that were dropped, by releaseCaches for example, are no longer in the sum.
uint64_t MathChannelEngine::runCount() const {
    uint64_t total = m_runs.load();
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (const auto& thread : r.threads) {
        const auto found = thread.second.find(this);
        if (found != thread.second.end()) total += found->second->runs.load(std::memory_order_relaxed);
    }
    return total;
}

std::size_t MathChannelEngine::registeredThreadCount() {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.threads.size();
}

void MathChannelEngine::forgetThreads() {
    std::vector<ThreadDataPtr> gone;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        for (auto it = r.threads.begin(); it != r.threads.end();) {
            const auto found = it->second.find(this);
            if (found != it->second.end()) {
                gone.push_back(std::move(found->second));
                it->second.erase(found);
            }
            // A thread whose last entry went is removed as well, so registeredThreadCount does not
            // count threads that hold nothing.
            it = it->second.empty() ? r.threads.erase(it) : std::next(it);
        }
    }
    // The copies are destroyed outside the registry's lock: their inputs may
    // be math channels whose engines erase entries of their own.
}

void MathChannelEngine::lockWrite() {
    // The engine's lock comes before the channel lock. A thread that waited here with the channel
    // lock held could deadlock with one that holds the engine's lock and wants the channel's, so
    // it is refused before it waits.
    if (m_owner.holdsChannelLock()) throw vorn::Exception(vorn::String("Lock ordering violation"));
    m_lock.lockWrite();
}

// Does nothing on a guard that is already upgraded. Another writer may get in before the write
// lock is granted, so callers must check the generation again, and the dirty flag before they
// compute.
void MathChannelEngine::upgrade(UpgradeableReadGuard& guard) {
    if (guard.upgraded()) return;
    if (m_owner.holdsChannelLock()) throw vorn::Exception(vorn::String("Lock ordering violation"));
    guard.upgradeToWrite();
}

// The caller holds the write lock, since readers copy out of both caches under the read lock.
void MathChannelEngine::clearCaches() {
    m_values.clear();
    m_timed.clear();
}

bool MathChannelEngine::install(std::unique_ptr<MathProgram> program, uint32_t g, const MathCompileResult& result) {
    lockWrite();
    // Releases the lock on each way out, including an exception thrown by the owner.
    struct Unlock {
        ReadWriteLock& lock;
        ~Unlock() { lock.unlockWrite(); }
    } unlock{m_lock};
    // Raised even if the owner then declines the result: reads waiting for an upgrade give up, and
    // threads clone the program again at their next read.
    ++m_generation;
    LogChannelInfoPtr definition = m_owner.engineDefinition();
    m_ordered = definition && definition->flag(LogChannelInfo::OrderedEvaluation);
    const bool adopted = m_owner.adoptCompileResult(program.get(), g, result);
    // The names follow the offered program even when it is declined or failed to compile, because
    // referencesName answers without an installed program.
    if (program)
        m_referencedNames = program->referencedChannelNames();
    else
        m_referencedNames.clear();
    if (!adopted) return false;
    clearCaches();
    // Cleared before the reservation below, which sets it again when it fails. This is the one
    // place where a dirty engine becomes clean.
    m_dirty.exchange(0);
    if (result.ok && program) {
        m_program = std::move(program);
        m_installed = true;
        definition = m_owner.engineDefinition();
        // Only ordered programs with a time base fill a cache sample by sample. A constant keeps a
        // single value and direct reads keep none, so neither needs room for the whole channel.
        if ((m_program->ordered() || m_ordered) && m_program->timeBase() && definition) {
            try {
                if (fixedRateOf(definition))
                    m_values.reserve(definition->sampleCount);
                else
                    m_timed.reserve(definition->sampleCount);
            } catch (const vorn::Exception& e) {
                // The program stays installed, but the dirty flag makes reads deliver nothing
                // until another result is adopted.
                m_owner.recordEvaluationFailure(e.message(), e.detail());
                m_dirty.exchange(1);
            }
        }
    } else {
        m_program = std::make_unique<MathProgram>();
        m_installed = false;
    }
    return true;
}

bool MathChannelEngine::positionAt(MathProgram& program, uint64_t index) {
    MathChannelInput* base = program.timeBase();
    if (!base || !base->reader) return false;
    // The channel's samples are its time base channel's; a reader whose
    // channel starts after time 0 puts a NaN sample in front of them, which
    // is none of the channel's.
    const uint64_t at = index + (base->reader->hasLeadingSample() ? 1 : 0);
    base->reader->loadBlockFor(at);
    // A run may start only if the reader landed exactly on the sample. With a leading sample,
    // index 0 is reader position 1; without one it is position 0.
    return base->reader->position() == at && !base->reader->atEnd();
}

namespace {

// The run's lanes as stored samples; the lanes a run did not fill are NaN.
void storeLanes(const MathValueBlock& result, uint32_t lanes, PackedSample* out) {
    // out needs room for lanes samples, whatever the run returned. With lanes 5 and a count of 64,
    // five are stored; with a count of 3, samples 3 and 4 are filled in by the second loop.
    const uint32_t filled = std::min(lanes, result.count);
    for (uint32_t i = 0; i < filled; ++i) {
        const MathValue& v = result.lanes[i];
        if (v.kind == Real) {
            out[i].type = 72;
            out[i].payload = v.bits;
        } else {
            out[i] = sampleOfValue(v);
        }
    }
    for (uint32_t i = filled; i < lanes; ++i) out[i] = sampleOfValue(MathValue());
}

}  // namespace

uint32_t MathChannelEngine::readBlock(SampleBlock& block, uint64_t& next, UpgradeableReadGuard& guard) {
    next = block.start;
    const uint32_t generation = m_generation.load();
    // The texts are copied out because the exception ends with its handler, while recording it has
    // to wait for the write lock.
    vorn::String message, detail;
    try {
        return readLocked(block, next, guard);
    } catch (const vorn::Exception& e) {
        message = e.message();
        detail = e.detail();
    } catch (const std::exception& e) {
        message = vorn::String::FromUTF8(e.what());
    }
    // A failed block delivers nothing, even if some of its samples were already written.
    next = block.start;
    // This stands outside the try block, so a lock order violation raised here reaches the caller
    // instead of being recorded.
    upgrade(guard);
    // An install that came in while the lock was upgraded replaced the
    // program that failed: its result stands.
    if (m_generation.load() != generation) return 0;
    m_owner.recordEvaluationFailure(message, detail);
    if (m_program) m_program->releaseInputs();
    clearCaches();
    m_dirty.exchange(1);
    return 0;
}

uint32_t MathChannelEngine::readLocked(SampleBlock& block, uint64_t& next, UpgradeableReadGuard& guard) {
    if (m_dirty.load() != 0 || m_owner.engineChannelRemoved() || !m_installed) return 0;
    const uint32_t generation = m_generation.load();
    // Valid only while the lock is held without a break: an upgrade can let an install destroy
    // this program, so the paths that upgrade go through m_program again.
    MathProgram& program = *m_program;
    if (!program.timeBase()) return readConstant(block, next, guard, generation);
    if (!program.timeBase()->channel || !program.timeBase()->reader) return 0;
    const LogChannelInfoPtr definition = m_owner.engineDefinition();
    const uint64_t count = definition ? definition->sampleCount : 0;
    const uint64_t capacity = std::min<uint64_t>(block.count, block.samples.size());
    if (block.start >= count || capacity == 0) return 0;
    // The check above keeps the subtraction from wrapping. With 1000 samples, a start of 990 and
    // room for 64, n is 10.
    const uint64_t n = std::min(count - block.start, capacity);
    const bool fixedRate = fixedRateOf(definition);
    if (m_ordered || program.ordered()) return readOrdered(block, next, guard, generation, n, fixedRate);
    return readDirect(block, next, n, fixedRate, generation);
}

uint32_t MathChannelEngine::readConstant(SampleBlock& block, uint64_t& next, UpgradeableReadGuard& guard,
                                         uint32_t generation) {
    // A constant channel has one sample, at index 0; a read from any later index is past its end.
    if (block.start != 0 || block.count < 1 || block.samples.empty()) return 0;
    if (m_values.store().inFileMode())
        throw MathVMException("Internal error: Streamed buffers should not be used for constant channels");
    PackedSample sample;
    if (!m_values.readOne(0, sample)) {
        upgrade(guard);
        if (m_generation.load() != generation) return 0;
        if (m_dirty.load() != 0 || m_owner.engineChannelRemoved()) return 0;
        // Looked up again under the write lock, since another reader may have stored the value
        // during the upgrade.
        if (!m_values.readOne(0, sample)) {
            const MathValueBlock result = m_machine.run(*m_program, 1);
            m_runs.fetch_add(1, std::memory_order_relaxed);
            sample = sampleOfValue(result.count ? result.lanes[0] : MathValue());
            m_values.write(0, sample);
            m_program->releaseInputs();
        }
    }
    block.samples[0] = sample;
    if (!block.times.empty()) block.times[0] = TimeValue(0);
    next = 1;
    return 1;
}

// Each pass either copies a stretch the cache holds or computes one run under the write lock. With
// samples 0 to 99 cached, a read of 64 from 90 first copies 10, then upgrades and computes from
// index 100 with 54 still wanted.
uint32_t MathChannelEngine::readOrdered(SampleBlock& block, uint64_t& next, UpgradeableReadGuard& guard,
                                        uint32_t generation, uint64_t n, bool fixedRate) {
    const bool withTimes = block.times.size() >= n;
    uint64_t index = block.start;
    uint64_t delivered = 0;
    bool computed = false;
    std::vector<TimedSample> timed;
    while (delivered < n) {
        const uint64_t wanted = n - delivered;
        const uint64_t held = fixedRate ? m_values.available(int64_t(index)) : m_timed.available(int64_t(index));
        if (held > 0) {
            const uint64_t take = std::min(held, wanted);
            if (fixedRate) {
                m_values.read(int64_t(index), block.samples.data() + delivered, take);
                if (withTimes) {
                    // Times at a fixed rate follow from the index, which is why m_values stores
                    // none: with a period of 10, index 3 is at 30.
                    const int64_t period = m_program->timeBase()->channel->sampleRate().period().count;
                    for (uint64_t i = 0; i < take; ++i) block.times[delivered + i] = TimeValue(period * int64_t(index + i));
                }
            } else {
                timed.resize(take);
                m_timed.read(int64_t(index), timed.data(), take);
                for (uint64_t i = 0; i < take; ++i) {
                    block.samples[delivered + i] = timed[i].sample;
                    if (withTimes) block.times[delivered + i] = TimeValue(timed[i].time);
                }
            }
            delivered += take;
            index += take;
            continue;
        }
        if (!guard.upgraded()) {
            upgrade(guard);
            // next is still block.start here, so samples already copied from the old program's
            // cache do not count as delivered.
            if (m_generation.load() != generation) return 0;
            continue;  // another writer may have filled the cache meanwhile
        }
        // The generation alone is not enough: a reader that failed meanwhile marks the engine
        // dirty without raising it.
        if (m_dirty.load() != 0 || m_owner.engineChannelRemoved()) return 0;
        const uint32_t lanes = static_cast<uint32_t>(std::min<uint64_t>(wanted, lanesPerRun(*m_program)));
        // The time base ended before the definition's sample count; the block is delivered short.
        if (!positionAt(*m_program, index)) break;
        const MathValueBlock result = m_machine.run(*m_program, lanes);
        m_runs.fetch_add(1, std::memory_order_relaxed);
        computed = true;
        LogChannel& base = *m_program->timeBase()->channel;
        const int64_t period = base.sampleRate().period().count;
        storeLanes(result, lanes, block.samples.data() + delivered);
        for (uint32_t i = 0; i < lanes; ++i) {
            const PackedSample s = block.samples[delivered + i];
            const TimeValue t = fixedRate ? TimeValue(period * int64_t(index + i)) : base.timeAtIndex(index + i);
            if (withTimes) block.times[delivered + i] = t;
            if (!fixedRate) m_timed.write(int64_t(index + i), TimedSample{s, t.count});
        }
        delivered += lanes;
        index += lanes;
    }
    // Written in one piece from the block's start, so samples that came from the cache are stored
    // again unchanged. Variable rate samples were stored one by one above, with their times.
    if (computed && fixedRate) m_values.write(int64_t(block.start), block.samples.data(), delivered);
    if (guard.upgraded()) {
        const LogChannelInfoPtr definition = m_owner.engineDefinition();
        const uint64_t count = definition ? definition->sampleCount : 0;
        const uint64_t whole = fixedRate ? m_values.available(0) : m_timed.available(0);
        // Once the cache covers the channel from index 0 to its end, the inputs are not needed for
        // further reads. This changes the program, hence only under the write lock; a count of 0
        // would otherwise pass as complete.
        if (count != 0 && whole >= count) m_program->releaseInputs();
    }
    next = index;
    return static_cast<uint32_t>(delivered);
}

// Stays under the read lock throughout, so no install can change the program or the generation
// during the block.
uint32_t MathChannelEngine::readDirect(SampleBlock& block, uint64_t& next, uint64_t n, bool fixedRate,
                                       uint32_t generation) {
    const ThreadDataPtr data = threadDataFor(this);
    if (data->copy && data->generation != generation) {
        data->copy.reset();
        // The machine goes with the copy, so nothing it kept from running the old program reaches
        // the new one.
        data->machine = std::make_unique<MathVM>();
    }
    if (!data->copy) {
        data->copy = m_program->clone();
        data->generation = generation;
    }
    MathProgram& copy = *data->copy;
    const bool withTimes = block.times.size() >= n;
    const uint32_t perRun = lanesPerRun(copy);
    // The period once a block: the rate comes through the channel's
    // information lock, which every reading thread would take at every run.
    const MathChannelInput* timeBase = copy.timeBase();
    const int64_t period = withTimes && fixedRate && timeBase && timeBase->channel
                               ? timeBase->channel->sampleRate().period().count
                               : 0;
    uint64_t index = block.start;
    uint64_t delivered = 0;
    while (delivered < n) {
        // Asked before each run because markDirty takes no lock and can come in the middle of a
        // block. The whole block is then dropped, with next left at its start.
        if (m_dirty.load() != 0 || m_owner.engineChannelRemoved()) return 0;
        // With 150 samples to deliver and 64 lanes a run, the runs take 64, 64 and 22.
        const uint32_t lanes = static_cast<uint32_t>(std::min<uint64_t>(n - delivered, perRun));
        if (!positionAt(copy, index)) break;
        const MathValueBlock result = data->machine->run(copy, lanes);
        // One writer each: no read-modify-write needed.
        data->runs.store(data->runs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        storeLanes(result, lanes, block.samples.data() + delivered);
        if (withTimes) {
            LogChannel& base = *copy.timeBase()->channel;
            for (uint32_t i = 0; i < lanes; ++i)
                block.times[delivered + i] =
                    fixedRate ? TimeValue(period * int64_t(index + i)) : base.timeAtIndex(index + i);
        }
        delivered += lanes;
        index += lanes;
    }
    next = index;
    return static_cast<uint32_t>(delivered);
}

bool MathChannelEngine::indexAtTime(TimeValue time, uint64_t& index) {
    // Keeps the program, and with it the time base channel, in place during the call. Indexes need
    // no conversion, since both channels share the same samples.
    ReadGuard hold(m_lock);
    if (m_dirty.load() != 0 || !m_installed) return false;
    MathChannelInput* base = m_program->timeBase();
    return base && base->channel && base->channel->indexAtTime(time, index);
}

TimeValue MathChannelEngine::timeAtIndex(uint64_t index) {
    ReadGuard hold(m_lock);
    if (m_dirty.load() != 0 || !m_installed) return TimeValue(0);
    MathChannelInput* base = m_program->timeBase();
    return base && base->channel ? base->channel->timeAtIndex(index) : TimeValue(0);
}

TimeValue MathChannelEngine::duration() {
    ReadGuard hold(m_lock);
    if (m_dirty.load() != 0 || !m_installed) return TimeValue(0);
    MathChannelInput* base = m_program->timeBase();
    return base && base->channel ? base->channel->duration() : TimeValue(0);
}

// Touches neither the program, the caches nor the generation, so reads carry on with what is
// installed; the next install replaces the names.
void MathChannelEngine::recordReferencedNames(const MathProgram* program) {
    lockWrite();
    if (program)
        m_referencedNames = program->referencedChannelNames();
    else
        m_referencedNames.clear();
    m_lock.unlockWrite();
}

bool MathChannelEngine::referencesName(const vorn::String& name) {
    ReadGuard hold(m_lock);
    return m_referencedNames.count(name) != 0;
}

bool MathChannelEngine::dependsOnChannel(const LogChannel& channel) {
    ReadGuard hold(m_lock);
    if (m_installed) {
        if (m_program->timeBase() && m_program->timeBase()->channel.get() == &channel) return true;
        if (m_program->readsChannel(channel)) return true;
    }
    // Falls back to the name, so a channel the text mentions counts even when no installed program
    // has it as an input.
    return m_referencedNames.count(channel.name()) != 0;
}

bool MathChannelEngine::callsFunction(const vorn::String& name) {
    ReadGuard hold(m_lock);
    return m_installed && m_program->callsFunction(name);
}

bool MathChannelEngine::usesLapFunctions() {
    ReadGuard hold(m_lock);
    return m_installed && m_program->usesLaps();
}

// The program stays installed under the same generation, so later reads compute their samples
// anew. The thread copies go after the unlock, because destroying them may destroy other engines.
void MathChannelEngine::releaseCaches() {
    lockWrite();
    if (m_installed) m_program->releaseInputs();
    m_machine.releaseStack();
    clearCaches();
    m_lock.unlockWrite();
    forgetThreads();
}

void MathChannelEngine::resetProgram() {
    lockWrite();
    std::unique_ptr<MathProgram> old;
    // Makes reads that are waiting for an upgrade return nothing. The referenced names and the
    // dirty flag are left as they are.
    ++m_generation;
    old = std::exchange(m_program, std::make_unique<MathProgram>());
    m_installed = false;
    m_machine.releaseStack();
    clearCaches();
    m_lock.unlockWrite();
    forgetThreads();
    // The old program (and its inputs) goes outside the lock.
}

}  // namespace yev
