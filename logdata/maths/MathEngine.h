#pragma once
// The evaluation engine of one math channel: it holds the installed program
// and answers block reads by running it on the reading thread. Programs that
// may run in any order are evaluated with a copy of the program and a
// machine of the reading thread's own, so threads read one channel in
// parallel under the read lock; programs that must run in sample order, and
// constant ones, compute under the write lock with the engine's one machine
// and are served from sample caches afterwards.
//
// Lock order: the engine's lock, then the channel lock, then the data
// source's lock.

#include "framework/core/String.h"
#include "logdata/config/SampleCache.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/ReadWriteLock.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/TimeValue.h"
#include "logdata/maths/MathCompiler.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>

namespace yev {

class LogChannel;

// What the engine asks of its channel.
class MathEngineOwner {
public:
    // Takes over a compile result when g is still the current generation;
    // when true, the definition already carries the new rate and count.
    virtual bool adoptCompileResult(MathProgram* program, uint32_t g, const MathCompileResult& result) = 0;
    virtual void recordEvaluationFailure(const vorn::String& message, const vorn::String& detail) = 0;
    virtual LogChannelInfoPtr engineDefinition() const = 0;
    virtual bool engineChannelRemoved() const = 0;
    virtual bool holdsChannelLock() const = 0;

protected:
    ~MathEngineOwner() = default;
};

#pragma pack(push, 1)
struct TimedSample {
    PackedSample sample;
    int64_t time = 0;
};
#pragma pack(pop)

class MathChannelEngine {
public:
    explicit MathChannelEngine(MathEngineOwner& owner);
    ~MathChannelEngine();
    MathChannelEngine(const MathChannelEngine&) = delete;
    MathChannelEngine& operator=(const MathChannelEngine&) = delete;

    // Offers a compile result to the owner; when adopted it becomes the
    // engine's program (a failure installs an empty one) and the engine is
    // clean again. Takes the write lock.
    bool install(std::unique_ptr<MathProgram> program, uint32_t g, const MathCompileResult& result);

    // The caller holds the lock for reading through guard, which records an
    // upgrade. Fills the block's samples (and its times when it has room for
    // them) from block.start, up to block.count; next is the index after
    // the last one delivered.
    uint32_t readBlock(SampleBlock& block, uint64_t& next, UpgradeableReadGuard& guard);

    // The time base's answers; false or 0 without one or while dirty.
    bool indexAtTime(TimeValue time, uint64_t& index);
    TimeValue timeAtIndex(uint64_t index);
    TimeValue duration();

    void markDirty() { m_dirty.exchange(1); }
    bool isDirty() const { return m_dirty.load() != 0; }

    // The channel names a program's text refers to; none clears them.
    void recordReferencedNames(const MathProgram* program);
    bool referencesName(const vorn::String& name);
    bool dependsOnChannel(const LogChannel& channel);
    bool callsFunction(const vorn::String& name);
    bool usesLapFunctions();

    void releaseCaches();
    void resetProgram();

    ReadWriteLock& lock() { return m_lock; }
    uint32_t programGeneration() const { return m_generation.load(); }
    // How many machine runs evaluated samples (the engine's and its reading
    // threads'), for tests of caching.
    uint64_t runCount() const;
    bool valueCacheInFile() const { return m_values.store().inFileMode(); }

    // The number of threads that keep a copy of any engine's program.
    static std::size_t registeredThreadCount();

    // A reading thread's copy of the program, its machine and scratch room.
    struct ThreadData;

private:
    void lockWrite();
    void upgrade(UpgradeableReadGuard& guard);
    uint32_t readLocked(SampleBlock& block, uint64_t& next, UpgradeableReadGuard& guard);
    uint32_t readConstant(SampleBlock& block, uint64_t& next, UpgradeableReadGuard& guard, uint32_t generation);
    uint32_t readOrdered(SampleBlock& block, uint64_t& next, UpgradeableReadGuard& guard, uint32_t generation,
                         uint64_t n, bool fixedRate);
    uint32_t readDirect(SampleBlock& block, uint64_t& next, uint64_t n, bool fixedRate, uint32_t generation);
    // Puts the program's time base on sample index, for a run from there;
    // false when the time base has no sample there.
    static bool positionAt(MathProgram& program, uint64_t index);
    void forgetThreads();
    void clearCaches();

    MathEngineOwner& m_owner;
    ReadWriteLock m_lock;
    std::atomic<int32_t> m_dirty{0};
    std::unique_ptr<MathProgram> m_program;
    bool m_installed = false;
    MathVM m_machine;
    std::atomic<uint32_t> m_generation{0};
    SampleCache<PackedSample> m_values;
    SampleCache<TimedSample> m_timed;
    std::set<vorn::String> m_referencedNames;
    bool m_ordered = false;
    std::atomic<uint64_t> m_runs{0};
};

}  // namespace yev
