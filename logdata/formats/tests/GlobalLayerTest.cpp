// The global layer opened as a log file through the loader, with a maths
// stand-in that records the definitions handed in and makes a plain
// channel for each one that refers to other files.

#include "logdata/formats/LogDataSourceGlobal.h"

#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/DataChannels.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/files/SampleRate.h"
#include "logdata/formats/FormatChannels.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/formats/tests/ITLogFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yev {
namespace {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

std::string utf8(const vorn::String& s) { return vorn::toUtf8(s); }

// Only the maths side is replaced: internal, data and proxy channels still come from the real
// format factory. Comparing the two lists shows what the layer filtered out, since a definition
// enters one when it is examined and the other when a channel is made for it.
class RecordingMaths : public LogChannelFactory {
public:
    LogChannelPtr makeInternalChannel(LogDataSource& source, InternalKind kind, TimeValue period) override {
        return formatChannelFactory().makeInternalChannel(source, kind, period);
    }
    LogChannelPtr makeDataChannel(LogDataSource& source, const LogChannelInfoPtr& info, uint32_t index,
                                  bool fixedRate) override {
        return formatChannelFactory().makeDataChannel(source, info, index, fixedRate);
    }
    LogChannelPtr makeMathChannel(LogDataSource&, const LogChannelInfoPtr& definition) override {
        made.push_back(utf8(definition->name));
        // The script is not evaluated; the channel merely carries the definition.
        return LogChannelPtr(new NullChannel(definition));
    }
    LogChannelPtr makeDerivedChannel(LogDataSource&, const LogChannelInfoPtr&) override { return LogChannelPtr(); }
    LogChannelPtr makeProxy(const LogChannelPtr& channel) override { return formatChannelFactory().makeProxy(channel); }
    bool isDerived(const LogChannelInfo&) override { return false; }
    // "file::channel" names a channel of another file.
    bool refersToOtherFiles(const LogChannelInfoPtr& definition) override {
        // Recorded before the answer is known, so a rejected definition shows up here too.
        // "'Speed' * 2" has no "::" and gives false.
        handed.push_back(utf8(definition->name));
        return utf8(definition->script).find("::") != std::string::npos;
    }
    bool redefine(LogChannel&, const LogChannelInfoPtr&) override { return false; }

    std::vector<std::string> handed, made;
};

// Counts load events as well as keeping the outcome, so that a wait can tell a load that has not
// finished from one that failed. The message is kept for the assertion output.
class LoadRecorder : public vorn::GuardedObject, public vorn::EventHandler<events::LogLoaded> {
public:
    void handle(const events::LogLoaded& e) override {
        ++loads;
        success = e.success;
        message = utf8(e.message);
    }
    int loads = 0;
    bool success = false;
    std::string message;
};

// Builds an enabled definition with a fixed rate and ten samples, so that only the name and the
// script differ between the tests' definitions.
LogChannelInfoPtr definition(const char* name, const char* script) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = vorn::String(name);
    info->script = vorn::String(script);
    info->rate = SampleRate::fromNanoseconds(1000000);
    info->sampleCount = 10;
    info->setFlag(LogChannelInfo::Enabled, true);
    return info;
}

// Opens a fresh layer for each test. Members are destroyed in reverse order, so the layer
// reference goes before the recorder and the maths factory, both of which are handed out by
// address.
struct GlobalLayerTest : ::testing::Test {
    TempFolder folder{"calvix-global-layer"};
    RecordingMaths maths;
    LoadRecorder layerLoads;
    vorn::RCPtr<LogFile> layer;

    void SetUp() override {
        registerLogFormats();
        registerGlobalLayer(LogDataSourceServices{&maths, nullptr, nullptr});
        layer = vorn::RCPtr<LogFile>(new LogFile());
        // The handler is attached before opening so that the load event cannot be missed; the
        // event loop then has to run until it arrives.
        layer->addEventHandler(&layerLoads);
        layer->openGlobalLayer();
        ASSERT_TRUE(runLoopUntil([this] { return layerLoads.loads > 0; }));
        ASSERT_TRUE(layerLoads.success) << layerLoads.message;
    }
    void TearDown() override {
        // Runs even when an assertion in SetUp failed. The layer is closed first, then the global
        // registrations are reset, because the layer's services were given the address of this
        // fixture's maths member.
        if (layer) layer->close();
        setGlobalLayerMaker({});
        registerLogDataSource(LogTypeCode::ItLog, {});
        setLogTypeDetector({});
    }
    // Dereferences without a check, relying on SetUp having asserted a successful load.
    LogDataSource& source() { return *layer->dataSource(); }
};

TEST_F(GlobalLayerTest, OpensWithTheInternalChannelsOnly) {
    EXPECT_TRUE(layer->isGlobalLayer());
    ASSERT_NE(dynamic_cast<LogDataSourceGlobal*>(layer->dataSource()), nullptr);
    const LogDataSource::ChannelsState set = source().channels();
    // All three channels are internal ones, and the source info below leaves them out of its
    // counts: it reports zero channels.
    EXPECT_EQ(set->internal.size(), 3u);
    EXPECT_EQ(set->all.size(), 3u);
    EXPECT_TRUE(set->data.empty());
    EXPECT_TRUE(source().isGlobal());
    ASSERT_TRUE(layer->markerInfo());
    EXPECT_TRUE(layer->markerInfo()->markers.empty());

    const LogDataSourceInfo info = layer->sourceInfo();
    EXPECT_EQ(info.channelCount, 0u);
    EXPECT_EQ(info.mathsChannelCount, 0u);
    EXPECT_EQ(info.duration, TimeValue(0));
    EXPECT_EQ(info.lapMarkerKind, 255);
    EXPECT_FALSE(source().isStreamed());
    // Starts non-empty so that a name that was cleared can be told from one that was never
    // touched.
    vorn::String name = vorn::String("before");
    source().displayName(name);
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(GlobalLayerTest, RefusesToSave) {
    vorn::String error;
    EXPECT_FALSE(source().save(&error, vorn::String("/tmp/layer.stf")));
    EXPECT_EQ(utf8(error), "Cannot save global maths data source");
    // The error text is optional: a null pointer still gives a plain refusal.
    EXPECT_FALSE(source().save(nullptr, vorn::String("/tmp/layer.stf")));
}

TEST_F(GlobalLayerTest, KeepsOnlyMathsThatReferToOtherFiles) {
    vorn::String error;
    // Neither script contains "::", so both definitions are examined, none becomes a channel, the
    // call returns false and the total stays at the three internal channels.
    EXPECT_FALSE(source().setMathsChannelsA({definition("Doubled", "'Speed' * 2"), definition("Half", "'RPM' / 2")},
                                            &error));
    EXPECT_EQ(maths.handed, (std::vector<std::string>{"Doubled", "Half"}));
    EXPECT_TRUE(maths.made.empty());
    EXPECT_TRUE(source().channels()->mathsA.empty());
    EXPECT_EQ(source().channels()->all.size(), 3u);

    // In a mixed set only the matching definition is kept: "Own" is dropped, "Gap" becomes the
    // single channel of set B, and the call returns true.
    EXPECT_TRUE(source().setMathsChannelsB(
        {definition("Own", "'Speed' * 2"), definition("Gap", "'lap1.itlog::Speed' - 'lap2.itlog::Speed'")}, &error));
    EXPECT_EQ(maths.made, (std::vector<std::string>{"Gap"}));
    ASSERT_EQ(source().channels()->mathsB.size(), 1u);
}

TEST_F(GlobalLayerTest, OpenLogsFindGlobalChannelsThroughTheirLookup) {
    vorn::String error;
    source().setMathsChannelsC({definition("Gap", "'a::Speed' - 'b::Speed'")}, &error);
    const LogChannelPtr gap = layer->findChannel(vorn::String("Gap"));
    ASSERT_TRUE(gap);

    const std::string path = folder.file("run.itlog");
    itlogtest::writeFile(path, itlogtest::StandardITLog::bytes(false, 50));
    // Declared before the file, so it outlives the file that reports to it.
    LoadRecorder loads;
    // The file is given the layer on construction, which is what lets its lookup reach channels
    // the layer holds.
    vorn::RCPtr<LogFile> file(new LogFile(vorn::RefCountedGuardedPtr<LogFile>(layer.get())));
    file->setFileName(vorn::String(wxString::FromUTF8(path.c_str())));
    file->addEventHandler(&loads);
    file->open();
    ASSERT_TRUE(runLoopUntil([&loads] { return loads.loads > 0; }));
    ASSERT_TRUE(loads.success) << loads.message;
    EXPECT_FALSE(file->isGlobalLayer());
    // Compares pointers: the file must return the layer's own channel object, not another one of
    // the same name. An unknown name gives an empty pointer.
    EXPECT_EQ(file->findChannel(vorn::String("Gap")).get(), gap.get());
    EXPECT_FALSE(layer->findChannel(vorn::String("Nowhere")));
    file->close();
}

}  // namespace
}  // namespace yev
