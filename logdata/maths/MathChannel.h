#pragma once
// A channel of a loaded log computed from the maths script of its
// definition. To its readers it is a channel like any other; behind that it
// compiles its script on demand (on whatever thread needs it first), hands
// the program to its evaluation engine, takes over the rate and length of
// the program's time base, and invalidates itself when its definition, the
// channels it reads, the user functions it calls, its layers or the laps
// change. Invalidation never compiles; the next compile does.

#include "framework/core/String.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/MathInfo.h"
#include "logdata/maths/MathCompiler.h"
#include "logdata/maths/MathEngine.h"
#include "logdata/maths/MathProgram.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace yev {

// Makes a definition one of maths: its own data and rate, samples as
// doubles, rate undefined until a program gives it one.
void prepareForMaths(LogChannelInfo& definition);
void prepareForMaths(LogChannelInfo& definition, const vorn::String& name);
void prepareForAdjustment(LogChannelInfo& definition, const vorn::String& name);
// An adjustment definition's script from its base channel, offset, declick
// and filter settings; nothing for other definitions.
void buildAdjustmentExpression(LogChannelInfo& definition);

class MathChannel : public LogChannel, private MathEngineOwner {
public:
    // The source may be null (tests, user-function evaluation); the channel
    // then reads only the layers it is given.
    MathChannel(const LogChannelInfoPtr& definition, LogDataSource* source);
    ~MathChannel() override;

    // ---- LogChannel ----
    uint32_t readSamples(SampleBlock& block, uint64_t& nextIndex) override;
    bool indexAtTime(TimeValue time, uint64_t& index) override;
    TimeValue timeAtIndex(uint64_t index) override;
    bool hasSamples() override;
    bool onChannelChanged(LogChannel& other) override;
    TimeValue duration() override;
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return true; }
    CompileStatus compile() override;
    bool needsCompile() override;
    // A user function of that name changed.
    bool onDefinitionChanged(const vorn::String& functionName) override { return onFunctionChanged(functionName); }
    // The laps changed.
    bool refresh() override { return onLapsChanged(); }
    void resetMaths() override { detach(); }
    // The source closes: the program lets go of it and of its channels.
    void clearDependencies() override { detach(); }
    void collectDependencies(std::vector<LogChannelPtr>& out) override;
    void rebindMathsContext() override { refreshMathInfo(); }
    int32_t evaluationGeneration() override { return static_cast<int32_t>(dataVersion()); }
    void errorState(vorn::String& text, vorn::String& second, CompileStatus& status) override;

    // ---- maths ----
    MathCompileResult compileMaths();
    bool onFunctionChanged(const vorn::String& name);
    bool onLapsChanged();
    void refreshMathInfo();
    void setMathInfo(const MathInfoPtr& info);
    MathInfoPtr mathInfo();
    void mathStatus(vorn::String& message, vorn::String& detail, MathCompileResult& result);
    void releaseCaches() { m_engine->releaseCaches(); }
    void setLayers(const std::vector<MathLayerContext>& contexts, int32_t mode);
    // The global layer's layers become the program's layer contexts.
    void setDependencies(const std::vector<LogLayerSource>& sources, int32_t mode) override;
    void detach();
    uint32_t dataVersion();

    void setExpression(const vorn::String& text);
    vorn::String expression();
    // Adopts a changed definition from the data source; whether anything
    // changed.
    bool updateDefinition(const LogChannelInfoPtr& definition);

    void invalidate();  // with the channel lock held
    void invalidateAndNotify();

    MathChannelEngine& engine() { return *m_engine; }

private:
    // The channel lock, with its holder known to the engine's order check.
    class Hold {
    public:
        explicit Hold(MathChannel& channel);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        MathChannel& m_channel;
        std::unique_lock<std::recursive_mutex> m_lock;
    };

    // MathEngineOwner
    bool adoptCompileResult(MathProgram* program, uint32_t g, const MathCompileResult& result) override;
    void recordEvaluationFailure(const vorn::String& message, const vorn::String& detail) override;
    LogChannelInfoPtr engineDefinition() const override { return info(); }
    bool engineChannelRemoved() const override { return isCancelled(); }
    bool holdsChannelLock() const override { return m_holder.load() == std::this_thread::get_id(); }

    bool pending() const { return m_generation != m_compiledGeneration; }
    // The message of the first computed input that did not compile.
    static vorn::String inputFailure(const MathProgram& program);

    std::unique_ptr<MathChannelEngine> m_engine;
    LogDataSource* m_dataSource;
    MathCompileResult m_result;
    vorn::String m_errorMessage, m_errorDetail;
    uint32_t m_generation = 1;
    uint32_t m_compiledGeneration = 0;
    std::vector<LogChannelPtr> m_dependencies;
    std::vector<MathLayerContext> m_layers;
    int32_t m_layerMode = 0;
    std::map<std::thread::id, uint32_t> m_compiling;
    MathInfoPtr m_catalogue;
    bool m_catalogueStale = true;
    std::atomic<std::thread::id> m_holder{};
    int m_holdDepth = 0;
};

// A channel of the global layer's source that stands for the channel of
// the same key wherever the source currently has it.
class DerivedMathChannel : public LogChannel {
public:
    DerivedMathChannel(LogDataSource* source, const LogChannelInfoPtr& definition);

    uint32_t readSamples(SampleBlock& block, uint64_t& nextIndex) override;
    bool indexAtTime(TimeValue time, uint64_t& index) override;
    TimeValue timeAtIndex(uint64_t index) override;
    bool hasSamples() override;
    bool onChannelChanged(LogChannel& other) override;
    TimeValue duration() override;
    bool valueRange(double& minimum, double& maximum) override;
    bool isComputed() const override { return true; }

private:
    LogChannelPtr target() const;

    LogDataSource* m_dataSource;
    vorn::Uuid m_key;
};

}  // namespace yev
