#pragma once
// A log context over one small log held in memory and opened from a
// temporary folder: named double channels, one sample a second from 0 s.

#include "app/logging/pc/context/LogContextImpl.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/DataChannels.h"
#include "logdata/files/InternalChannels.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yev::guitest {

inline constexpr int kContextLogCode = 84;
inline constexpr int64_t kSecond = 1000000000;

struct Channel {
    const char* name;
    std::vector<double> values;  // one a second from 0 s
};

class Kinds : public LogChannelFactory {
public:
    LogChannelPtr makeInternalChannel(LogDataSource& source, InternalKind kind, TimeValue period) override {
        return yev::makeInternalChannel(source, kind, period);
    }
    LogChannelPtr makeDataChannel(LogDataSource& source, const LogChannelInfoPtr& info, uint32_t index, bool) override {
        return LogChannelPtr(new LogDataChannel(source, info, int32_t(index)));
    }
    LogChannelPtr makeMathChannel(LogDataSource&, const LogChannelInfoPtr&) override { return {}; }
    LogChannelPtr makeDerivedChannel(LogDataSource&, const LogChannelInfoPtr&) override { return {}; }
    LogChannelPtr makeProxy(const LogChannelPtr& channel) override { return LogChannelPtr(new LogChannelProxy(channel)); }
    bool isDerived(const LogChannelInfo&) override { return false; }
    bool refersToOtherFiles(const LogChannelInfoPtr&) override { return false; }
    bool redefine(LogChannel&, const LogChannelInfoPtr&) override { return false; }
};

class MemoryLog : public LogDataSource {
public:
    MemoryLog(LogDataSourceHost* host, Kinds& kinds, const std::vector<Channel>& channels)
        : LogDataSource(host, {&kinds, nullptr, nullptr}), m_channels(channels) {
        for (const Channel& c : m_channels) {
            LogChannelInfoPtr info(new LogChannelInfo());
            info->name = vorn::String(c.name);
            info->setFlag(LogChannelInfo::FieldDecode, false);
            info->layout.setRawType(0x48);
            info->setFlag(LogChannelInfo::Enabled, true);
            info->rate = SampleRate(SampleRate::Variable);
            info->sampleCount = c.values.size();
            info->interpolation = 1;
            if (!c.values.empty()) {
                const auto [low, high] = std::minmax_element(c.values.begin(), c.values.end());
                info->dataRange = TRange(*low, *high);
            }
            m_infos.push_back(info);
            m_duration = std::max(m_duration, int64_t(c.values.size()) * kSecond);
        }
    }

    bool isStreamed() override { return false; }
    bool save(vorn::String*, const vorn::String&) override { return false; }
    uint32_t readSamples(uint32_t index, SampleBlock& block, uint64_t& next) override {
        next = block.start;
        if (index >= m_channels.size()) return 0;
        const std::vector<double>& v = m_channels[index].values;
        const uint32_t n =
            block.start >= v.size() ? 0 : uint32_t(std::min<uint64_t>(block.count, v.size() - block.start));
        for (uint32_t k = 0; k < n; ++k) {
            block.samples[k] = doubleSample(v[block.start + k]);
            if (!block.times.empty()) block.times[k] = TimeValue(int64_t(block.start + k) * kSecond);
        }
        next = block.start + n;
        return n;
    }
    bool indexAtTime(uint32_t index, TimeValue t, uint64_t& out) override {
        out = 0;
        if (index >= m_channels.size() || m_channels[index].values.empty()) return false;
        const int64_t last = int64_t(m_channels[index].values.size()) - 1;
        out = uint64_t(std::clamp<int64_t>(t.count / kSecond, 0, last));
        return t.count <= last * kSecond;
    }
    void timeAtIndex(TimeValue& time, uint32_t, uint64_t i) override { time = TimeValue(int64_t(i) * kSecond); }
    void channelDuration(TimeValue& time, LogChannel&) override { time = TimeValue(m_duration); }
    void displayName(vorn::String& out) override { out = vorn::String("memory"); }
    bool writeToStf(stf::File&) override { return false; }
    void createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) override { out.reset(); }
    bool trim(const TRange&, const std::function<void(double)>&, const uint8_t*) override { return false; }

protected:
    bool load(const vorn::String&, vorn::String*, ChannelsStateImpl& set) override {
        clearActiveIfManaged();
        buildChannels(set);
        indexChannels(set);
        rebuildLaps();
        return true;
    }
    void unload() override {}
    void info(LogDataSourceInfo& out) override {
        out.channelCount = uint32_t(m_channels.size());
        out.duration = TimeValue(m_duration);
    }
    LogChannelInfoPtr channelInfo(uint32_t index) override { return m_infos.at(index); }

private:
    std::vector<Channel> m_channels;
    std::vector<LogChannelInfoPtr> m_infos;
    int64_t m_duration = 0;
};

// Opens the channels as one log of a fresh context.
struct ContextLog {
    vorn::testing_support::TempFolder folder{"calvix-config-gui"};
    Kinds kinds;
    std::unique_ptr<LogContextImpl> context;
    LogFilePtr file;

    explicit ContextLog(std::vector<Channel> channels) {
        registerLogDataSource(kContextLogCode, [this, channels](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new MemoryLog(host, kinds, channels));
        });
        setLogTypeDetector([](const vorn::String&) { return kContextLogCode; });
        context = std::make_unique<LogContextImpl>();
        context->channelsModel();
        folder.put("memory.log", "log");
        file = context->openFiles().openLogFile(vorn::String::FromUTF8(folder.file("memory.log").c_str()));
        EXPECT_TRUE(vorn::testing_support::runLoopUntil([this] {
            return file && file->isOpen() && context->channelsModel().rowCount(vorn::ModelIndex()) > 0;
        }));
    }
    ~ContextLog() {
        context->openFiles().closeAll();
        context.reset();
        registerLogDataSource(kContextLogCode, {});
        setLogTypeDetector({});
    }
};

}  // namespace yev::guitest
