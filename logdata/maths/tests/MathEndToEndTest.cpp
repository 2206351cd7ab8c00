// A log file opened on its own thread whose format carries a maths
// definition: the file's data source makes the math channel through the
// kind the maths installs, the compile on the load thread waits for the
// catalogue the GUI thread builds, and an edit of one input's offset reaches
// the math channel through the file's change event.

#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/SampleRate.h"
#include "logdata/maths/MathCatalogue.h"
#include "logdata/maths/MathChannel.h"
#include "logdata/maths/tests/MathTestLog.h"
#include "logdata/maths/tests/MathTestSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace yev {
namespace {

using mathtest::kMs;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

constexpr int kMathsLogCode = 0x4d41;  // a type code of this test's own
constexpr uint64_t kSamples = 300;

// Makes the data channels over the source and the math channels through
// the installed maths kind, as the formats' factory does.
class Factory : public LogChannelFactory {
public:
    LogChannelPtr makeInternalChannel(LogDataSource&, InternalKind, TimeValue) override { return {}; }
    LogChannelPtr makeDataChannel(LogDataSource& source, const LogChannelInfoPtr& info, uint32_t index,
                                  bool) override {
        std::vector<double> values(kSamples);
        for (uint64_t i = 0; i < kSamples; ++i) values[i] = index == 0 ? double(i) : 1000.0 - double(i);
        return LogChannelPtr(new mathtest::TestChannel(info, {}, std::move(values), 10 * kMs, &source));
    }
    LogChannelPtr makeMathChannel(LogDataSource& source, const LogChannelInfoPtr& definition) override {
        MathChannelKinds* kinds = mathChannelKinds();
        return kinds ? kinds->makeMathChannel(source, definition) : LogChannelPtr();
    }
    LogChannelPtr makeDerivedChannel(LogDataSource&, const LogChannelInfoPtr&) override { return {}; }
    LogChannelPtr makeProxy(const LogChannelPtr&) override { return {}; }
    bool isDerived(const LogChannelInfo&) override { return false; }
    bool refersToOtherFiles(const LogChannelInfoPtr&) override { return false; }
    bool redefine(LogChannel&, const LogChannelInfoPtr&) override { return false; }
};

// Two recorded channels, "Engine Speed" and "Throttle", and one maths
// definition over both.
class MathsLog : public mathtest::QuietSource {
public:
    MathsLog(LogDataSourceHost* host, LogChannelFactory* factory)
        : QuietSource(host, LogDataSourceServices{factory, nullptr, nullptr}) {
        for (const char* name : {"Engine Speed", "Throttle"}) {
            LogChannelInfoPtr info = mathtest::channelInfo(name, SampleRate::fromNanoseconds(10 * kMs), kSamples, nullptr);
            info->setFlag(LogChannelInfo::OwnData, false);
            info->setFlag(LogChannelInfo::Enabled, true);
            m_infos.push_back(info);
        }
        m_maths = LogChannelInfoPtr(new LogChannelInfo());
        m_maths->name = vorn::String("Load");
        m_maths->script = vorn::String("'Engine Speed' * 2 + 'Throttle' / 4");
    }

    void displayName(vorn::String& out) override { out = vorn::String("maths log"); }

protected:
    bool load(const vorn::String&, vorn::String*, ChannelsStateImpl& set) override {
        buildChannels(set);
        indexChannels(set);
        return true;
    }
    void info(LogDataSourceInfo& out) override {
        out.channelCount = static_cast<uint32_t>(m_infos.size());
        out.mathsChannelCount = 1;
        out.duration = TimeValue(int64_t(kSamples) * 10 * kMs);
    }
    LogChannelInfoPtr channelInfo(uint32_t index) override { return m_infos.at(index); }
    LogChannelInfoPtr mathsChannelInfo(uint32_t) override { return m_maths; }

private:
    std::vector<LogChannelInfoPtr> m_infos;
    LogChannelInfoPtr m_maths;
};

class Recorder : public vorn::GuardedObject,
                 public vorn::EventHandler<events::LogLoaded>,
                 public vorn::EventHandler<events::ChannelChanged> {
public:
    void handle(const events::LogLoaded& e) override {
        loaded = true;
        success = e.success;
    }
    void handle(const events::ChannelChanged& e) override { changed.push_back(vorn::toUtf8(e.channel->name())); }
    bool loaded = false;
    bool success = false;
    std::vector<std::string> changed;
};

std::vector<double> readAll(LogChannel& c) {
    SampleBlock block;
    block.size(uint32_t(kSamples), false);
    block.start = 0;
    uint64_t next = 0;
    const uint32_t n = c.readSamples(block, next);
    std::vector<double> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(sampleAsDouble(block.samples[i]));
    return out;
}

TEST(MathEndToEnd, ALoadedLogCarriesItsMathChannelAndRecomputesAfterAnOffsetEdit) {
    TempFolder folder{"calvix-maths-log"};
    folder.put("run.mlog", "maths");
    Factory factory;
    registerLogDataSource(kMathsLogCode,
                          [&](LogDataSourceHost* host) { return LogDataSourcePtr(new MathsLog(host, &factory)); });
    setLogTypeDetector([](const vorn::String&) { return kMathsLogCode; });

    Recorder recorder;
    vorn::RCPtr<LogFile> file(new LogFile());
    file->setFileName(wxString::FromUTF8(folder.file("run.mlog")));
    file->addEventHandler(&recorder);
    file->open();
    ASSERT_TRUE(runLoopUntil([&] { return recorder.loaded; }));
    ASSERT_TRUE(recorder.success);

    const LogChannelPtr load = file->findChannel(vorn::String("Load"));
    ASSERT_TRUE(load);
    ASSERT_TRUE(load->isComputed());
    auto* maths = dynamic_cast<MathChannel*>(load.get());
    ASSERT_NE(maths, nullptr);
    // Compiled on the load thread with the catalogue of the GUI thread.
    EXPECT_FALSE(load->needsCompile());
    const MathInfoPtr catalogue = maths->mathInfo();
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(vorn::toUtf8(catalogue->constants.at(0).name), "PI");
    EXPECT_EQ(catalogue->functions->count(), builtinFunctionModel()->count());
    // Built while the load was under way; the published channel list made
    // it stale, so the next request lists the file's channels.
    const MathInfoPtr now = file->getMathInfo();
    EXPECT_NE(now.get(), catalogue.get());
    EXPECT_EQ(now->channels.size(), 3u);
    EXPECT_EQ(file->getMathInfo().get(), now.get());
    file->notifyOffsetsChanged();
    EXPECT_NE(file->getMathInfo().get(), now.get());
    EXPECT_EQ(load->sampleCount(), kSamples);
    EXPECT_EQ(load->sampleRate().period().count, 10 * kMs);

    std::vector<double> values = readAll(*load);
    ASSERT_EQ(values.size(), kSamples);
    for (uint64_t i = 0; i < kSamples; ++i) ASSERT_DOUBLE_EQ(values[i], double(i) * 2 + (1000.0 - double(i)) / 4);

    // An offset of 100 on the engine speed: the file announces the math
    // channel as changed, and its next compile reads the new values.
    const LogChannelPtr speed = file->findChannel(vorn::String("Engine Speed"));
    ASSERT_TRUE(speed);
    speed->setUnitConversion(speed->info()->fileUnits, 1.0, 100.0);
    speed->notifyPropertiesChanged();
    EXPECT_TRUE(load->needsCompile());
    EXPECT_TRUE(readAll(*load).empty());
    ASSERT_TRUE(runLoopUntil([&] {
        return std::find(recorder.changed.begin(), recorder.changed.end(), "Load") != recorder.changed.end();
    }));
    ASSERT_TRUE(load->compile().ok);
    values = readAll(*load);
    ASSERT_EQ(values.size(), kSamples);
    for (uint64_t i = 0; i < kSamples; ++i)
        ASSERT_DOUBLE_EQ(values[i], (double(i) + 100.0) * 2 + (1000.0 - double(i)) / 4);

    file->close();
    registerLogDataSource(kMathsLogCode, {});
    setLogTypeDetector({});
}

}  // namespace
}  // namespace yev
